// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { STORAGE_KEYS } from '../foundation/storage';
import { analysisSpan, stepAnalysis, type AnalysisRange } from './span';
import { readViews, withView, withoutView, writeViews } from './views';

const day = (y: number, m: number, d: number) => new Date(y, m - 1, d);

describe('analysis spans', () => {
  it.each<[AnalysisRange, Date, Date, Date]>([
    ['30d', day(2026, 3, 10), day(2026, 2, 9), day(2026, 3, 11)],
    ['year', day(2026, 3, 10), day(2026, 1, 1), day(2027, 1, 1)],
    ['week', day(2026, 3, 10), day(2026, 3, 9), day(2026, 3, 16)],
    ['month', day(2026, 3, 10), day(2026, 3, 1), day(2026, 4, 1)],
  ])('%s on %s', (range, date, start, end) => {
    expect(analysisSpan(range, new Date(date.getTime() + 15 * 3_600_000))).toEqual({ start, end });
  });

  it.each<[AnalysisRange, number, Date]>([
    ['day', -1, day(2026, 3, 30)],
    ['week', 1, day(2026, 4, 7)],
    ['30d', 1, day(2026, 4, 30)],
    ['month', 1, day(2026, 4, 1)],
    ['year', -1, day(2025, 3, 1)],
  ])('steps %s by %s', (range, n, expected) => {
    expect(stepAnalysis(range, day(2026, 3, 31), n)).toEqual(expected);
  });
});

describe('saved views', () => {
  const route = (range: string) => ({ name: 'entries' as const, range });

  it('replaces a view of the same name and moves it to the end', () => {
    const views = withView(withView(withView([], 'a', route('day')), 'b', route('week')), 'a', route('year'));
    expect(views).toEqual([
      { name: 'b', route: route('week') },
      { name: 'a', route: route('year') },
    ]);
    expect(withoutView(views, 'b')).toEqual([{ name: 'a', route: route('year') }]);
  });

  it('reads back what it wrote', () => {
    writeViews([{ name: 'Design', route: route('30d') }]);
    expect(readViews()).toEqual([{ name: 'Design', route: route('30d') }]);
  });

  it.each([
    ['not JSON', '{oops', []],
    ['not a list', '{"name":"a"}', []],
    [
      'with foreign elements',
      JSON.stringify([1, { name: 2, route: route('day') }, { name: 'x', route: { name: 'calendar' } }, { name: 'ok', route: route('day') }]),
      [{ name: 'ok', route: route('day') }],
    ],
  ])('keeps only valid views from storage %s', (_name, stored, expected) => {
    localStorage.setItem(STORAGE_KEYS.entriesViews, stored);
    expect(readViews()).toEqual(expected);
  });
});
