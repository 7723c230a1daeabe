// The date ranges of the time-entry analysis screen, at local midnights.
import { addDays, addMonths, periodLabel, periodRange, startOfDay, type Range } from '../shared/dates';
import { shortDate } from '../shared/format';

export type AnalysisRange = 'day' | 'week' | 'month' | '30d' | 'year';

export function analysisSpan(range: AnalysisRange, date: Date): Range {
  if (range === '30d') {
    const end = addDays(startOfDay(date), 1);
    return { start: addDays(end, -30), end };
  }
  if (range === 'year') {
    return { start: new Date(date.getFullYear(), 0, 1), end: new Date(date.getFullYear() + 1, 0, 1) };
  }
  return periodRange(range, date);
}

/** The date n steps later: days and weeks keep the day, months and years go to the first of the month. */
export function stepAnalysis(range: AnalysisRange, date: Date, n: number): Date {
  switch (range) {
    case 'day':
      return addDays(date, n);
    case 'week':
      return addDays(date, 7 * n);
    case '30d':
      return addDays(date, 30 * n);
    case 'month':
      return addMonths(date, n);
    case 'year':
      return addMonths(date, 12 * n);
  }
}

/** The header's name of the range: its year, its days, or its period. */
export function analysisCrumb(range: AnalysisRange, date: Date, span: Range): string {
  if (range === 'year') return String(date.getFullYear());
  if (range === '30d') return `${shortDate(span.start)} – ${shortDate(new Date(span.end.getTime() - 1))}`;
  return periodLabel(range, date);
}
