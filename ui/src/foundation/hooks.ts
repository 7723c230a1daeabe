import { useEffect, useState } from 'react';
import { break_state, update_status } from './commands';
import { useAppEvent } from './useAppEvent';
import type { BreakState, UpdateStatus } from './types';

/** True while the media query matches; follows changes. */
export function useMediaQuery(query: string): boolean {
  const [matches, setMatches] = useState(() => window.matchMedia?.(query).matches ?? false);
  useEffect(() => {
    const list = window.matchMedia?.(query);
    if (!list) return;
    const changed = () => setMatches(list.matches);
    changed();
    list.addEventListener('change', changed);
    return () => list.removeEventListener('change', changed);
  }, [query]);
  return matches;
}

export const IDLE_BREAK_STATE: BreakState = {
  phase: 'idle',
  reminder: null,
  current: null,
  next: null,
  pausedUntil: null,
  snoozedUntil: null,
  stopwatch: null,
};

/** The current break state and a clock that ticks every second while anything counts down. */
export function useBreakState(): { state: BreakState; now: number } {
  const [state, setState] = useState<BreakState>(IDLE_BREAK_STATE);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    let alive = true;
    break_state().then(
      (s) => alive && setState(s),
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, []);
  useAppEvent<BreakState>('break-state-changed', setState);
  const ticking = state.phase !== 'idle' || state.next != null || state.stopwatch != null;
  useEffect(() => {
    if (!ticking) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [ticking]);
  return { state, now };
}

/** The updater's status, or null until it is known. */
export function useUpdateStatus(): UpdateStatus | null {
  const [status, setStatus] = useState<UpdateStatus | null>(null);
  useEffect(() => {
    let alive = true;
    update_status().then(
      (s) => alive && setStatus(s),
      (e) => console.error('Failed to load update status', e),
    );
    return () => {
      alive = false;
    };
  }, []);
  useAppEvent<UpdateStatus>('update-status', setStatus);
  return status;
}
