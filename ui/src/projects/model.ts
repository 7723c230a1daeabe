// The projects screen's rules apart from its drawing: ranges, budget use,
// which rows the table shows, the texts of suggestions and imports, and the
// values the editor sends.
import type { Client, CsvImportResult, Project, ProjectCandidate, ProjectStats } from '../foundation/types';
import { NAME_PALETTE } from '../shared/colours';
import { addDays, dayKey, parseDayKey, startOfDay, startOfMonth, startOfWeek } from '../shared/dates';
import { countText, durationText, amountText } from '../shared/format';

const HOUR = 3_600_000;

export const SUGGESTION_DAYS = 14;
export const PREVIEW_DAYS = 30;
export const PREVIEW_DELAY_MS = 300;
export const BUDGET_WARN = 0.8;
export const CHART_WEEKS = 12;
export const RECENT_ENTRIES = 15;
export const MATCHED_APPS = 6;

export type ProjectTab = 'active' | 'completed' | 'archived';
export type ProjectRange = 'week' | 'month' | '30d' | 'all';

export const TABS: { label: string; value: ProjectTab }[] = [
  { label: 'Active', value: 'active' },
  { label: 'Completed', value: 'completed' },
  { label: 'Archived', value: 'archived' },
];

export const RANGES: { label: string; value: ProjectRange }[] = [
  { label: 'This week', value: 'week' },
  { label: 'This month', value: 'month' },
  { label: 'Last 30 days', value: '30d' },
  { label: 'All time', value: 'all' },
];

export function tabOf(value: unknown): ProjectTab {
  return TABS.some((t) => t.value === value) ? (value as ProjectTab) : 'active';
}

export function rangeOf(value: unknown): ProjectRange {
  return RANGES.some((r) => r.value === value) ? (value as ProjectRange) : 'month';
}

/** The same local clock time n days earlier. */
export function daysBefore(now: number, days: number): number {
  return addDays(new Date(now), -days).getTime();
}

/** The instants project_stats takes for a range: its bounds and the start of this month. */
export function statsBounds(range: ProjectRange, now: number) {
  const today = startOfDay(new Date(now));
  const starts: Record<ProjectRange, number> = {
    week: startOfWeek(today).getTime(),
    month: startOfMonth(today).getTime(),
    '30d': addDays(today, -29).getTime(),
    all: 0,
  };
  return {
    rangeStart: starts[range],
    rangeEnd: addDays(today, 1).getTime(),
    monthStart: startOfMonth(today).getTime(),
  };
}

/** A project's own rate, else its client's; a rate of 0 is a rate. */
export function effectiveRate(project: Project, client?: Client): number | null {
  if (project.hourlyRate !== null && project.hourlyRate !== undefined) return project.hourlyRate;
  if (client?.defaultRate !== null && client?.defaultRate !== undefined) return client.defaultRate;
  return null;
}

export function currencyOf(client?: Client): string {
  return client?.currency ? client.currency : 'USD';
}

export interface BudgetUsage {
  label: string;
  ratio: number | null;
}

/** How much of its budget a project has used; null when it has no budget. */
export function budgetUsage(project: Project, stats?: ProjectStats, client?: Client): BudgetUsage | null {
  const value = project.budgetValue ?? 0;
  if (project.budgetKind !== 'hours' && project.budgetKind !== 'amount') return null;
  if (!value) return null;
  const monthly = project.budgetPeriod === 'monthly';
  const time = (monthly ? stats?.monthMs : stats?.totalMs) ?? 0;
  const billable = (monthly ? stats?.billableMonthMs : stats?.billableMs) ?? 0;
  const suffix = monthly ? ' /mo' : '';
  if (project.budgetKind === 'hours') {
    const hours = time / HOUR;
    return { label: `${hours.toFixed(1)} / ${value}h${suffix}`, ratio: hours / value };
  }
  const rate = effectiveRate(project, client);
  if (rate === null) return { label: `${(time / HOUR).toFixed(1)}h · no rate`, ratio: null };
  const currency = currencyOf(client);
  const amount = (billable / HOUR) * rate;
  return { label: `${amountText(amount, currency)} / ${amountText(value, currency)}${suffix}`, ratio: amount / value };
}

