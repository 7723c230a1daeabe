import { listInvoices } from './api';
import { useAppEvent } from '../foundation/useAppEvent';
import { useCommand } from '../shared/useCommand';

/** Every invoice summary, newest first; reloads on "entries-changed". The last good list stays on a failure. */
export function useInvoices() {
  const { data: invoices, error, retry: reload } = useCommand(listInvoices, 'invoices');
  useAppEvent('entries-changed', () => void reload());
  return { invoices, error, reload };
}
