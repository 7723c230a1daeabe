import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { listInvoices } from './api';
import { useAppEvent } from '../foundation/useAppEvent';
import type { InvoiceSummary } from './types';

/** Every invoice summary, newest first; reloads on "entries-changed". The last good list stays on a failure. */
export function useInvoices() {
  const [invoices, setInvoices] = useState<InvoiceSummary[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const generation = useRef(0);
  const reload = useCallback(async () => {
    const mine = ++generation.current;
    try {
      const list = await listInvoices();
      if (mine !== generation.current) return;
      setInvoices(list);
      setError(null);
    } catch (e) {
      if (mine === generation.current) setError(errorText(e));
    }
  }, []);
  useEffect(() => {
    void reload();
    return () => {
      generation.current++;
    };
  }, [reload]);
  useAppEvent('entries-changed', () => void reload());
  return { invoices, error, reload };
}
