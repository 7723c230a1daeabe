// Break reminders for the reminder panel's tests.
import type { BreakReminder } from '../foundation/types';

const MIN = 60_000;
export const interval: BreakReminder = {
  source: 'interval',
  scheduleId: null,
  label: 'Break',
  plannedMs: 5 * MIN,
  dueAt: 0,
  workedMs: 50 * MIN,
  snoozes: 0,
  snoozeMinutes: 5,
  message: null,
  canSnooze: true,
};
export const lunch: BreakReminder = { ...interval, source: 'scheduled', scheduleId: 's1', label: 'Lunch', plannedMs: 30 * MIN };
