// One client: its figures, ready time, projects, details and recent invoices.
import { useState, type ReactNode } from 'react';
import { errorText } from '../foundation/bridge';
import { delete_client, update_client, update_project } from '../foundation/commands';
import type { Client, Project } from '../foundation/types';
import { composeRoute } from '../invoices/InvoicesScreen';
import { centsText, shownStatus } from '../invoices/money';
import { StatusChip } from '../invoices/StatusChip';
import { headCell } from '../invoices/styles';
import type { InvoiceSummary } from '../invoices/types';
import { useNavigation } from '../main/navigation';
import { TABS } from '../projects/model';
import { ColourDot, EmptyState, ErrorBanner, StatCard } from '../shared/controls/basic';
import { ConfirmDialog } from '../shared/controls/dialogs';
import { Picker } from '../shared/controls/Picker';
import { Tooltip } from '../shared/controls/Tooltip';
import { dayKey } from '../shared/dates';
import { countText, durationText, amountText, relativeText, shortDate } from '../shared/format';
import { ClientForm } from './ClientForm';
import { currencyOf, rateText } from './ClientList';
import { rangeLabel, type ProjectStats, type RangeValue, type Rollup } from './model';
import { Button } from '../shared/controls/Button';

const RECENT_INVOICES = 6;

/** A project's status as the projects screen words it ("Active", not "active"). */
const statusLabel = (status: unknown) => TABS.find((t) => t.value === status)?.label ?? String(status ?? '');

function Section({ title, action, children }: { title: string; action?: ReactNode; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2">
      <div className="flex items-center">
        <h2 className="text-sm font-semibold text-fg-strong">{title}</h2>
        <div className="ml-auto">{action}</div>
      </div>
      {children}
    </section>
  );
}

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

  const attachable = projects.filter((p) => p.clientId !== client.id);
  const clientName = (id: unknown) => clients.find((c) => c.id === id)?.name;
  const own = [...rollup.projects].sort((a, b) => (stats.get(b.id)?.lastActivity ?? 0) - (stats.get(a.id)?.lastActivity ?? 0));
  const recent = invoices
    .filter((i) => i.clientId === client.id)
    .sort((a, b) => b.createdAt - a.createdAt)
    .slice(0, RECENT_INVOICES);
  const today = dayKey(new Date());
  const dueText = (p: Project) => (typeof p.dueDate === 'number' ? ` · Due ${shortDate(p.dueDate)}` : '');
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
          <span className={`rounded-full px-2 py-0.5 text-xs ${archived ? 'bg-surface-strong text-fg-muted' : 'bg-success-soft text-success'}`}>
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
          Archived clients are left out of the client pickers on projects and invoices, and can't take new projects. Their projects stay assigned and
          visible. Restore the client to use it again.
        </p>
      )}
      <div className="grid grid-cols-4 gap-3">
        <StatCard label="Projects" value={rollup.projects.length} sub={`${rollup.activeProjects} active`} />
        <StatCard label="Time tracked" value={durationText(rollup.totalMs)} sub={`${durationText(rollup.rangeMs)} ${rangeLabel(range).toLowerCase()}`} />
        <StatCard label="Ready to invoice" value={durationText(rollup.unbilledMs)} sub={readySub} tone={rollup.unbilledMs > 0 ? 'accent' : undefined} />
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
            {durationText(rollup.unbilledMs)} ready to invoice across {countText(rollup.unbilledEntries, 'approved entry', 'approved entries')}
          </span>
          <Button variant="primary" onClick={() => nav.navigate(composeRoute({ clientId: client.id }))}>
            Create invoice
          </Button>
        </div>
      )}
      <Section
        title="Projects"
        action={
          <Picker<string>
            look="compact"
            ariaLabel="Attach a project"
            placeholder="+ Attach project"
            value=""
            disabled={archived || attachable.length === 0}
            options={attachable.map((p) => {
              const owner = clientName(p.clientId);
              return { value: p.id, label: owner ? `${p.name} (now ${owner})` : p.name };
            })}
            onChange={(id) => void act(() => update_project(id, { clientId: client.id }))}
          />
        }
      >
        {own.length === 0 ? (
          <EmptyState
            title="No projects assigned"
            hint={archived ? 'Restore this client to attach projects.' : 'Attach an existing project. A project has one client, set here or when you edit the project.'}
          />
        ) : (
          <div className="overflow-hidden rounded-lg border border-line">
            <table className="w-full text-sm">
              <thead className="bg-surface">
                <tr>
                  {['Project', 'Status', 'Time', 'Ready'].map((h) => (
                    <th key={h} className={headCell}>
                      {h}
                    </th>
                  ))}
                  <th className={headCell}>
                    <span className="sr-only">Actions</span>
                  </th>
                </tr>
              </thead>
              <tbody>
                {own.map((p) => {
                  const s = stats.get(p.id);
                  return (
                    <tr key={p.id} className="border-t border-line">
                      <td className="px-3 py-2">
                        <button type="button" className="flex items-center gap-2 text-left text-fg-strong hover:underline" onClick={() => nav.navigate({ name: 'projects', projectId: p.id })}>
                          <ColourDot colour={typeof p.color === 'string' ? p.color : '#888888'} />
                          {p.name}
                        </button>
                        <div className="text-xs text-fg-soft">
                          {s?.lastActivity ? `Active ${relativeText(s.lastActivity)}` : 'No activity yet'}
                          {dueText(p)}
                        </div>
                      </td>
                      <td className="px-3 py-2 text-fg-muted">{statusLabel(p.status)}</td>
                      <td className="px-3 py-2 tabular-nums">{durationText(s?.totalMs ?? 0)}</td>
                      <td className={`px-3 py-2 tabular-nums ${s && s.unbilledMs > 0 ? 'text-accent-text' : 'text-fg-faint'}`}>{s && s.unbilledMs > 0 ? durationText(s.unbilledMs) : '–'}</td>
                      <td className="px-3 py-2 text-right">
                        <Tooltip text={`Remove ${p.name} from ${client.name}`}>
                          <Button variant="remove" size="bare" className="text-xs"  onClick={() => void act(() => update_project(p.id, { clientId: null }))}>
                            Detach
                          </Button>
                        </Tooltip>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
      </Section>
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
