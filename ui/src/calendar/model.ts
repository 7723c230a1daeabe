// Pure rules of the calendar screen: its route, the entries it shows, the
// review run's walk through them, the month grid and the period summary.
import type { Category, RollupRow, TimeEntry } from '../foundation/types';
import type { Route } from '../main/routes';
import type { Slice } from '../shared/charts/model';
import { addDays, bucketOf, bucketRange, bucketStarts, dayKey, parseDayKey, startOfWeek, type Period, type Range } from '../shared/dates';
import { effectiveEnd, entryDuration, isReviewable } from '../shared/entries';

export interface CalendarRoute {
  scale: Period;
  date: string;
  entryId?: string;
  review: boolean;
}

export function readCalendarRoute(route: Route, now: number = Date.now()): CalendarRoute {
  const scale = route.scale === 'week' || route.scale === 'month' ? route.scale : 'day';
  const date = typeof route.date === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(route.date) ? route.date : dayKey(bucketOf(now));
  return {
    scale,
    date,
    entryId: typeof route.entryId === 'string' ? route.entryId : undefined,
    review: route.review === true,
  };
}

export function calendarRange(r: CalendarRoute): Range {
  return bucketRange(r.scale, parseDayKey(r.date));
}

/** Loaded entries that reach into the range at `now`. */
export function shownEntries(entries: TimeEntry[], range: Range, now: number): TimeEntry[] {
  const start = range.start.getTime();
  const end = range.end.getTime();
  return entries.filter((e) => effectiveEnd(e, now) > start && e.startedAt < end);
}

export function toReview(shown: TimeEntry[], scale: Period): TimeEntry[] {
  return scale === 'month' ? [] : shown.filter(isReviewable);
}

/** J (+1) and K (-1): the next or previous entry, wrapping; from nothing J takes the first, K the last. */
export function stepSelection(list: TimeEntry[], selectedId: string | null, by: 1 | -1): string | null {
  if (list.length === 0) return null;
  const at = selectedId === null ? -1 : list.findIndex((e) => e.id === selectedId);
  if (at === -1) return (by === 1 ? list[0] : list[list.length - 1]).id;
  return list[(at + by + list.length) % list.length].id;
}

/** After acting on an entry in a run: the first reviewable one starting later, else any other, else none. */
export function nextToReview(reviewable: TimeEntry[], acted: TimeEntry): string | null {
  const others = reviewable.filter((e) => e.id !== acted.id);
  return (others.find((e) => e.startedAt > acted.startedAt) ?? others[0])?.id ?? null;
}

/** The month grid: Monday 05:00 of the first week through Monday 05:00 after the last. */
export function monthGrid(range: Range): { start: Date; end: Date; weeks: number; days: Date[] } {
  const first = startOfWeek(range.start);
  const lastDay = addDays(range.end, -1);
  const after = addDays(startOfWeek(lastDay), 7);
  const starts = bucketStarts(first, addDays(after, -1));
  return { start: starts[0], end: bucketStarts(after, after)[0], weeks: starts.length / 7, days: starts };
}

export type { RollupRow };

export interface CategoryLook {
  categoryById: Map<string, Category>;
  colourOf: (c: Category) => string;
}

const GHOST = 'var(--fg-ghost)';

/**
 * Category slices in category order: by sort value, then in the catalog's
 * order (the categories' list comes sorted by sort value and name); time
 * without a category, or of a category no longer listed, last.
 */
export function categorySlices(perCategory: Map<string | null, number>, look: CategoryLook): Slice[] {
  const slices = [...perCategory].filter(([, ms]) => ms > 0);
  const position = new Map([...look.categoryById.keys()].map((id, i) => [id, i]));
  const rank = (key: string | null): [number, number] => {
    const c = key ? look.categoryById.get(key) : undefined;
    return c ? [typeof c.sort === 'number' ? c.sort : 0, position.get(c.id) ?? 0] : [Infinity, 0];
  };
  slices.sort((a, b) => {
    const [sa, pa] = rank(a[0]);
    const [sb, pb] = rank(b[0]);
    return sa !== sb ? sa - sb : pa - pb;
  });
  return slices.map(([key, ms]) => {
    const c = key ? look.categoryById.get(key) : undefined;
    return { key: key ?? 'none', label: c?.name ?? 'Uncategorized', colour: c ? look.colourOf(c) : GHOST, ms };
  });
}

export interface MonthCell {
  day: Date;
  ms: number;
  pending: number;
  slices: Slice[];
}

export function monthCells(rows: RollupRow[], days: Date[], look: CategoryLook): MonthCell[] {
  return days.map((day, bucket) => {
    const mine = rows.filter((r) => r.bucket === bucket);
    const per = new Map<string | null, number>();
    for (const r of mine) per.set(r.key, (per.get(r.key) ?? 0) + r.ms);
    return {
      day,
      ms: mine.reduce((s, r) => s + r.ms, 0),
      pending: mine.reduce((s, r) => s + r.pending, 0),
      slices: categorySlices(per, look),
    };
  });
}

export interface PeriodSummary {
  workMs: number;
  reviewedMs: number;
  count: number;
  toReview: number;
  slices: Slice[];
}

const countsAsWork = (key: string | null, categories: Map<string, Category>) => {
  const c = key ? categories.get(key) : undefined;
  return c?.countsAsWork !== false;
};

/** Day and week: from the shown entries at `now`. */
export function entriesSummary(shown: TimeEntry[], reviewable: number, look: CategoryLook, now: number): PeriodSummary {
  const per = new Map<string | null, number>();
  let workMs = 0;
  let reviewedMs = 0;
  for (const e of shown) {
    const ms = entryDuration(e, now);
    per.set(e.categoryId, (per.get(e.categoryId) ?? 0) + ms);
    if (countsAsWork(e.categoryId, look.categoryById)) workMs += ms;
    if (e.status === 'approved') reviewedMs += ms;
  }
  return { workMs, reviewedMs, count: shown.length, toReview: reviewable, slices: categorySlices(per, look) };
}

/** Month: from the rollup rows of the month's own days within the grid. */
export function rollupSummary(rows: RollupRow[], firstBucket: number, days: number, look: CategoryLook): PeriodSummary {
  const per = new Map<string | null, number>();
  const s = { workMs: 0, reviewedMs: 0, count: 0, toReview: 0 };
  for (const r of rows) {
    if (r.bucket < firstBucket || r.bucket >= firstBucket + days) continue;
    per.set(r.key, (per.get(r.key) ?? 0) + r.ms);
    if (countsAsWork(r.key, look.categoryById)) s.workMs += r.ms;
    s.reviewedMs += r.approvedMs;
    s.count += r.entries;
    s.toReview += r.pending;
  }
  return { ...s, slices: categorySlices(per, look) };
}

/** Remembered scroll positions by key; adding past the limit drops the oldest. */
export class ScrollMemory<T> {
  private readonly items = new Map<string, T>();
  constructor(private readonly limit = 100) {}
  get(key: string): T | undefined {
    return this.items.get(key);
  }
  set(key: string, value: T): void {
    this.items.delete(key);
    this.items.set(key, value);
    while (this.items.size > this.limit) this.items.delete(this.items.keys().next().value as string);
  }
}
