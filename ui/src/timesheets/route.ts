// The Timesheets route's fields, read with their defaults. Routes hold only
// plain values, so the filter lists travel as one JSON text.
import type { Route } from '../main/routes';
import { dayKey } from '../shared/dates';
import { normalFilters, type RowKind, type SheetFilters } from './sheet';

export interface SheetRoute {
  scale: 'day' | 'week';
  rows: RowKind;
  filters: SheetFilters | undefined;
  date: string;
}

function parseFilters(text: unknown): SheetFilters | undefined {
  if (typeof text !== 'string') return undefined;
  try {
    const raw = JSON.parse(text) as Record<string, unknown>;
    const list = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : undefined);
    return normalFilters({ clientIds: list(raw?.clientIds), projectIds: list(raw?.projectIds), categoryIds: list(raw?.categoryIds) });
  } catch {
    return undefined;
  }
}

export function readSheetRoute(route: Route, today: Date = new Date()): SheetRoute {
  return {
    scale: route.scale === 'day' ? 'day' : 'week',
    rows: route.rows === 'category' ? 'category' : 'project',
    filters: parseFilters(route.filters),
    date: typeof route.date === 'string' ? route.date : dayKey(today),
  };
}

export function sheetRoute(r: SheetRoute): Route {
  const filters = normalFilters(r.filters);
  const route: Route = { name: 'timesheets', scale: r.scale, rows: r.rows, date: r.date };
  if (filters) route.filters = JSON.stringify(filters);
  return route;
}
