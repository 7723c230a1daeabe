import { describe, expect, it } from 'vitest';
import {
  bucketOf,
  bucketRange,
  bucketStarts,
  dayKey,
  isoWeek,
  parseDayKey,
  periodLabel,
  rollupBoundaries,
  startOfWeek,
  stepPeriod,
} from './dates';

const at = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi);

describe('day buckets start at 05:00', () => {
  it.each([
    ['Tue 04:59 is Monday', at(2025, 9, 30, 4, 59), at(2025, 9, 29, 5)],
    ['Tue 05:00 is Tuesday', at(2025, 9, 30, 5, 0), at(2025, 9, 30, 5)],
    ['just after midnight on the 1st is the last of the month before', at(2025, 10, 1, 0, 30), at(2025, 9, 30, 5)],
    ['late evening', at(2025, 9, 30, 23, 59), at(2025, 9, 30, 5)],
  ])('%s', (_name, instant, start) => {
    expect(bucketOf(instant)).toEqual(start);
  });

  it('moves both ends of a range to 05:00 and lists every day inclusively', () => {
    expect(bucketRange('week', at(2025, 10, 2, 12))).toEqual({ start: at(2025, 9, 29, 5), end: at(2025, 10, 6, 5) });
    expect(bucketStarts(at(2025, 9, 29, 13), at(2025, 10, 1, 2))).toEqual([at(2025, 9, 29, 5), at(2025, 9, 30, 5), at(2025, 10, 1, 5)]);
  });
});

describe('weeks', () => {
  it.each([
    [at(2025, 12, 29), 1],
    [at(2027, 1, 1), 53],
    [at(2025, 9, 29), 40],
    [at(2026, 1, 4), 1],
    [at(2021, 1, 3), 53],
  ])('ISO week of %s is %i', (date, week) => {
    expect(isoWeek(date)).toBe(week);
  });

  it('starts on Monday', () => {
    expect(startOfWeek(at(2025, 10, 5, 22))).toEqual(at(2025, 9, 29));
    expect(startOfWeek(at(2025, 9, 29, 0))).toEqual(at(2025, 9, 29));
  });
});

describe('labels', () => {
  it.each([
    ['week across two months', 'week', at(2025, 10, 1), 'Week 40 · Sep 29–Oct 5'],
    ['week inside one month', 'week', at(2025, 10, 8), 'Week 41 · Oct 6–12'],
    ['day', 'day', at(2025, 9, 29), 'Mon, Sep 29'],
    ['month', 'month', at(2025, 9, 29), 'September 2025'],
  ] as const)('%s', (_name, period, date, label) => {
    expect(periodLabel(period, date)).toBe(label);
  });
});

describe('keys, steps and boundaries', () => {
  it.each([
    ['2025-03-07', at(2025, 3, 7)],
    ['2025-02-30', at(2025, 3, 2)],
    ['2025-13-01', at(2026, 1, 1)],
  ])('parses %s', (text, date) => {
    expect(parseDayKey(text)).toEqual(date);
    expect(dayKey(date)).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });

  it('gives today for a text of another form', () => {
    expect(dayKey(parseDayKey('yesterday'))).toBe(dayKey(new Date()));
  });

  it('steps months to the first of the month', () => {
    expect(stepPeriod('month', at(2025, 1, 31), 1)).toEqual(at(2025, 2, 1));
    expect(stepPeriod('week', at(2025, 1, 31), -1)).toEqual(at(2025, 1, 24));
  });

  it.each([
    [
      'weeks from the Monday of the start',
      'week',
      at(2025, 10, 1),
      at(2025, 10, 20),
      [at(2025, 10, 1), at(2025, 10, 6), at(2025, 10, 13), at(2025, 10, 20)],
    ],
    ['months', 'month', at(2025, 9, 15), at(2025, 11, 15), [at(2025, 9, 15), at(2025, 10, 1), at(2025, 11, 1), at(2025, 11, 15)]],
    ['days', 'day', at(2025, 9, 29), at(2025, 10, 1), [at(2025, 9, 29), at(2025, 9, 30), at(2025, 10, 1)]],
  ] as const)('rollup boundaries: %s', (_name, period, start, end, expected) => {
    expect(rollupBoundaries({ start, end }, period)).toEqual(expected.map((d) => d.getTime()));
  });
});
