import { useEffect, useRef, useState } from 'react';
import type { AppEventName } from './bridge';
import { break_state, update_status } from './commands';
import { useAppEvent } from './useAppEvent';
import type { BreakState, UpdateStatus } from './types';

/**
 * A value loaded once by a command when the view mounts and replaced by every
 * payload of one program event; a failed load keeps the initial value.
 */
export function useProgramValue<T>(
  load: () => Promise<T>,
  event: AppEventName,
  initial: T,
  onLoadError: (error: unknown) => void = () => undefined,
): T {
  const [value, setValue] = useState<T>(initial);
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
  useAppEvent<T>(event, setValue);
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

/** The current break state and a clock that ticks every second while anything counts down. */
export function useBreakState(): { state: BreakState; now: number } {
  const state = useProgramValue<BreakState>(break_state, 'break-state-changed', IDLE_BREAK_STATE);
  const [now, setNow] = useState(() => Date.now());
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
  return useProgramValue<UpdateStatus | null>(update_status, 'update-status', null, (e) =>
    console.error('Failed to load update status', e),
  );
}
