// One client: its figures, ready time, projects, details and recent invoices.
import { useState } from 'react';
import { errorText } from '../foundation/bridge';
import { delete_client, update_client } from '../foundation/commands';
import type { Client, Project } from '../foundation/types';
import { composeRoute } from '../invoices/InvoicesScreen';
import { centsText } from '../invoices/money';
import type { InvoiceSummary } from '../invoices/types';
import { useNavigation } from '../main/navigation';
import { ErrorBanner, StatCard } from '../shared/controls/basic';
import { ConfirmDialog } from '../shared/controls/dialogs';
import { Tooltip } from '../shared/controls/Tooltip';
import { countText, durationText, amountText } from '../shared/format';
import { ClientForm } from './ClientForm';
import { ClientInvoices } from './ClientInvoices';
import { ClientProjects } from './ClientProjects';
import { Section } from './ClientSection';
import { currencyOf, rateText } from './ClientList';
import { rangeLabel, type ProjectStats, type RangeValue, type Rollup } from './model';
import { Button } from '../shared/controls/Button';

const text = (value: unknown) => (typeof value === 'string' && value.trim() ? value : null);

/** A money figure for a quarter-width card: long amounts (ten digits and more) are set smaller, and wrap rather than overflow. */
function MoneyFigure({ cents }: { cents: number }) {
  const text = centsText(cents);
  return <span className={`${text.length > 13 ? 'text-base' : ''} [overflow-wrap:anywhere]`}>{text}</span>;
}

export function ClientPage({
  client,
  rollup,
  clients,
  projects,
  stats,
  invoices,
  range,
  onBack,
  onChanged,
}: {
  client: Client;
  rollup: Rollup;
  clients: Client[];
  projects: Project[];
  stats: Map<string, ProjectStats>;
  invoices: InvoiceSummary[];
  range: RangeValue;
  onBack: () => void;
  onChanged: () => void;
}) {
  const nav = useNavigation();
  const [error, setError] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const archived = !!client.archivedAt;
  const currency = currencyOf(client);
  const rate = rateText(client);

  const act = async (work: () => Promise<unknown>, after?: () => void) => {
    try {
      await work();
      setError(null);
      onChanged();
      after?.();
    } catch (e) {
      setError(errorText(e));
    }
  };

  const readySub =
    rollup.unbilledEntries === 0
      ? 'No approved billable time'
      : `${countText(rollup.unbilledEntries, 'entry', 'entries')}${rollup.unbilledAmount > 0 ? ` · ${amountText(rollup.unbilledAmount, currency)}` : ''}${rollup.unpriced ? ' · some unpriced' : ''}`;

  return (
    <div className="flex flex-col gap-5 px-6 pb-8">
      <div className="flex flex-col gap-1">
        <Button variant="link" size="xs" className="self-start" onClick={onBack}>
          ‹ Clients
        </Button>
        <div className="flex flex-wrap items-center gap-3">
          <h2 className="text-lg font-semibold text-fg-strong">{client.name}</h2>
          <span
            className={`rounded-full px-2 py-0.5 text-xs ${archived ? 'bg-surface-strong text-fg-muted' : 'bg-success-soft text-success'}`}
          >
            {archived ? 'Archived' : 'Active'}
          </span>
          <span className="text-sm text-fg-soft">{[text(client.email), rate].filter(Boolean).join(' · ')}</span>
          <div className="ml-auto flex gap-2">
            <Button variant="plain" onClick={() => setEditing(true)}>
              Edit
            </Button>
            <Button variant="plain" onClick={() => void act(() => update_client(client.id, { archived: !archived }))}>
              {archived ? 'Restore' : 'Archive'}
            </Button>
            <Tooltip text={rollup.invoices > 0 ? 'This client has invoices, so it can only be archived' : 'Delete client'}>
              <span tabIndex={rollup.invoices > 0 ? 0 : -1}>
                <Button variant="danger" disabled={rollup.invoices > 0} onClick={() => setDeleting(true)}>
                  Delete
                </Button>
              </span>
            </Tooltip>
          </div>
        </div>
      </div>
      {error && <ErrorBanner text={error} />}
      {archived && (
        <p className="rounded-md border border-line bg-surface px-3 py-2 text-sm text-fg-muted">
          Archived clients are left out of the client pickers on projects and invoices, and can't take new projects. Their projects stay
          assigned and visible. Restore the client to use it again.
        </p>
      )}
      <div className="grid grid-cols-4 gap-3">
        <StatCard label="Projects" value={rollup.projects.length} sub={`${rollup.activeProjects} active`} />
        <StatCard
          label="Time tracked"
          value={durationText(rollup.totalMs)}
          sub={`${durationText(rollup.rangeMs)} ${rangeLabel(range).toLowerCase()}`}
        />
        <StatCard
          label="Ready to invoice"
          value={durationText(rollup.unbilledMs)}
          sub={readySub}
          tone={rollup.unbilledMs > 0 ? 'accent' : undefined}
        />
        <StatCard
          label="Invoiced"
          value={<MoneyFigure cents={rollup.invoicedCents} />}
          sub={rollup.invoices === 0 ? 'No invoices yet' : `${centsText(rollup.outstandingCents)} outstanding`}
          tone={rollup.outstandingCents > 0 ? 'review' : undefined}
        />
      </div>
      {rollup.unbilledEntries > 0 && (
        <div className="flex items-center gap-3 rounded-md border border-accent/40 bg-accent-soft px-3 py-2 text-sm text-fg">
          <span className="flex-1">
            {durationText(rollup.unbilledMs)} ready to invoice across{' '}
            {countText(rollup.unbilledEntries, 'approved entry', 'approved entries')}
          </span>
          <Button variant="primary" onClick={() => nav.navigate(composeRoute({ clientId: client.id }))}>
            Create invoice
          </Button>
        </div>
      )}
      <ClientProjects client={client} rollup={rollup} clients={clients} projects={projects} stats={stats} act={act} />
      <Section title="Details">
        <dl className="grid grid-cols-[10rem_1fr] gap-x-4 gap-y-1.5 rounded-lg border border-line bg-surface p-3 text-sm">
          {(
            [
              ['Email', text(client.email)],
              ['Address', text(client.address)],
              ['Default rate', rate],
              ['Currency', text(client.currency)],
              ['Notes', text(client.notes)],
            ] as const
          ).map(([label, value]) => (
            <div key={label} className="contents">
              <dt className="text-fg-soft">{label}</dt>
              <dd className="whitespace-pre-line text-fg">{value ?? '–'}</dd>
            </div>
          ))}
        </dl>
      </Section>
      <ClientInvoices clientId={client.id} invoices={invoices} />
      {editing && <ClientForm client={client} onDone={onChanged} onClose={() => setEditing(false)} />}
      {deleting && (
        <ConfirmDialog
          title={`Delete ${client.name}?`}
          text={
            rollup.projects.length > 0
              ? `${countText(rollup.projects.length, 'project')} will stay, with their time and rules intact, but will no longer have a client. Archive the client instead to keep them assigned. This cannot be undone.`
              : 'This client has no projects. This cannot be undone.'
          }
          confirmLabel="Delete"
          onCancel={() => setDeleting(false)}
          onConfirm={() => {
            setDeleting(false);
            void act(() => delete_client(client.id), onBack);
          }}
        />
      )}
    </div>
  );
}
