import type { ComponentType } from 'react';
import { MainWindow } from '../main/MainWindow';
import type { WindowLabel } from './bridge';

/**
 * The root view of a window, by its label; any other label gets the main
 * window. The main window's shell is in the page's first script; the panels'
 * pages load their own code, so the main window never parses it.
 */
export async function rootFor(label: WindowLabel): Promise<ComponentType> {
  if (label === 'pulse') return (await import('../pulse/PulseRoot')).PulseRoot;
  if (label === 'reminder') return (await import('../reminder/ReminderRoot')).ReminderRoot;
  return MainWindow;
}

/** The class that makes the panels' pages transparent. */
export function rootClassFor(label: WindowLabel): string | null {
  if (label === 'pulse') return 'pulse-window';
  if (label === 'reminder') return 'reminder-window';
  return null;
}
