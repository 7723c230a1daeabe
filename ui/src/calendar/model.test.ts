import { describe, expect, it } from 'vitest';
import type { Category } from '../foundation/types';
import { makeEntry } from '../test/fixtures';
import {
  calendarRange,
  monthGrid,
  nextToReview,
  readCalendarRoute,
  rollupSummary,
  ScrollMemory,
  shownEntries,
  stepSelection,
  type RollupRow,
} from './model';
import { makeCategory } from '../test/fixtures';

const at = (d: number, h: number, m = 0) => new Date(2026, 2, d, h, m).getTime();

describe('calendar range', () => {
  it('puts 01:30 after midnight on Saturday into Friday, which runs 05:00 to 05:00', () => {
    // 13 March 2026 is a Friday
    const friday = calendarRange(readCalendarRoute({ name: 'calendar', scale: 'day', date: '2026-03-13' }));
    expect([friday.start.getTime(), friday.end.getTime()]).toEqual([at(13, 5), at(14, 5)]);
    const late = makeEntry({ id: 'late', startedAt: at(14, 1, 30), endedAt: at(14, 2) });
    const saturdayMorning = makeEntry({ id: 'sat', startedAt: at(14, 6), endedAt: at(14, 7) });
    const building = makeEntry({ id: 'b', status: 'building', startedAt: at(13, 4), endedAt: at(13, 4, 30) });
    expect(shownEntries([late, saturdayMorning, building], friday, at(13, 6)).map((e) => e.id)).toEqual(['late', 'b']);
  });

  it('reads a route with defaults and ignores unknown scales', () => {
    expect(readCalendarRoute({ name: 'calendar', scale: 'year', date: 'soon' }, at(10, 3))).toEqual({
      scale: 'day',
      date: '2026-03-09',
      entryId: undefined,
      review: false,
    });
  });
});

describe('review walk', () => {
  const list = ['a', 'b', 'c'].map((id, i) => makeEntry({ id, startedAt: i * 10, endedAt: i * 10 + 5 }));
  it.each([
    ['J from nothing takes the first', null, 1, 'a'],
    ['K from nothing takes the last', null, -1, 'c'],
    ['J wraps', 'c', 1, 'a'],
    ['K wraps', 'a', -1, 'c'],
    ['J moves on', 'a', 1, 'b'],
  ] as const)('%s', (_, from, by, to) => {
    expect(stepSelection(list, from, by)).toBe(to);
  });

  it('after acting goes to the next later entry, else any other, else none', () => {
    expect(nextToReview(list, list[1])).toBe('c');
    expect(nextToReview(list, list[2])).toBe('a');
    expect(nextToReview([list[0]], list[0])).toBeNull();
  });
});

describe('month', () => {
  it('grids March 2026 from Monday 23 February to Monday 6 April', () => {
    const grid = monthGrid(calendarRange(readCalendarRoute({ name: 'calendar', scale: 'month', date: '2026-03-18' })));
    expect(grid.start.getTime()).toBe(new Date(2026, 1, 23, 5).getTime());
    expect(grid.end.getTime()).toBe(new Date(2026, 3, 6, 5).getTime());
    expect(grid.weeks).toBe(6);
  });

  it("sums only the month's own days of the grid, work by category", () => {
    const categories = new Map<string, Category>([
      ['w', makeCategory({ id: 'w', name: 'Work' })],
      ['p', makeCategory({ id: 'p', name: 'Play', countsAsWork: false })],
    ]);
    const row = (bucket: number, key: string | null, ms: number): RollupRow => ({
      key,
      bucket,
      ms,
      entries: 1,
      approvedMs: ms / 2,
      pending: 1,
      billableMs: 0,
    });
    const rows = [row(5, 'w', 100), row(6, 'w', 200), row(6, 'p', 50), row(7, null, 10), row(37, 'w', 1000)];
    const s = rollupSummary(rows, 6, 31, { categoryById: categories, colourOf: () => '#000' });
    expect([s.workMs, s.reviewedMs, s.count, s.toReview]).toEqual([210, 130, 3, 3]);
    expect(s.slices.map((x) => [x.label, x.ms])).toEqual([
      ['Work', 200],
      ['Play', 50],
      ['Uncategorized', 10],
    ]);
  });
});

describe('scroll memory', () => {
  it('drops the oldest key when the 101st arrives; writing a key again makes it newest', () => {
    const m = new ScrollMemory<number>();
    for (let i = 0; i < 100; i++) m.set(`k${i}`, i);
    m.set('k0', 0);
    m.set('k100', 100);
    expect(m.get('k0')).toBe(0);
    expect(m.get('k1')).toBeUndefined();
    expect(m.get('k100')).toBe(100);
  });
});
