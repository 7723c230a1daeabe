// Which card the reminder panel draws for a break state, and its texts.
import type { BreakInfo, BreakReminder, BreakState, StopwatchReminderState } from '../foundation/types';
import { lengthPhrase, lengthText } from '../shared/breakText';

export const SCHEDULED_SNOOZE_MINUTES = 15;

export type Card =
  | { kind: 'stopwatch'; stopwatch: StopwatchReminderState }
  | { kind: 'reminder'; reminder: BreakReminder }
  | { kind: 'nudge'; reminder: BreakReminder }
  | { kind: 'tile'; current: BreakInfo }
  | { kind: 'welcome'; current: BreakInfo }
  | null;

export function cardFor(s: BreakState): Card {
  switch (s.phase) {
    case 'idle':
      return s.stopwatch ? { kind: 'stopwatch', stopwatch: s.stopwatch } : null;
    case 'due':
      return s.reminder ? { kind: 'reminder', reminder: s.reminder } : null;
    case 'nudge':
      return s.reminder ? { kind: 'nudge', reminder: s.reminder } : null;
    case 'onBreak':
    case 'over':
      if (!s.current) return null;
      return s.current.endedAt == null ? { kind: 'tile', current: s.current } : { kind: 'welcome', current: s.current };
    default:
      return null;
  }
}

export const isScheduled = (r: BreakReminder) => r.source === 'scheduled';

export function reminderTitle(r: BreakReminder): string {
  if (isScheduled(r)) return `${r.label} · ${lengthPhrase(r.plannedMs).replace('-', ' ')}`;
  return `Time for a ${lengthPhrase(r.plannedMs)} break`;
}

export function workedText(r: BreakReminder): string | null {
  return isScheduled(r) ? null : `You've worked ${lengthText(r.workedMs)} straight.`;
}

export function reminderButtons(r: BreakReminder) {
  const scheduled = isScheduled(r);
  return {
    start: scheduled ? `Start ${r.label.toLowerCase()}` : 'Start',
    snooze: !r.canSnooze ? null : scheduled ? 'In 15 min' : `Snooze ${r.snoozeMinutes} min`,
    split: r.canSnooze && !scheduled,
    skip: scheduled ? 'Skip today' : 'Skip',
  };
}

export function welcomeText(c: BreakInfo): string {
  const minutes = Math.max(1, Math.round(((c.endedAt ?? c.startedAt) - c.startedAt) / 60_000));
  return `Welcome back · ${minutes}m break`;
}

export function tileProgress(c: BreakInfo, now: number) {
  const over = now >= c.startedAt + c.plannedMs;
  const progress = c.plannedMs > 0 ? Math.min(1, Math.max(0, (now - c.startedAt) / c.plannedMs)) : 1;
  return { over, progress };
}
