// Texts and sums for breaks. One minute is 60,000 ms.
import type { BreakRecord } from '../foundation/types';

const MINUTE = 60_000;

export const SNOOZE_CHOICES = [5, 10, 15] as const;

/** Whole seconds rounded up, never negative, as "m:ss". */
export function countdownText(ms: number): string {
  const seconds = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

const roundedMinutes = (ms: number) => Math.max(1, Math.round(ms / MINUTE));

/** "5-minute", "1-hour", "1h 30m". */
export function lengthPhrase(ms: number): string {
  const m = roundedMinutes(ms);
  if (m < 60) return `${m}-minute`;
  return m % 60 === 0 ? `${m / 60}-hour` : `${Math.floor(m / 60)}h ${m % 60}m`;
}

/** "5 min", "1h", "1h 05m". */
export function lengthText(ms: number): string {
  const m = roundedMinutes(ms);
  if (m < 60) return `${m} min`;
  const rest = m % 60;
  return `${Math.floor(m / 60)}h${rest ? ` ${String(rest).padStart(2, '0')}m` : ''}`;
}

/** "now", "in 5m", "in 1h 5m". */
export function untilText(ms: number): string {
  const m = Math.ceil(ms / MINUTE);
  if (m <= 0) return 'now';
  if (m < 60) return `in ${m}m`;
  const rest = m % 60;
  return `in ${Math.floor(m / 60)}h${rest ? ` ${rest}m` : ''}`;
}

export function countsAsBreak(record: BreakRecord): boolean {
  if (record.source === 'manual' || record.source === 'interval') return true;
  if (record.source === 'scheduled') return record.dueAt != null;
  return false;
}

export function takenBreaks(records: BreakRecord[]): BreakRecord[] {
  return records.filter((r) => r.status === 'taken' && r.startedAt != null && countsAsBreak(r));
}

export function breakEnd(record: BreakRecord, now: number): number {
  if (record.endedAt != null) return record.endedAt;
  return Math.max(record.startedAt ?? now, now);
}
