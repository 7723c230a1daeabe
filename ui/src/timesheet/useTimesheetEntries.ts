import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { list_time_entries, rebuild_time_entries } from '../foundation/commands';
import type { TimeEntry } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';
import { mergeAnswered } from './model';

/**
 * The entries of [start, end): regrouped from the range's activity whenever
 * the range changes, re-read on program events. A reply that comes back
 * after the range moved is dropped.
 */
export function useTimesheetEntries(start: number, end: number) {
  const [entries, setEntries] = useState<TimeEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [actionError, setActionError] = useState<string | null>(null);
  const current = useRef(start);
  current.current = start;

  const fetch = useCallback(
    async (command: typeof list_time_entries) => {
      try {
        const list = await command(start, end - 1);
        if (current.current !== start) return;
        setEntries(list);
        setLoadError(null);
      } catch (e) {
        if (current.current === start) setLoadError(errorText(e));
      }
    },
    [start, end],
  );

  const rebuild = useCallback(async () => {
    setLoading(true);
    await fetch(rebuild_time_entries);
    if (current.current === start) setLoading(false);
  }, [fetch, start]);

  // The program sends "entries-changed" and "suggestion-ready" in bursts (a categorizing run answers entry after
  // entry), and a month's list is thousands of entries: one read at a time, and the events that come during it
  // make one more read after it, of the range shown by then.
  const latestFetch = useRef(fetch);
  latestFetch.current = fetch;
  const reading = useRef({ busy: false, again: false });
  const reload = useCallback(() => {
    const r = reading.current;
    if (r.busy) {
      r.again = true;
      return;
    }
    r.busy = true;
    void (async () => {
      do {
        r.again = false;
        await latestFetch.current(list_time_entries);
      } while (r.again);
      r.busy = false;
    })();
  }, []);

  useEffect(() => {
    void rebuild();
  }, [rebuild]);
  useAppEvent('entries-changed', reload);
  useAppEvent('suggestion-ready', reload);

  /** Runs one change; entries it answers replace theirs, keeping their suggestion state and app. */
  const run = useCallback(async (action: () => Promise<unknown>): Promise<boolean> => {
    try {
      const reply = await action();
      if (reply && typeof reply === 'object') {
        setEntries((list) => mergeAnswered(list, (Array.isArray(reply) ? reply : [reply]) as TimeEntry[]));
      }
      setActionError(null);
      return true;
    } catch (e) {
      setActionError(errorText(e));
      return false;
    }
  }, []);

  return { entries, loading, loadError, actionError, rebuild, reload, run };
}
