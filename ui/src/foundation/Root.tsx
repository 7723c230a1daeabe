import type { ComponentType } from 'react';
import { MainWindow } from '../main/MainWindow';
import { PulseRoot } from '../pulse/PulseRoot';
import { ReminderRoot } from '../reminder/ReminderRoot';
import type { WindowLabel } from './bridge';

/** The root view of a window, by its label; any other label gets the main window. */
export function rootFor(label: WindowLabel): ComponentType {
  if (label === 'pulse') return PulseRoot;
  if (label === 'reminder') return ReminderRoot;
  return MainWindow;
}

/** The class that makes the panels' pages transparent. */
export function rootClassFor(label: WindowLabel): string | null {
  if (label === 'pulse') return 'pulse-window';
  if (label === 'reminder') return 'reminder-window';
  return null;
}
