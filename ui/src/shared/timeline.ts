// Geometry of the day timeline: hour positions, visible hours and blocks.
import { hourText } from './format';

export type HourMode = 'elapsed' | 'clock';

/** Rounded hours from a midnight to the next: 23, 24 or 25. */
export function hoursOfDay(dayStart: Date): number {
  const next = new Date(dayStart.getFullYear(), dayStart.getMonth(), dayStart.getDate() + 1);
  return Math.round((next.getTime() - dayStart.getTime()) / 3_600_000);
}

/** Hour position of an instant in a column that starts at dayStart. */
export function hourPosition(instant: Date | number, dayStart: Date, mode: HourMode = 'clock'): number {
  const t = new Date(instant);
  if (mode === 'elapsed') return (t.getTime() - dayStart.getTime()) / 3_600_000;
  const dayA = Date.UTC(dayStart.getFullYear(), dayStart.getMonth(), dayStart.getDate());
  const dayB = Date.UTC(t.getFullYear(), t.getMonth(), t.getDate());
  const days = Math.round((dayB - dayA) / 86_400_000);
  return days * 24 + t.getHours() + t.getMinutes() / 60 + t.getSeconds() / 3600;
}

export interface HourSpan {
  first: number;
  last: number;
}

/** 8 to 20 by default, widened to hold every item; the full variant shows the whole day. */
export function visibleHours(items: { start: number; end: number }[], dayHours = 24, full = false): HourSpan {
  if (full) return { first: 0, last: dayHours };
  let first = 8;
  let last = 20;
  for (const item of items) {
    first = Math.min(first, Math.max(0, Math.floor(item.start)));
    last = Math.max(last, Math.min(dayHours, Math.ceil(item.end)));
  }
  return { first, last };
}

export function columnHeight(span: HourSpan, hourHeight: number): number {
  return (span.last - span.first) * hourHeight;
}

/** The whole hours strictly between the first and the last. */
export function hourLabels(span: HourSpan): number[] {
  const out: number[] = [];
  for (let h = span.first + 1; h < span.last; h++) out.push(h);
  return out;
}

export function blockGeometry(
  start: number,
  end: number,
  span: HourSpan,
  hourHeight: number,
  minHeight = 4,
): { top: number; height: number } {
  const s = Math.min(Math.max(start, span.first), span.last);
  const e = Math.min(Math.max(end, span.first), span.last);
  return {
    top: (s - span.first) * hourHeight,
    height: Math.max(minHeight, (e - s) * hourHeight - 2),
  };
}

/** The hour (elapsed or clock) at a vertical offset in the column. */
export function hourAtOffset(offset: number, span: HourSpan, hourHeight: number): number {
  return span.first + offset / hourHeight;
}

/** The locale's label for an hour of the clock. */
export function hourLabel(hour: number, locale?: string): string {
  return hourText(new Date(2000, 0, 1, hour % 24), locale);
}
