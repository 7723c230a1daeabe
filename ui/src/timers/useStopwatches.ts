import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { create_timer, delete_timer, list_timers, pause_timer, rename_timer, reset_timer, start_timer } from '../foundation/commands';
import type { Timer } from '../foundation/types';
import { useSecondClock } from '../foundation/hooks';
import { useAppEvent } from '../foundation/useAppEvent';

// The last list seen in this page, so coming back to a view shows it at once.
let pageCache: Timer[] | null = null;

export function resetStopwatchCache(): void {
  pageCache = null;
}

export interface StopwatchActions {
  create: (label: string) => void;
  start: (id: string) => void;
  pause: (id: string) => void;
  reset: (id: string) => void;
  rename: (id: string, label: string) => void;
  remove: (id: string) => void;
}

export interface Stopwatches extends StopwatchActions {
  timers: Timer[];
  now: number;
  error: string | null;
  loading: boolean;
}

/** The stopwatch list, a clock ticking every second and the commands that change them. */
export function useStopwatches(): Stopwatches {
  const [timers, setTimers] = useState<Timer[]>(pageCache ?? []);
  const [loading, setLoading] = useState(pageCache === null);
  const [error, setError] = useState<string | null>(null);
  const now = useSecondClock();

  const accept = useCallback((list: Timer[]) => {
    pageCache = list;
    setTimers(list);
  }, []);

  useEffect(() => {
    let alive = true;
    list_timers().then(
      (list) => {
        if (!alive) return;
        accept(list);
        setLoading(false);
      },
      (e) => {
        if (!alive) return;
        setError(errorText(e));
        setLoading(false);
      },
    );
    return () => {
      alive = false;
    };
  }, [accept]);

  useAppEvent('timers-changed', (list) => {
    accept(list);
    setError(null);
  });

  const run = (request: () => Promise<Timer[]>) => {
    request().then(accept, (e) => setError(errorText(e)));
  };

  return {
    timers,
    now,
    error,
    loading,
    create: (label) => run(() => create_timer(label)),
    start: (id) => run(() => start_timer(id)),
    pause: (id) => run(() => pause_timer(id)),
    reset: (id) => run(() => reset_timer(id)),
    rename: (id, label) => run(() => rename_timer(id, label)),
    remove: (id) => run(() => delete_timer(id)),
  };
}
