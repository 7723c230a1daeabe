import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { activity_snapshot, list_time_entries } from '../foundation/commands';
import type { ActivitySnapshot, TimeEntry } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';
import { addDays, bucketOf, startOfDay } from '../shared/dates';

/**
 * The live capture value (snapshot, then every tick) and the entries of the
 * working day that holds `now`, reloaded when that day changes and on the
 * program's change events.
 */
export function usePulseData(now: number) {
  const [live, setLive] = useState<ActivitySnapshot | null>(null);
  const [entries, setEntries] = useState<TimeEntry[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const dayStart = bucketOf(now).getTime();
  const generation = useRef(0);

  const reloadEntries = useCallback(async () => {
    const mine = ++generation.current;
    const end = addDays(new Date(dayStart), 1).getTime() - 1;
    try {
      const list = await list_time_entries(dayStart, end);
      if (mine !== generation.current) return;
      setEntries(list);
      setError(null);
    } catch (e) {
      if (mine === generation.current) setError(errorText(e));
    } finally {
      if (mine === generation.current) setLoaded(true);
    }
  }, [dayStart]);

  useEffect(() => {
    void reloadEntries();
  }, [reloadEntries]);

  useEffect(() => {
    let alive = true;
    activity_snapshot(startOfDay(new Date()).getTime()).then(
      (s) => alive && setLive(s),
      (e) => alive && setError(errorText(e)),
    );
    return () => {
      alive = false;
    };
  }, []);

  useAppEvent<ActivitySnapshot>('activity-tick', setLive);
  useAppEvent<ActivitySnapshot>('activity-changed', (s) => {
    setLive(s);
    void reloadEntries();
  });
  useAppEvent('entries-changed', () => void reloadEntries());
  useAppEvent('suggestion-ready', () => void reloadEntries());

  return { live, entries, loaded, error, reloadEntries };
}
