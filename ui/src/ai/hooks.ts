// The suggestion engine's status, metrics and energy summary as the screens keep them.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { ai_metrics, ai_status, get_energy_summary, reset_energy_history } from '../foundation/commands';
import type { AiStatus } from '../foundation/types';
import { useProgramValue } from '../foundation/hooks';
import { useAppEvent } from '../foundation/useAppEvent';
import { useCommand } from '../shared/useCommand';

export function useAiStatus(): AiStatus | null {
  return useProgramValue(ai_status, 'ai-status-changed', null);
}

const RELOAD_DELAY_MS = 400;

/** Metrics for a window of days; reloads 400 ms after the last of a burst of changes. */
export function useAiMetrics(days: number) {
  const { data: metrics, error, retry, adopt } = useCommand(() => ai_metrics(days), String(days));
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), [days]);
  const later = () => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => void retry(), RELOAD_DELAY_MS);
  };
  useAppEvent('entries-changed', later);
  useAppEvent('ai-status-changed', later);
  return { metrics, error, adopt };
}

export function useEnergySummary(days = 7) {
  // Only the newest request's reply counts: a slow one for an older window never replaces it.
  const { data: summary, error, loading, retry, adopt } = useCommand(() => get_energy_summary(days), String(days));
  const refresh = useCallback(() => void retry(), [retry]);
  useAppEvent('energy-changed', (s) => (s.windowDays === days ? adopt(s) : refresh()));
  const [resetError, setResetError] = useState<string | null>(null);
  useEffect(() => setResetError(null), [summary]);
  const resetHistory = useCallback(async () => {
    try {
      adopt(await reset_energy_history());
    } catch (e) {
      setResetError(errorText(e));
      throw e;
    }
  }, [adopt]);
  return { summary, error: resetError ?? error, loading, refresh, resetHistory, adopt };
}
