import { activity_snapshot, list_time_entries } from '../foundation/commands';
import type { ActivityTick, TimeEntry } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';
import { addDays, bucketOf, startOfDay } from '../shared/dates';
import { useCommand } from '../shared/useCommand';

const NO_ENTRIES: TimeEntry[] = [];

/**
 * The live capture value (snapshot, then every tick) and the entries of the
 * working day that holds `now`, reloaded when that day changes and on the
 * program's change events.
 */
export function usePulseData(now: number) {
  const snapshot = useCommand<ActivityTick>(() => activity_snapshot(startOfDay(new Date()).getTime()), 'snapshot');
  const dayStart = bucketOf(now).getTime();
  const day = useCommand(() => list_time_entries(dayStart, addDays(new Date(dayStart), 1).getTime() - 1), String(dayStart));
  const reloadEntries = day.retry;
  const setLive = snapshot.adopt;

  useAppEvent('activity-tick', setLive);
  useAppEvent('activity-changed', (s) => {
    setLive(s);
    void reloadEntries();
  });
  useAppEvent('entries-changed', () => void reloadEntries());
  useAppEvent('suggestion-ready', () => void reloadEntries());

  const error = day.error ?? snapshot.error;
  return { live: snapshot.data, entries: day.data ?? NO_ENTRIES, loaded: day.loaded, error, reloadEntries };
}
