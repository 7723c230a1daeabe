import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { project_stats } from '../foundation/commands';
import { useAppEvent } from '../foundation/useAppEvent';
import { listInvoices } from '../invoices/api';
import type { InvoiceSummary } from '../invoices/types';
import { startOfMonth } from '../shared/dates';
import { rangeSpan, type ProjectStats, type RangeValue } from './model';

/** Project statistics of the range and every invoice summary, loaded together; the last good data stay on a failure. */
export function useClientData(range: RangeValue) {
  const [stats, setStats] = useState<Map<string, ProjectStats>>(new Map());
  const [invoices, setInvoices] = useState<InvoiceSummary[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const generation = useRef(0);

  const reload = useCallback(async () => {
    const mine = ++generation.current;
    const now = new Date();
    const [start, end] = rangeSpan(range, now);
    try {
      const [s, i] = await Promise.all([project_stats(start, end, startOfMonth(now).getTime()), listInvoices()]);
      if (mine !== generation.current) return;
      setStats(new Map((s as unknown as ProjectStats[]).map((p) => [p.projectId, p])));
      setInvoices(i);
      setLoaded(true);
      setError(null);
    } catch (e) {
      if (mine === generation.current) setError(errorText(e));
    }
  }, [range]);

  useEffect(() => {
    void reload();
    return () => {
      generation.current++;
    };
  }, [reload]);
  useAppEvent('entries-changed', () => void reload());
  return { stats, invoices, loaded, error, reload };
}
