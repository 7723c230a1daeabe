import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';

export interface Loaded<T> {
  data: T | null;
  error: string | null;
  loading: boolean;
  retry: () => void;
}

/**
 * Runs a command whenever `key` (its inputs) changes; a reply that comes back
 * after a newer run started is dropped.
 */
export function useCommand<T>(run: () => Promise<T>, key: string, enabled = true): Loaded<T> {
  const [state, setState] = useState<{ data: T | null; error: string | null; loading: boolean }>({
    data: null,
    error: null,
    loading: enabled,
  });
  const generation = useRef(0);
  const latest = useRef(run);
  latest.current = run;

  const load = useCallback(() => {
    const mine = ++generation.current;
    setState((s) => ({ ...s, loading: true }));
    latest.current().then(
      (data) => mine === generation.current && setState({ data, error: null, loading: false }),
      (e) => mine === generation.current && setState((s) => ({ ...s, error: errorText(e), loading: false })),
    );
  }, []);

  useEffect(() => {
    if (enabled) load();
    return () => {
      generation.current++;
    };
  }, [key, enabled, load]);

  return { ...state, retry: load };
}
