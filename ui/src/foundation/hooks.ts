import { useEffect, useRef, useState } from 'react';
import type { AppEventName, AppEvents } from './bridge';
import { break_state, update_status } from './commands';
import { useAppEvent } from './useAppEvent';
import type { BreakState, UpdateStatus } from './types';

/**
 * A value loaded once by a command when the view mounts and replaced by every
 * payload of one program event; a failed load keeps the initial value.
 */
export function useProgramValue<E extends AppEventName, Initial = AppEvents[E]>(
  load: () => Promise<AppEvents[E]>,
  event: E,
  initial: Initial,
  onLoadError: (error: unknown) => void = () => undefined,
): AppEvents[E] | Initial {
  const [value, setValue] = useState<AppEvents[E] | Initial>(initial);
  const first = useRef({ load, onLoadError });
  useEffect(() => {
    let alive = true;
    first.current.load().then(
      (v) => alive && setValue(v),
      (e) => alive && first.current.onLoadError(e),
    );
    return () => {
      alive = false;
    };
  }, []);
  useAppEvent(event, setValue);
  return value;
}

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

/**
 * A clock that ticks every second while `ticking` and the page is visible: a
 * hidden window's page sleeps instead of drawing its counters again every
 * second, and reads the time afresh when it is shown.
 */
export function useSecondClock(ticking = true): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!ticking) return;
    let timer: ReturnType<typeof setInterval> | undefined;
    const update = () => {
      clearInterval(timer);
      timer = undefined;
      if (document.visibilityState === 'hidden') return;
      setNow(Date.now());
      timer = setInterval(() => setNow(Date.now()), 1000);
    };
    update();
    document.addEventListener('visibilitychange', update);
    return () => {
      clearInterval(timer);
      document.removeEventListener('visibilitychange', update);
    };
  }, [ticking]);
  return now;
}

/** The current break state, replaced by every change the program sends. */
export function useBreakStateValue(): BreakState {
  return useProgramValue(break_state, 'break-state-changed', IDLE_BREAK_STATE);
}

/** Whether anything of the break state counts down, so a clock must tick. */
export const breakClockTicks = (state: BreakState) => state.phase !== 'idle' || state.next != null || state.stopwatch != null;

/** The current break state and a clock that ticks every second while anything counts down. */
export function useBreakState(): { state: BreakState; now: number } {
  const state = useBreakStateValue();
  const now = useSecondClock(breakClockTicks(state));
  return { state, now };
}

/** The updater's status, or null until it is known. */
export function useUpdateStatus(): UpdateStatus | null {
  return useProgramValue(update_status, 'update-status', null, (e) => console.error('Failed to load update status', e));
}
