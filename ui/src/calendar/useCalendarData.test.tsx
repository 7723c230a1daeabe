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
