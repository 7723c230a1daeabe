// The calendar's data: a full reload when the scale or range changes, a light
// reload on the program's change events and every 15 s while the window is
// focused and visible. Replies for a range no longer shown are dropped. The
// day view asks for its own day's segments only, so a past day costs what
// today costs.
//
// A full reload draws the range's stored entries at once (a light reload) and
// lets the regrouping's answer replace them only where it changed: on a year
// of history regrouping a week takes longer than reading it, and mostly
// changes nothing. Entries or totals read before the regrouping answered are
// never drawn over its answer.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { activity_snapshot, entry_rollup, list_breaks, list_time_entries, rebuild_time_entries } from '../foundation/commands';
import type { BreakRecord, Segment, TimeEntry } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';
import { coalesced } from '../shared/coalesce';
import { bucketStarts, type Period, type Range } from '../shared/dates';
import { monthGrid, type RollupRow } from './model';

export const LIGHT_RELOAD_MS = 15_000;

export interface CalendarData {
  entries: TimeEntry[];
  segments: Segment[];
  rollup: RollupRow[];
  /** The range the rollup belongs to; another while a new month's first rollup is on its way. */
  rollupKey: string | null;
  breaks: BreakRecord[];
  loading: boolean;
  error: string | null;
  now: number;
}

/** Equal replies: the same JSON (the bridge's values are plain data). */
const sameValue = (a: unknown, b: unknown) => a === b || JSON.stringify(a) === JSON.stringify(b);

/**
 * The new list with every entry equal to a shown one (same id, same JSON)
 * kept as the shown object, so the blocks of unchanged entries are not drawn
 * again; the shown list itself when nothing changed.
 */
export function keepUnchanged(shown: TimeEntry[], next: TimeEntry[]): TimeEntry[] {
  const byId = new Map(shown.map((e) => [e.id, e]));
  let same = shown.length === next.length;
  const out = next.map((e, i) => {
    const old = byId.get(e.id);
    const kept = old && sameValue(old, e) ? old : e;
    if (kept !== shown[i]) same = false;
    return kept;
  });
  return same ? shown : out;
}

const segmentsIn = (segments: Segment[] | undefined, start: number, end: number) =>
  (segments ?? []).filter((s) => s.startedAt >= start && s.startedAt < end);

/** Runs while the page is visible and the window has the focus; stops otherwise. */
function useFocusedInterval(tick: () => void, ms: number) {
  const latest = useRef(tick);
  latest.current = tick;
  useEffect(() => {
    let timer: ReturnType<typeof setInterval> | undefined;
    const update = () => {
      clearInterval(timer);
      timer = undefined;
      if (document.visibilityState === 'hidden' || !document.hasFocus()) return;
      latest.current();
      timer = setInterval(() => latest.current(), ms);
    };
    update();
    window.addEventListener('focus', update);
    window.addEventListener('blur', update);
    document.addEventListener('visibilitychange', update);
    return () => {
      clearInterval(timer);
      window.removeEventListener('focus', update);
      window.removeEventListener('blur', update);
      document.removeEventListener('visibilitychange', update);
    };
  }, [ms]);
}