/** The budget cell's text in the table. */
export function budgetCellText(usage: BudgetUsage | null): string {
  if (!usage) return 'no budget';
  return usage.ratio !== null && usage.ratio > 1 ? `${usage.label} · over` : usage.label;
}

/** The "Budget used" card's value: the whole percentage, or "–" without a ratio. */
export function budgetPercentText(usage: BudgetUsage | null): string {
  return usage?.ratio === null || usage?.ratio === undefined ? '–' : `${Math.round(usage.ratio * 100)}%`;
}

export const isWarning = (usage: BudgetUsage | null) => (usage?.ratio ?? 0) >= BUDGET_WARN;

export interface TableFilter {
  tab: ProjectTab;
  /** "" for every client, "none" for projects without one, else a client id. */
  client: string;
  search: string;
}

/** The table's projects: of the tab, the client and the search; newest activity first, else name order. */
export function tableRows(
  projects: Project[],
  stats: Map<string, ProjectStats>,
  clients: Map<string, Client>,
  filter: TableFilter,
): Project[] {
  const needle = filter.search.trim().toLowerCase();
  const rows = projects.filter((p) => {
    if (p.status !== filter.tab) return false;
    if (filter.client === 'none' && p.clientId) return false;
    if (filter.client && filter.client !== 'none' && p.clientId !== filter.client) return false;
    if (!needle) return true;
    const clientName = p.clientId ? (clients.get(p.clientId)?.name ?? '') : '';
    return p.name.toLowerCase().includes(needle) || clientName.toLowerCase().includes(needle);
  });
  const last = (p: Project) => stats.get(p.id)?.lastActivity ?? 0;
  // Array.prototype.sort is stable, so ties keep the catalog's name order.
  return rows.sort((a, b) => last(b) - last(a));
}

export function tabCounts(projects: Project[]): Record<ProjectTab, number> {
  const counts: Record<ProjectTab, number> = { active: 0, completed: 0, archived: 0 };
  for (const p of projects) if (p.status === 'active' || p.status === 'completed' || p.status === 'archived') counts[p.status]++;
  return counts;
}

export function isOverdue(project: Project, now: number): boolean {
  return project.status === 'active' && project.dueDate !== null && project.dueDate !== undefined && project.dueDate < now;
}

export function suggestionText(s: ProjectCandidate): string {
  return `✦ Suggested "${s.name}" · ${durationText(s.ms)} in the last ${SUGGESTION_DAYS} days · matched ${s.evidence.join(', ')}`;
}

export function importNotice(result: CsvImportResult): string {
  let text = `Imported ${countText(result.created, 'project')}`;
  if (result.clientsCreated > 0) text += ` and ${countText(result.clientsCreated, 'new client', 'new clients')}`;
  text += '.';
  if (result.skipped.length > 0) text += ` ${result.skipped.join('. ')}.`;
  return text;
}

export const MATCH_KIND_LABELS: Record<string, string> = {
  app: 'App',
  domain: 'Domain',
  title_contains: 'Title has',
  title_regex: 'Title matches',
  url_prefix: 'URL',
  path_prefix: 'Folder',
};

export const ORIGIN_LABELS: Record<string, string> = {
  hint: 'AI hint',
  suggested: 'Learned',
  manual: 'Rule',
  app: 'Apps page',
};

export const HINT_KIND_LABELS: Record<string, string> = {
  path_prefix: 'folder',
  url_prefix: 'URL',
  domain: 'domain',
  title_contains: 'keyword',
};

/** Thirteen Mondays: the bounds of the twelve weeks that end with this one. */
export function weekBoundaries(now: number): number[] {
  const monday = startOfWeek(new Date(now));
  return Array.from({ length: CHART_WEEKS + 1 }, (_, i) => addDays(monday, 7 * (i - CHART_WEEKS + 1)).getTime());
}

// The editor

