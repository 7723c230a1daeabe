// Local-time date arithmetic. The program's working day runs from 05:00 to
// 05:00, so work after midnight counts for the evening before.
import { displayLocale } from './format';

export type Period = 'day' | 'week' | 'month';
export interface Range {
  start: Date;
  end: Date;
}

const BUCKET_HOUR = 5;
const pad2 = (n: number) => String(n).padStart(2, '0');

export function dayKey(date: Date): string {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

/** Local midnight of "YYYY-MM-DD"; days or months past their end carry over; anything else is today. */
export function parseDayKey(text: string): Date {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return startOfDay(new Date());
  return new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
}

export function startOfDay(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

export function addDays(date: Date, n: number): Date {
  const d = new Date(date);
  d.setDate(d.getDate() + n);
  return d;
}

/** The first day of the month n months later. */
export function addMonths(date: Date, n: number): Date {
  return new Date(date.getFullYear(), date.getMonth() + n, 1);
}

/** The Monday at midnight of the date's week. */
export function startOfWeek(date: Date): Date {
  const d = startOfDay(date);
  return addDays(d, -((d.getDay() + 6) % 7));
}

export function startOfMonth(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), 1);
}

export function sameDay(a: Date, b: Date): boolean {
  return dayKey(a) === dayKey(b);
}

/** ISO 8601 week number: week 1 holds 4 January of the year of the week's Thursday. */
export function isoWeek(date: Date): number {
  const thursday = addDays(startOfWeek(date), 3);
  const firstThursday = addDays(startOfWeek(new Date(thursday.getFullYear(), 0, 4)), 3);
  return Math.round((thursday.getTime() - firstThursday.getTime()) / (7 * 86_400_000)) + 1;
}

export function periodRange(period: Period, date: Date): Range {
  if (period === 'day') {
    const start = startOfDay(date);
    return { start, end: addDays(start, 1) };
  }
  if (period === 'week') {
    const start = startOfWeek(date);
    return { start, end: addDays(start, 7) };
  }
  const start = startOfMonth(date);
  return { start, end: addMonths(start, 1) };
}

export function dayBucketStart(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate(), BUCKET_HOUR);
}

/** The 05:00 start of the bucket holding the instant. */
export function bucketOf(instant: Date | number): Date {
  const d = new Date(instant);
  const start = dayBucketStart(d);
  return d < start ? dayBucketStart(addDays(startOfDay(d), -1)) : start;
}

export function bucketRange(period: Period, date: Date): Range {
  const r = periodRange(period, date);
  return { start: dayBucketStart(r.start), end: dayBucketStart(r.end) };
}

function eachDay(from: Date, to: Date, map: (d: Date) => Date): Date[] {
  const out: Date[] = [];
  for (let d = startOfDay(from); d <= to; d = addDays(d, 1)) out.push(map(d));
  return out;
}

/** The 05:00 instants of every day from the day of from through to. */
export function bucketStarts(from: Date, to: Date): Date[] {
  return eachDay(from, to, dayBucketStart);
}

/** The midnights of every day from the day of from through to. */
export function dayStarts(from: Date, to: Date): Date[] {
  return eachDay(from, to, (d) => d);
}

export function stepPeriod(period: Period, date: Date, n: number): Date {
  if (period === 'day') return addDays(date, n);
  if (period === 'week') return addDays(date, 7 * n);
  return addMonths(date, n);
}

const fmt = (options: Intl.DateTimeFormatOptions) => new Intl.DateTimeFormat(displayLocale, options);
const shortWeekday = fmt({ weekday: 'short' });
const shortMonthDay = fmt({ month: 'short', day: 'numeric' });
const shortMonth = fmt({ month: 'short' });
const monthYear = fmt({ month: 'long', year: 'numeric' });

export function periodLabel(period: Period, date: Date): string {
  if (period === 'day') return `${shortWeekday.format(date)}, ${shortMonthDay.format(date)}`;
  if (period === 'week') {
    const first = startOfWeek(date);
    const last = addDays(first, 6);
    const lastText = first.getMonth() === last.getMonth() ? String(last.getDate()) : shortMonthDay.format(last);
    return `Week ${isoWeek(first)} · ${shortMonthDay.format(first)}–${lastText}`;
  }
  return monthYear.format(date);
}

/** Bucket boundaries for entry_rollup: the range start, each later period start inside, the range end. */
export function rollupBoundaries(range: Range, period: Period): number[] {
  const out = [range.start.getTime()];
  const first = period === 'week' ? startOfWeek(range.start) : period === 'month' ? startOfMonth(range.start) : startOfDay(range.start);
  for (let d = stepPeriod(period, first, 1); d < range.end; d = stepPeriod(period, d, 1)) {
    if (d > range.start) out.push(d.getTime());
  }
  out.push(range.end.getTime());
  return out;
}

export function boundaryLabel(instant: Date | number, period: Period): string {
  const d = new Date(instant);
  if (period === 'day') return `${shortWeekday.format(d)} ${d.getDate()}`;
  if (period === 'week') return shortMonthDay.format(d);
  return shortMonth.format(d);
}
