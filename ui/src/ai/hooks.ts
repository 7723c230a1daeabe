// The suggestion engine's status, metrics and energy summary as the screens keep them.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { ai_metrics, ai_status, get_energy_summary, reset_energy_history } from '../foundation/commands';
import type { AiMetrics, AiStatus, EnergySummary } from '../foundation/types';
import { useProgramValue } from '../foundation/hooks';
import { useAppEvent } from '../foundation/useAppEvent';

export function useAiStatus(): AiStatus | null {
  return useProgramValue<AiStatus | null>(ai_status, 'ai-status-changed', null);
}

const RELOAD_DELAY_MS = 400;

/** Metrics for a window of days; reloads 400 ms after the last of a burst of changes. */
export function useAiMetrics(days: number) {
  const [metrics, setMetrics] = useState<AiMetrics | null>(null);
  const [error, setError] = useState<string | null>(null);
  const request = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const load = useCallback(() => {
    const mine = ++request.current;
    ai_metrics(days).then(
      (m) => {
        if (mine !== request.current) return;
        setMetrics(m);
        setError(null);
      },
      (e) => mine === request.current && setError(errorText(e)),
    );
  }, [days]);
  useEffect(() => {
    load();
    return () => {
      request.current++;
      clearTimeout(timer.current);
    };
  }, [load]);
  const later = () => {
    clearTimeout(timer.current);
    timer.current = setTimeout(load, RELOAD_DELAY_MS);
  };
  useAppEvent('entries-changed', later);
  useAppEvent('ai-status-changed', later);
  const adopt = useCallback((m: AiMetrics) => {
    request.current++;
    setMetrics(m);
    setError(null);
  }, []);
  return { metrics, error, adopt };
}

export function useEnergySummary(days = 7) {
  const [summary, setSummary] = useState<EnergySummary | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  // Only the newest request's reply counts: a slow one for an older window never replaces it.
  const request = useRef(0);
  const refresh = useCallback(() => {
    const mine = ++request.current;
    setLoading(true);
    get_energy_summary(days)
      .then(
        (s) => {
          if (mine !== request.current) return;
          setSummary(s);
          setError(null);
        },
        (e) => mine === request.current && setError(errorText(e)),
      )
      .finally(() => mine === request.current && setLoading(false));
  }, [days]);
  useEffect(() => {
    refresh();
    return () => {
      request.current++;
    };
  }, [refresh]);
  useAppEvent<EnergySummary>('energy-changed', (s) => (s?.windowDays === days ? setSummary(s) : refresh()));
  const resetHistory = useCallback(async () => {
    try {
      const fresh = await reset_energy_history();
      request.current++;
      setSummary(fresh);
      setError(null);
      setLoading(false);
    } catch (e) {
      setError(errorText(e));
      throw e;
    }
  }, []);
  return { summary, error, loading, refresh, resetHistory, adopt: setSummary };
}