export function useCalendarData(scale: Period, range: Range) {
  const start = range.start.getTime();
  const end = range.end.getTime();
  const key = `${scale}:${start}:${end}`;
  const current = useRef(key);
  current.current = key;
  const [data, setData] = useState<CalendarData>({
    entries: [],
    segments: [],
    rollup: [],
    rollupKey: null,
    breaks: [],
    loading: true,
    error: null,
    now: Date.now(),
  });
  const patch = (mine: string, p: Partial<CalendarData>) => {
    if (mine === current.current) setData((d) => ({ ...d, ...p }));
  };
  // Reads are numbered as they are sent; when a regrouping answers, every
  // read sent before that moment may hold entries from before it (or from
  // halfway through it) and no longer sets the entries or the totals.
  const sent = useRef(0);
  const rebuiltAt = useRef(0);
  // A light reload draws once, and only what changed: a reply equal to what
  // is shown keeps its array, and unchanged entries keep their objects, so
  // the views' memos hold; a range that does not hold the present moment
  // does not follow the clock, so a past week whose replies did not change
  // draws nothing at all.
  const shown = useRef(data);
  shown.current = data;
  const refresh = (mine: string, p: Partial<CalendarData>, readAt = Infinity) => {
    if (mine !== current.current) return;
    if (readAt < rebuiltAt.current) {
      delete p.entries;
      delete p.rollup;
      delete p.rollupKey;
    }
    const d = shown.current;
    const now = Date.now();
    const next: Partial<CalendarData> = {};
    // Entries are compared one by one (a week holds hundreds), the rest whole.
    const { entries, ...rest } = p;
    const kept = entries && keepUnchanged(d.entries, entries);
    if (kept && kept !== d.entries) next.entries = kept;
    for (const k of Object.keys(rest) as (keyof typeof rest)[]) if (!sameValue(d[k], rest[k])) Object.assign(next, { [k]: rest[k] });
    if (d.now < end && now >= start) next.now = now;
    if (Object.keys(next).length > 0) {
      // The next refresh compares with this one even before React draws it.
      shown.current = { ...d, ...next };
      setData((cur) => ({ ...cur, ...next }));
    }
  };

  const light = useCallback(async () => {
    const mine = key;
    const readAt = ++sent.current;
    try {
      if (scale === 'month') {
        const grid = monthGrid(range);
        const boundaries = [...bucketStarts(grid.start, grid.end).map((d) => d.getTime())];
        const rollup = await entry_rollup({ startMs: grid.start.getTime(), endMs: grid.end.getTime() }, boundaries, 'category');
        const breaks = await list_breaks(start, end);
        refresh(mine, { rollup, rollupKey: mine, breaks, error: null }, readAt);
        return;
      }
      const [entries, snapshot, breaks] = await Promise.all([
        list_time_entries(start, end - 1),
        scale === 'day' ? activity_snapshot(start, end) : Promise.resolve(null),
        list_breaks(start, end),
      ]);
      refresh(
        mine,
        {
          entries,
          breaks,
          error: null,
          ...(snapshot ? { segments: segmentsIn(snapshot.segments, start, end) } : {}),
        },
        readAt,
      );
    } catch (e) {
      patch(mine, { error: errorText(e) });
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  const full = useCallback(async () => {
    const mine = key;
    setData((d) => ({ ...d, loading: true, now: Date.now() }));
    // What is stored comes at once (a month's totals, a week's or a day's
    // entries with the day's segments and the breaks); the regrouping, which
    // takes seconds for a month of a busy year, follows.
    const stored = light();
    try {
      const entries = await rebuild_time_entries(start, end - 1);
      if (mine !== current.current) return;
      rebuiltAt.current = ++sent.current;
      if (scale === 'month') {
        await stored;
        await light();
      } else {
        refresh(mine, { entries, error: null });
        // The breaks and segments of the stored read are drawn even when
        // the regrouping answered first.
        await stored;
      }
    } catch (e) {
      // The stored read's success must not clear the regrouping's failure.
      await stored;
      patch(mine, { error: errorText(e) });
    } finally {
      patch(mine, { loading: false });
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, light]);

  useEffect(() => {
    const cleared = { entries: [], segments: [], rollup: [], error: null };
    shown.current = { ...shown.current, ...cleared };
    setData((d) => ({ ...d, ...cleared }));
    void full();
  }, [full]);

  // Events come in bursts (a suggestion per entry while the worker runs):
  // one reload at a time, the calls meanwhile folded into one after it.
  const lightOnce = useMemo(() => coalesced(light), [light]);
  const onChange = () => void lightOnce();
  useAppEvent('entries-changed', onChange);
  useAppEvent('activity-changed', onChange);
  useAppEvent('break-state-changed', onChange);
  useAppEvent('suggestion-ready', onChange);
  useFocusedInterval(() => void light(), LIGHT_RELOAD_MS);

  return { data, full, light, rollupReady: data.rollupKey === key };
}
