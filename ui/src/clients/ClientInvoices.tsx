// The client page's latest invoices, each opening its invoice page.
import { centsText, shownStatus } from '../invoices/money';
import { StatusChip } from '../invoices/StatusChip';
import type { InvoiceSummary } from '../invoices/types';
import { useNavigation } from '../main/navigation';
import { EmptyState } from '../shared/controls/basic';
import { dayKey } from '../shared/dates';
import { Section } from './ClientSection';

const RECENT_INVOICES = 6;

export function ClientInvoices({ clientId, invoices }: { clientId: string; invoices: InvoiceSummary[] }) {
  const nav = useNavigation();
  const recent = invoices
    .filter((i) => i.clientId === clientId)
    .sort((a, b) => b.createdAt - a.createdAt)
    .slice(0, RECENT_INVOICES);
  const today = dayKey(new Date());
  return (
    <Section title="Invoices">
      {recent.length === 0 ? (
        <EmptyState title="No invoices yet" hint="Invoices for this client's approved billable time show up here." />
      ) : (
        <ul className="overflow-hidden rounded-lg border border-line">
          {recent.map((i) => (
            <li key={i.id} className="border-t border-line first:border-t-0">
              <button
                type="button"
                className="flex w-full items-center gap-3 px-3 py-2 text-left text-sm hover:bg-surface"
                onClick={() => nav.navigate({ name: 'invoices', invoiceId: i.id })}
              >
                <span className="min-w-0 flex-1 truncate font-medium text-fg-strong">{i.number ?? 'Draft'}</span>
                <StatusChip status={shownStatus(i, today)} />
                <span className="min-w-[7rem] shrink-0 text-right whitespace-nowrap tabular-nums text-fg">{centsText(i.totalCents)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </Section>
  );
}
