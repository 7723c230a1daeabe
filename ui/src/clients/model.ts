// The clients area's rules: time ranges, the roll-up of a client's projects,
// statistics and invoices, the list's filter and order, and the client
// choices that the invoice editor and the projects screen share.
import type { Client, Project, ProjectStats } from '../foundation/types';
import { addDays, startOfDay, startOfMonth, startOfWeek } from '../shared/dates';
import type { InvoiceSummary } from '../invoices/types';

export type RangeValue = 'week' | 'month' | '30d' | 'all';

export const RANGES: { value: RangeValue; label: string }[] = [
  { value: 'week', label: 'This week' },
  { value: 'month', label: 'This month' },
  { value: '30d', label: 'Last 30 days' },
  { value: 'all', label: 'All time' },
];

export const rangeLabel = (value: RangeValue) => RANGES.find((r) => r.value === value)!.label;
export const isRange = (value: unknown): value is RangeValue => RANGES.some((r) => r.value === value);

/** [start, end) of a range: its first instant to the start of tomorrow, local time. */
export function rangeSpan(value: RangeValue, now: Date): [number, number] {
  const end = addDays(startOfDay(now), 1).getTime();
  const start =
    value === 'week'
      ? startOfWeek(now)
      : value === 'month'
        ? startOfMonth(now)
        : value === '30d'
          ? addDays(startOfDay(now), -29)
          : new Date(0);
  return [start.getTime(), end];
}

/** The clients a picker offers: those not archived, plus the chosen one even when archived. */
export function clientChoices<C extends Pick<Client, 'id'> & { archivedAt?: unknown }>(
  clients: C[],
  chosenId: string | null | undefined,
): C[] {
  return clients.filter((c) => !c.archivedAt || c.id === chosenId);
}

/** How the projects screen names a client in such a list. */
export const clientLabel = (client: Pick<Client, 'name'> & { archivedAt?: unknown }) =>
  client.archivedAt ? `${client.name} (archived)` : client.name;

export type { ProjectStats };

export interface Rollup {
  projects: Project[];
  activeProjects: number;
  totalMs: number;
  rangeMs: number;
  unbilledMs: number;
  unbilledEntries: number;
  unbilledAmount: number;
  unpriced: boolean;
  lastActivity: number | null;
  invoices: number;
  invoicedCents: number;
  outstandingCents: number;
}

const rateOf = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);

export function rollUp(client: Client, projects: Project[], stats: Map<string, ProjectStats>, invoices: InvoiceSummary[]): Rollup {
  const own = projects.filter((p) => p.clientId === client.id);
  const r: Rollup = {
    projects: own,
    activeProjects: own.filter((p) => p.status === 'active').length,
    totalMs: 0,
    rangeMs: 0,
    unbilledMs: 0,
    unbilledEntries: 0,
    unbilledAmount: 0,
    unpriced: false,
    lastActivity: null,
    invoices: 0,
    invoicedCents: 0,
    outstandingCents: 0,
  };
  for (const p of own) {
    const s = stats.get(p.id);
    if (!s) continue;
    r.totalMs += s.totalMs;
    r.rangeMs += s.rangeMs;
    r.unbilledMs += s.unbilledMs;
    r.unbilledEntries += s.unbilledEntries;
    const rate = rateOf(p.hourlyRate) ?? rateOf(client.defaultRate);
    if (s.unbilledMs > 0) {
      if (rate === null) r.unpriced = true;
      else r.unbilledAmount += (s.unbilledMs / 3_600_000) * rate;
    }
    if (s.lastActivity != null && (r.lastActivity === null || s.lastActivity > r.lastActivity)) r.lastActivity = s.lastActivity;
  }
  for (const i of invoices) {
    if (i.clientId !== client.id) continue;
    r.invoices++;
    if (i.status === 'open' || i.status === 'paid') r.invoicedCents += i.totalCents;
    if (i.status === 'open') r.outstandingCents += i.totalCents;
  }
  return r;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** The rows a search leaves (name, email or a project's name), latest activity first, then by name. */
export function listRows(rows: { client: Client; rollup: Rollup }[], search: string) {
  const needle = search.trim().toLowerCase();
  const matches = ({ client, rollup }: { client: Client; rollup: Rollup }) =>
    needle === '' ||
    client.name.toLowerCase().includes(needle) ||
    text(client.email).toLowerCase().includes(needle) ||
    rollup.projects.some((p) => p.name.toLowerCase().includes(needle));
  return rows
    .filter(matches)
    .sort((a, b) => (b.rollup.lastActivity ?? 0) - (a.rollup.lastActivity ?? 0) || a.client.name.localeCompare(b.client.name));
}
