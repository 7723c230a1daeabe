import { project_stats } from '../foundation/commands';
import { useAppEvent } from '../foundation/useAppEvent';
import { listInvoices } from '../invoices/api';
import type { InvoiceSummary } from '../invoices/types';
import { startOfMonth } from '../shared/dates';
import { useCommand } from '../shared/useCommand';
import { rangeSpan, type ProjectStats, type RangeValue } from './model';

async function readClientData(range: RangeValue) {
  const now = new Date();
  const [start, end] = rangeSpan(range, now);
  const [s, i] = await Promise.all([project_stats(start, end, startOfMonth(now).getTime()), listInvoices()]);
  return { stats: new Map(s.map((p) => [p.projectId, p])), invoices: i };
}

const EMPTY = { stats: new Map<string, ProjectStats>(), invoices: [] as InvoiceSummary[] };

/** Project statistics of the range and every invoice summary, loaded together; the last good data stay on a failure. */
export function useClientData(range: RangeValue) {
  const { data, error, retry: reload } = useCommand(() => readClientData(range), range);
  useAppEvent('entries-changed', () => void reload());
  const { stats, invoices } = data ?? EMPTY;
  // Loaded means a good answer came: a first load that failed leaves the page on its error, not on empty figures.
  return { stats, invoices, loaded: data !== null, error, reload };
}
