// My Timesheet's list logic: which entries a tab shows and how they group.
import type { Category, Project, TimeEntry } from '../foundation/types';
import { colourOf } from '../timesheets/labels';
import { entryStatus, isInProgress, isReviewable, totalDuration, workDuration } from '../shared/entries';

export type Tab = 'review' | 'processing' | 'approved' | 'all';
export type GroupBy = 'project' | 'category' | 'app' | 'none';

export function inTab(entry: TimeEntry, tab: Tab): boolean {
  if (tab === 'review') return isReviewable(entry);
  if (tab === 'processing') return isInProgress(entry);
  if (tab === 'approved') return entry.status === 'approved';
  return true;
}

/** Empty text: no filter; "none": entries without a value; else that id. */
const matches = (filter: string, value: string | null) => !filter || (filter === 'none' ? !value : value === filter);

export function filterList(entries: TimeEntry[], tab: Tab, categoryFilter: string, projectFilter: string): TimeEntry[] {
  return entries.filter((e) => inTab(e, tab) && matches(categoryFilter, e.categoryId) && matches(projectFilter, e.projectId));
}

export interface EntryGroup {
  key: string;
  label: string;
  colour: string;
  trailing: boolean;
  entries: TimeEntry[];
  total: number;
}

/**
 * Groups in the order of their first entries, then the largest total first,
 * the trailing group (no project, "Needs you", no app) last.
 */
export function groupEntries(
  entries: TimeEntry[],
  groupBy: GroupBy,
  catalog: { projectById: Map<string, Project>; categoryById: Map<string, Category> },
  now: number,
): EntryGroup[] {
  const groups = new Map<string, EntryGroup>();
  const put = (key: string, label: string, colour: string, trailing: boolean, e: TimeEntry) => {
    let g = groups.get(key);
    if (!g) groups.set(key, (g = { key, label, colour, trailing, entries: [], total: 0 }));
    g.entries.push(e);
  };
  for (const e of entries) {
    if (groupBy === 'none') {
      put('all', 'All entries', 'var(--fg-soft)', false, e);
    } else if (groupBy === 'project') {
      const p = e.projectId ? catalog.projectById.get(e.projectId) : undefined;
      if (p) put(p.id, p.name, colourOf(p), false, e);
      else put('none', 'No project', 'var(--fg-ghost)', true, e);
    } else if (groupBy === 'category') {
      const c = e.categoryId ? catalog.categoryById.get(e.categoryId) : undefined;
      if (c && entryStatus(e) !== 'needsYou') put(c.id, c.name, colourOf(c), false, e);
      else put('none', 'Needs you', 'var(--fg-ghost)', true, e);
    } else if (e.dominantApp) {
      put(`app:${e.dominantApp}`, e.dominantApp, 'var(--fg-soft)', false, e);
    } else {
      put('none', 'No app activity', 'var(--fg-ghost)', true, e);
    }
  }
  const list = [...groups.values()];
  for (const g of list) g.total = totalDuration(g.entries, now);
  // Array.prototype.sort is stable, so equal totals keep their first-seen order.
  return list.sort((a, b) => Number(a.trailing) - Number(b.trailing) || b.total - a.total);
}

/** Answered entries replace theirs in the list, keeping the suggestion state and app they had. */
export function mergeAnswered(list: TimeEntry[], answered: TimeEntry[]): TimeEntry[] {
  const byId = new Map(answered.map((e) => [e.id, e]));
  return list.map((e) => {
    const fresh = byId.get(e.id);
    return fresh ? { ...fresh, ai: e.ai, dominantApp: e.dominantApp } : e;
  });
}

/** The entries an approval sends: those with a category that are not in progress. */
export const approvable = (entries: TimeEntry[]) => entries.filter((e) => !!e.categoryId && !isInProgress(e));

/** Why the bulk edits are disabled for a selection with approved entries, or null. */
export function bulkLockedText(selected: TimeEntry[]): string | null {
  const approved = selected.filter((e) => e.status === 'approved');
  if (approved.length === 0) return null;
  const who = approved.length === 1 ? '1 selected entry is' : `${approved.length} selected entries are`;
  const how = approved.some((e) => !e.invoiceId) ? 'Unapprove to change them.' : 'Invoiced entries cannot be changed.';
  return `${who} approved and locked. ${how}`;
}

export interface Summary {
  reviewMs: number;
  reviewCount: number;
  approvedMs: number;
  approvedCount: number;
  autoCount: number;
  totalMs: number;
  workMs: number;
  targetMs: number;
  inProgress: number;
}

export function summarize(shown: TimeEntry[], categories: Map<string, Category>, targetMs: number, now: number): Summary {
  const review = shown.filter(isReviewable);
  const approved = shown.filter((e) => e.status === 'approved');
  return {
    reviewMs: totalDuration(review, now),
    reviewCount: review.length,
    approvedMs: totalDuration(approved, now),
    approvedCount: approved.length,
    autoCount: approved.filter((e) => e.approvedBy === 'auto' || e.approvedBy === 'rule').length,
    totalMs: totalDuration(shown, now),
    workMs: workDuration(shown, categories, now),
    targetMs,
    inProgress: shown.filter(isInProgress).length,
  };
}

/** The rows of one group to draw, [first, end), and the heights of the rows left out above and below. */
export interface GroupSlice {
  first: number;
  end: number;
  above: number;
  below: number;
}

export const TABLE_OVERSCAN_PX = 400;

/** What is drawn before the view is measured: the first screenful. */
export const UNMEASURED_BAND = { from: 0, to: 1000 };

/**
 * Which rows of each group to draw for a band of the table in view, in pixels
 * from the table's top (the header row included in `top`): rows of a uniform
 * height under a group header of its own height, overscan above and below.
 */
export function groupSlices(
  groups: { rows: number; header: boolean }[],
  band: { from: number; to: number },
  heights: { top: number; header: number; row: number },
): GroupSlice[] {
  let y = heights.top;
  return groups.map((g) => {
    if (g.header) y += heights.header;
    const start = y;
    y += g.rows * heights.row;
    const from = band.from - TABLE_OVERSCAN_PX;
    const to = band.to + TABLE_OVERSCAN_PX;
    const first = Math.min(g.rows, Math.max(0, Math.floor((from - start) / heights.row)));
    const end = Math.max(first, Math.min(g.rows, Math.ceil((to - start) / heights.row)));
    return { first, end, above: first * heights.row, below: (g.rows - end) * heights.row };
  });
}
