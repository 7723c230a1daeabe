import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { TimeEntry } from '../foundation/types';
import { makeEntry } from '../test/fixtures';
import { installMockBridge } from '../test/mockBridge';
import { useCalendarData } from './useCalendarData';

const day = (d: number, h = 0) => new Date(2026, 2, d, h).getTime();

describe('the calendar light reload', () => {
  // A past week (March 2026, before the clock the tests run at) and this week.
  it.each([
    ['a past week', day(9), day(16), 0],
    ['the week holding now', Date.now() - 3 * 86_400_000, Date.now() + 4 * 86_400_000, 1],
  ])('draws %s again only for what changed, at most once a reload', async (_name, start, end, unchangedRenders) => {
    let entries: TimeEntry[] = [makeEntry({ id: 'a', startedAt: start + 3_600_000, endedAt: start + 7_200_000 })];
    installMockBridge({ rebuild_time_entries: () => entries, list_time_entries: () => structuredClone(entries), list_breaks: () => [] });
    const range = { start: new Date(start), end: new Date(end) };
    let renders = 0;
    const { result } = renderHook(() => {
      renders++;
      return useCalendarData('week', range);
    });
    await waitFor(() => expect(result.current.data.loading).toBe(false));
    const shown = result.current.data.entries;
    expect(shown.map((e) => e.id)).toEqual(['a']);

    const before = renders;
    await act(() => result.current.light());
    expect(renders - before).toBe(unchangedRenders);
    expect(result.current.data.entries).toBe(shown);

    entries = [...entries, makeEntry({ id: 'b', startedAt: start + 7_200_000, endedAt: start + 9_000_000 })];
    const changed = renders;
    await act(() => result.current.light());
    expect(renders - changed).toBe(1);
    expect(result.current.data.entries.map((e) => e.id)).toEqual(['a', 'b']);
  });
});

describe('the calendar full reload', () => {
  const week = (d: number) => ({ start: new Date(day(d, 5)), end: new Date(day(d + 7, 5)) });
  const entry = (id: string, d: number, fields: Partial<TimeEntry> = {}) =>
    makeEntry({ id, startedAt: day(d, 9), endedAt: day(d, 10), ...fields });

  /** A bridge whose regroupings answer when the test says, one pending answer per range start. */
  function slowRebuild(stored: (startMs: number) => TimeEntry[]) {
    const pending = new Map<number, (v: TimeEntry[]) => void>();
    const bridge = installMockBridge({
      list_time_entries: (a) => stored(a.startMs as number),
      list_breaks: () => [],
      rebuild_time_entries: (a) => new Promise<TimeEntry[]>((r) => pending.set(a.startMs as number, r)),
    });
    const answer = async (range: { start: Date }, entries: TimeEntry[]) => {
      await waitFor(() => expect(pending.has(range.start.getTime())).toBe(true));
      await act(async () => pending.get(range.start.getTime())!(entries));
    };
    return { bridge, answer };
  }

  it('draws the stored entries before the regrouping answers, then takes over only what it changed', async () => {
    const stored = [entry('a', 9), entry('b', 10)];
    const { answer } = slowRebuild(() => structuredClone(stored));
    const { result } = renderHook(() => useCalendarData('week', week(9)));
    await waitFor(() => expect(result.current.data.entries.map((e) => e.id)).toEqual(['a', 'b']));
    expect(result.current.data.loading).toBe(true);
    const [a, b] = result.current.data.entries;

    // Nothing changed: the very same list stays.
    await answer(week(9), structuredClone(stored));
    await waitFor(() => expect(result.current.data.loading).toBe(false));
    expect(result.current.data.entries).toEqual([a, b]);
    expect(result.current.data.entries[0]).toBe(a);
    expect(result.current.data.entries[1]).toBe(b);

    // One entry regrouped: only it is a new object.
    const { result: again } = renderHook(() => useCalendarData('week', week(9)));
    await waitFor(() => expect(again.current.data.entries).toHaveLength(2));
    const keptA = again.current.data.entries[0];
    await answer(week(9), [structuredClone(stored[0]), entry('b', 10, { endedAt: day(10, 11) })]);
    await waitFor(() => expect(again.current.data.entries[1].endedAt).toBe(day(10, 11)));
    expect(again.current.data.entries[0]).toBe(keptA);
  });

  it('never draws a stored read over the regrouping, nor a regrouping of a range left behind', async () => {
    let storedFor: Record<number, (v: TimeEntry[]) => void> = {};
    const pendingRebuild = new Map<number, (v: TimeEntry[]) => void>();
    installMockBridge({
      list_time_entries: (a) => new Promise<TimeEntry[]>((r) => (storedFor = { ...storedFor, [a.startMs as number]: r })),
      list_breaks: () => [],
      rebuild_time_entries: (a) => new Promise<TimeEntry[]>((r) => pendingRebuild.set(a.startMs as number, r)),
    });
    let range = week(9);
    const { result, rerender } = renderHook(() => useCalendarData('week', range));
    const first = range.start.getTime();
    await waitFor(() => expect(pendingRebuild.has(first) && storedFor[first]).toBeTruthy());

    // The regrouping answers first; the older stored read comes after it.
    await act(async () => pendingRebuild.get(first)!([entry('new', 9)]));
    await act(async () => storedFor[first]([entry('old', 9)]));
    await waitFor(() => expect(result.current.data.loading).toBe(false));
    expect(result.current.data.entries.map((e) => e.id)).toEqual(['new']);

    // A step to the next week and on to the one after, before the next
    // week's regrouping answered: that answer never lands.
    range = week(16);
    rerender();
    const second = range.start.getTime();
    await waitFor(() => expect(pendingRebuild.has(second) && storedFor[second]).toBeTruthy());
    await act(async () => storedFor[second]([entry('c', 16)]));
    await waitFor(() => expect(result.current.data.entries.map((e) => e.id)).toEqual(['c']));
    range = week(23);
    rerender();
    const third = range.start.getTime();
    await waitFor(() => expect(pendingRebuild.has(third) && storedFor[third]).toBeTruthy());
    await act(async () => storedFor[third]([entry('d', 23)]));
    await waitFor(() => expect(result.current.data.entries.map((e) => e.id)).toEqual(['d']));
    await act(async () => pendingRebuild.get(second)!([entry('late', 16)]));
    await act(async () => pendingRebuild.get(third)!([entry('d', 23)]));
    await waitFor(() => expect(result.current.data.loading).toBe(false));
    expect(result.current.data.entries.map((e) => e.id)).toEqual(['d']);
  });
});
