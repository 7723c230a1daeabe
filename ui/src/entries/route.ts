// The analysis screen's route fields with their defaults, and the entry
// filter they ask the program for. Filters travel as flat route fields, so a
// saved view is simply a route.
import type { EntryFilter } from '../foundation/types';
import type { Route } from '../main/routes';
import { dayKey, parseDayKey, type Period } from '../shared/dates';
import { analysisSpan, type AnalysisRange } from './span';

export type AnalysisView = 'table' | 'charts' | 'log';
export type AnalysisGroup = 'category' | 'project' | 'client' | 'app' | 'status';

/** The filters the route keeps: an entry filter without its span. */
export type AnalysisFilters = Omit<EntryFilter, 'startMs' | 'endMs'>;

export interface AnalysisRoute {
  range: AnalysisRange;
  date: string;
  view: AnalysisView;
  groupBy: AnalysisGroup;
  /** Absent: the range's default (months for a year, else days). */
  stackBy?: Period;
  filters: AnalysisFilters;
}

/** The query the program filters by: the filters plus the span. */
export interface EntryQuery extends AnalysisFilters {
  startMs: number;
  endMs: number;
}

const RANGES: AnalysisRange[] = ['day', 'week', 'month', '30d', 'year'];
const VIEWS: AnalysisView[] = ['table', 'charts', 'log'];
const GROUPS: AnalysisGroup[] = ['category', 'project', 'client', 'app', 'status'];
const STACKS: Period[] = ['day', 'week', 'month'];
const TEXT_FILTERS = ['categoryId', 'projectId', 'clientId', 'app', 'status', 'search'] as const;

const oneOf = <T extends string>(values: T[], v: unknown, fallback: T): T => (values.includes(v as T) ? (v as T) : fallback);

export function readAnalysisRoute(route: Route, today: Date = new Date()): AnalysisRoute {
  const filters: AnalysisFilters = {};
  for (const key of TEXT_FILTERS) {
    const v = route[key];
    if (typeof v === 'string' && v !== '') filters[key] = v;
  }
  if (typeof route.billable === 'boolean') filters.billable = route.billable;
  return {
    range: oneOf(RANGES, route.range, 'week'),
    date: typeof route.date === 'string' ? dayKey(parseDayKey(route.date)) : dayKey(today),
    view: oneOf(VIEWS, route.view, 'table'),
    groupBy: oneOf(GROUPS, route.groupBy, 'category'),
    stackBy: STACKS.includes(route.stackBy as Period) ? (route.stackBy as Period) : undefined,
    filters,
  };
}

/** The route of these fields; absent and empty filters are left out. */
export function analysisRoute(r: AnalysisRoute): Route {
  const route: Route = { name: 'entries', range: r.range, date: r.date, view: r.view, groupBy: r.groupBy };
  if (r.stackBy) route.stackBy = r.stackBy;
  for (const [key, value] of Object.entries(r.filters)) {
    if (value !== undefined && value !== '') route[key] = value;
  }
  return route;
}

export const stackOf = (r: AnalysisRoute): Period => r.stackBy ?? (r.range === 'year' ? 'month' : 'day');

export const hasFilters = (f: AnalysisFilters) => Object.values(f).some((v) => v !== undefined && v !== '');

export function entryQuery(r: AnalysisRoute): EntryQuery {
  const span = analysisSpan(r.range, parseDayKey(r.date));
  return { ...r.filters, startMs: span.start.getTime(), endMs: span.end.getTime() };
}
