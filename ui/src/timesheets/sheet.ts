// The timesheet grid: entries tallied into rows (projects or categories) and
// day columns, each entry's time cut at the local midnights it crosses.
import type { Project, TimeEntry } from '../foundation/types';
import { isReviewable } from '../shared/entries';

const HOUR = 3_600_000;
export type RowKind = 'project' | 'category';

/** Filter lists of ids; "none" stands for entries without a value. */
export interface SheetFilters {
  clientIds?: string[];
  projectIds?: string[];
  categoryIds?: string[];
}

/** Hours for a cell or total: empty for nothing, "<0.1" for a sliver, else one decimal without a trailing ".0". */
export function hoursFigure(ms: number): string {
  if (ms <= 0) return '';
  const hours = ms / HOUR;
  if (hours < 0.05) return '<0.1';
  return String(Math.round(hours * 10) / 10);
}

export function overlap(entry: Pick<TimeEntry, 'startedAt' | 'endedAt'>, from: number, to: number): number {
  return Math.max(0, Math.min(entry.endedAt, to) - Math.max(entry.startedAt, from));
}

/** Drops empty lists; no lists at all is no filter. */
export function normalFilters(filters: SheetFilters | undefined): SheetFilters | undefined {
  if (!filters) return undefined;
  const out: SheetFilters = {};
  for (const key of ['clientIds', 'projectIds', 'categoryIds'] as const) {
    const list = filters[key];
    if (list && list.length) out[key] = list;
  }
  return Object.keys(out).length ? out : undefined;
}

export function filterCount(filters: SheetFilters | undefined): number {
  return (filters?.clientIds?.length ?? 0) + (filters?.projectIds?.length ?? 0) + (filters?.categoryIds?.length ?? 0);
}

export function clientOf(entry: TimeEntry, projects: Map<string, Project>): string {
  const project = entry.projectId ? projects.get(entry.projectId) : undefined;
  return project?.clientId || 'none';
}

export function filterEntries(entries: TimeEntry[], filters: SheetFilters | undefined, projects: Map<string, Project>) {
  const f = normalFilters(filters);
  if (!f) return entries;
  const passes = (list: string[] | undefined, value: string) => !list || list.includes(value);
  return entries.filter(
    (e) =>
      passes(f.projectIds, e.projectId ?? 'none') &&
      passes(f.categoryIds, e.categoryId ?? 'none') &&
      passes(f.clientIds, clientOf(e, projects)),
  );
}

export interface DayTally {
  ms: number;
  reviewMs: number;
  reviewCount: number;
}

export interface TallyNode {
  key: string;
  days: DayTally[];
  ms: number;
  reviewMs: number;
  reviewIds: Set<string>;
  entries: TimeEntry[];
  children: TallyNode[];
}

function node(key: string, columns: number): TallyNode {
  const days = Array.from({ length: columns }, () => ({ ms: 0, reviewMs: 0, reviewCount: 0 }));
  return { key, days, ms: 0, reviewMs: 0, reviewIds: new Set(), entries: [], children: [] };
}

function child(parent: TallyNode, key: string, columns: number): TallyNode {
  let found = parent.children.find((c) => c.key === key);
  if (!found) {
    found = node(key, columns);
    parent.children.push(found);
  }
  return found;
}

function add(n: TallyNode, entry: TimeEntry, review: boolean, perDay: number[]) {
  n.entries.push(entry);
  if (review) n.reviewIds.add(entry.id);
  perDay.forEach((ms, i) => {
    if (ms <= 0) return;
    n.days[i].ms += ms;
    n.ms += ms;
    if (review) {
      n.days[i].reviewMs += ms;
      n.reviewMs += ms;
      n.days[i].reviewCount += 1;
    }
  });
}

/** "none" last; then most time first; then by key. */
export function compareNodes(a: TallyNode, b: TallyNode): number {
  if ((a.key === 'none') !== (b.key === 'none')) return a.key === 'none' ? 1 : -1;
  if (a.ms !== b.ms) return b.ms - a.ms;
  return a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
}

function tidy(n: TallyNode) {
  n.entries.sort((a, b) => a.startedAt - b.startedAt);
  n.children.sort(compareNodes);
  n.children.forEach(tidy);
}

export interface SheetOptions {
  rows: RowKind;
  /** Client groups are shown by day, or when a filter narrows the sheet. */
  grouped: boolean;
  projects: Map<string, Project>;
}

/**
 * The sheet over the day edges (local midnights, one more than columns):
 * its children are the client groups ("all" when not grouped), theirs the
 * rows, theirs the child rows of the other dimension.
 */
export function buildSheet(entries: TimeEntry[], edges: number[], options: SheetOptions): TallyNode {
  const columns = edges.length - 1;
  const sheet = node('sheet', columns);
  const first = edges[0];
  const last = edges[columns];
  for (const e of entries) {
    if (e.endedAt <= e.startedAt || e.endedAt <= first || e.startedAt >= last) continue;
    const projectKey = e.projectId ?? 'none';
    const categoryKey = e.categoryId ?? 'none';
    const [rowKey, childKey] = options.rows === 'project' ? [projectKey, categoryKey] : [categoryKey, projectKey];
    const groupKey = options.rows === 'project' && options.grouped ? clientOf(e, options.projects) : 'all';
    const perDay = edges.slice(0, columns).map((from, i) => overlap(e, from, edges[i + 1]));
    const review = isReviewable(e);
    const group = child(sheet, groupKey, columns);
    const row = child(group, rowKey, columns);
    for (const n of [sheet, group, row, child(row, childKey, columns)]) add(n, e, review, perDay);
  }
  tidy(sheet);
  return sheet;
}

export interface DaySummary {
  pending: { ms: number; entries: number };
  approved: { ms: number; entries: number };
  total: { ms: number; entries: number };
}

export function daySummary(entries: TimeEntry[], from: number, to: number): DaySummary {
  const s: DaySummary = { pending: { ms: 0, entries: 0 }, approved: { ms: 0, entries: 0 }, total: { ms: 0, entries: 0 } };
  for (const e of entries) {
    const ms = overlap(e, from, to);
    if (ms <= 0) continue;
    const tallies = [s.total];
    if (e.status === 'approved') tallies.push(s.approved);
    else if (isReviewable(e)) tallies.push(s.pending);
    for (const t of tallies) {
      t.ms += ms;
      t.entries += 1;
    }
  }
  return s;
}

/** Lit segments of the review progress bar: at most 40, in proportion to the approved share. */
export function progressSegments(approved: number, pending: number): { lit: number; total: number } {
  const all = approved + pending;
  const total = Math.min(all, 40);
  return { lit: all ? Math.round((approved / all) * total) : 0, total };
}
