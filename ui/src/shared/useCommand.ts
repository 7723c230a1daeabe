// A command's reply as a screen keeps it: the data hooks of every area are
// built on this one hook, so that the rule "a reply that comes back after a
// newer run started is dropped" is written once. Runs on the web view's main
// thread like every hook; the command itself goes through the bridge.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';

export interface Loaded<T> {
  /** The last good answer; a failed run keeps it. */
  data: T | null;
  /** Why the newest run failed; cleared by the next good answer. */
  error: string | null;
  loading: boolean;
  /** Set once a run has answered, successfully or not. */
  loaded: boolean;
  /** Runs the command again; resolves when this run is over, whether its reply counted or not. */
  retry: () => Promise<void>;
  /** Takes a value that arrived another way (an event, another command's reply) in place of any run in flight. */
  adopt: (data: T) => void;
}

interface State<T> {
  data: T | null;
  error: string | null;
  loading: boolean;
  loaded: boolean;
}

/**
 * Runs a command whenever `key` (its inputs) changes; a reply that comes back
 * after a newer run started, or after the component is gone, is dropped.
 */
export function useCommand<T>(run: () => Promise<T>, key: string, enabled = true): Loaded<T> {
  const [state, setState] = useState<State<T>>({ data: null, error: null, loading: enabled, loaded: false });
  const generation = useRef(0);
  const latest = useRef(run);
  latest.current = run;

  const load = useCallback(async () => {
    const mine = ++generation.current;
    setState((s) => ({ ...s, loading: true }));
    try {
      const data = await latest.current();
      if (mine === generation.current) setState({ data, error: null, loading: false, loaded: true });
    } catch (e) {
      if (mine === generation.current) setState((s) => ({ ...s, error: errorText(e), loading: false, loaded: true }));
    }
  }, []);

  const adopt = useCallback((data: T) => {
    generation.current++;
    setState({ data, error: null, loading: false, loaded: true });
  }, []);

  useEffect(() => {
    if (enabled) void load();
    return () => {
      generation.current++;
    };
  }, [key, enabled, load]);

  return { ...state, retry: load, adopt };
}
