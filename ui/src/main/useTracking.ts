import { useEffect, useState } from 'react';
import { activity_snapshot, list_time_entries, set_capture_enabled } from '../foundation/commands';
import type { ActivityTick } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';
import { startOfDay } from '../shared/dates';

export interface TrackingView {
  captureEnabled: boolean;
  trackingActive: boolean;
  currentApp: string | null;
  /** Why capture records nothing; null while it works. */
  problem?: string | null;
}

/** The view after a snapshot; the same object when nothing changed, so a tick every second draws nothing. */
export function trackingFrom(prev: TrackingView, s: ActivityTick): TrackingView {
  const next = {
    captureEnabled: s.captureEnabled,
    trackingActive: s.trackingActive ?? prev.trackingActive,
    currentApp: s.current?.app ?? null,
    problem: s.captureProblem === undefined ? (prev.problem ?? null) : s.captureProblem,
  };
  const same =
    next.captureEnabled === prev.captureEnabled &&
    next.trackingActive === prev.trackingActive &&
    next.currentApp === prev.currentApp &&
    next.problem === (prev.problem ?? null);
  return same ? prev : next;
}

/** Capture and tracking state from the snapshot and every tick, with the capture toggle. */
export function useTracking() {
  const [view, setView] = useState<TrackingView>({ captureEnabled: false, trackingActive: false, currentApp: null });
  useEffect(() => {
    let alive = true;
    // The capture state and today are all this needs. A range from 0 would
    // read the whole history on the program's main thread at every start.
    activity_snapshot(startOfDay(new Date()).getTime()).then(
      (s) => alive && setView((v) => trackingFrom(v, s)),
      (e) => console.error('Failed to load activity snapshot', e),
    );
    return () => {
      alive = false;
    };
  }, []);
  const onSnapshot = (s: ActivityTick) => setView((v) => trackingFrom(v, s));
  useAppEvent('activity-tick', onSnapshot);
  useAppEvent('activity-changed', onSnapshot);

  const toggle = async () => {
    const next = !view.trackingActive;
    try {
      await set_capture_enabled(next);
      setView((v) => ({ ...v, trackingActive: next, captureEnabled: next ? true : v.captureEnabled }));
    } catch (e) {
      console.error('Failed to toggle capture', e);
    }
  };
  return { ...view, toggle };
}

/** Today's pending entries, refreshed on entry changes and new suggestions. */
export function usePendingCount(): number {
  const [count, setCount] = useState(0);
  const load = () => {
    const now = Date.now();
    list_time_entries(startOfDay(new Date(now)).getTime(), now).then(
      (entries) => setCount(entries.filter((e) => e.status === 'pending').length),
      (e) => console.error('Failed to load pending entries count', e),
    );
  };
  useEffect(load, []);
  useAppEvent('entries-changed', load);
  useAppEvent('suggestion-ready', load);
  return count;
}