export interface EditorFields {
  name: string;
  color: string;
  /** "" for no client. */
  clientId: string;
  newClient: string | null;
  description: string;
  aiHints: string;
  billableDefault: boolean;
  hourlyRate: string;
  budgetKind: string;
  budgetValue: string;
  budgetPeriod: string;
  noDueDate: boolean;
  dueDate: string;
}

export interface EditorPreset {
  name?: string;
  aiHints?: string;
}

/** The first palette colour no project uses, else the palette's first. */
export function freeColour(projects: Project[]): string {
  const used = new Set(projects.map((p) => (p.color ?? '').toLowerCase()));
  return NAME_PALETTE.find((c) => !used.has(c.toLowerCase())) ?? NAME_PALETTE[0];
}

export function initialFields(project: Project | null, preset: EditorPreset, all: Project[]): EditorFields {
  const due = project?.dueDate;
  return {
    name: project?.name ?? preset.name ?? '',
    color: project?.color ?? freeColour(all),
    clientId: project?.clientId ?? '',
    newClient: null,
    description: project?.description ?? '',
    aiHints: project?.aiHints ?? preset.aiHints ?? '',
    billableDefault: project?.billableDefault ?? false,
    hourlyRate: project?.hourlyRate === null || project?.hourlyRate === undefined ? '' : String(project.hourlyRate),
    budgetKind: project?.budgetKind ?? 'none',
    budgetValue: project?.budgetValue ? String(project.budgetValue) : '',
    budgetPeriod: project?.budgetPeriod ?? 'total',
    noDueDate: project !== null && (due === null || due === undefined),
    dueDate: due === null || due === undefined ? '' : dayKey(new Date(due)),
  };
}

const numberOf = (text: string) => (text.trim() === '' ? NaN : Number(text));

export function canSubmit(f: EditorFields, saving: boolean): boolean {
  if (saving || !f.name.trim()) return false;
  if (f.budgetKind !== 'none' && !(numberOf(f.budgetValue) > 0)) return false;
  return f.newClient === null || f.newClient.trim() !== '';
}

/** Every value of a project as the editor saves it; null clears. */
export function projectValues(f: EditorFields, clientId: string | null): Record<string, unknown> {
  const text = (s: string) => (s.trim() ? s.trim() : null);
  return {
    name: f.name.trim(),
    color: f.color,
    clientId,
    description: text(f.description),
    aiHints: text(f.aiHints),
    billableDefault: f.billableDefault,
    hourlyRate: f.hourlyRate.trim() === '' ? null : Number(f.hourlyRate),
    budgetKind: f.budgetKind,
    budgetValue: f.budgetKind === 'none' ? null : numberOf(f.budgetValue),
    budgetPeriod: f.budgetPeriod,
    dueDate: f.noDueDate || !f.dueDate ? null : parseDayKey(f.dueDate).getTime(),
  };
}

const OMITTED_WHEN_NULL = ['clientId', 'description', 'aiHints', 'hourlyRate', 'budgetValue', 'dueDate'];

/** A new project leaves out the optional keys it has no value for. */
export function newProjectPayload(values: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(values).filter(([k, v]) => !(v === null && OMITTED_WHEN_NULL.includes(k))));
}

/** Rows drawn beyond each edge of the view, so that a quick scroll never shows a gap. */
export const TABLE_OVERSCAN_ROWS = 10;

/** What is drawn before the table's place in its scroller is measured: the first screenful. */
export const UNMEASURED_VIEW = { from: 0, to: 1000 };

/** The rows of a table to draw, [first, end), and the heights left out above and below. */
export interface DrawnRows {
  first: number;
  end: number;
  above: number;
  below: number;
}

/**
 * Which of `count` rows of one height to draw for the part of the table's
 * body in view (pixels from the body's top), with some rows beyond each edge.
 */
export function drawnRows(count: number, view: { from: number; to: number }, rowPx: number): DrawnRows {
  const first = Math.max(0, Math.min(count, Math.floor(view.from / rowPx) - TABLE_OVERSCAN_ROWS));
  const end = Math.max(first, Math.min(count, Math.ceil(view.to / rowPx) + TABLE_OVERSCAN_ROWS));
  return { first, end, above: first * rowPx, below: (count - end) * rowPx };
}
