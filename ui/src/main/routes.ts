// Routes of the main window and its in-window history.
import { bucketOf, dayKey } from '../shared/dates';

export const ROUTE_NAMES = [
  'calendar',
  'timesheet',
  'timers',
  'apps',
  'entries',
  'timesheets',
  'projects',
  'clients',
  'invoices',
  'settings',
] as const;

export type RouteName = (typeof ROUTE_NAMES)[number];

/**
 * A route: a screen's name and the fields that screen keeps in it. calendar:
 * scale, date ("YYYY-MM-DD"), entryId, review; settings: section, reveal.
 */
export interface Route {
  name: RouteName;
  [field: string]: string | number | boolean | undefined;
}

export interface History {
  routes: Route[];
  cursor: number;
  /** The last calendar route shown, where "Calendar" in the sidebar returns to. */
  lastCalendar: Route;
}

export function defaultCalendar(now: number = Date.now()): Route {
  return { name: 'calendar', scale: 'day', date: dayKey(bucketOf(now)) };
}

export function initialHistory(now: number = Date.now(), start: Route | null = null): History {
  return { routes: [start ?? { name: 'calendar' }], cursor: 0, lastCalendar: defaultCalendar(now) };
}

/** The route as the page's address fragment keeps it, so that a page reloaded in place comes back to it. */
export function routeFragment(route: Route): string {
  return '#' + encodeURIComponent(JSON.stringify(route));
}

/** The route a fragment holds; null for none or for anything that is not a route of ours. */
export function routeFromFragment(fragment: string): Route | null {
  if (!fragment.startsWith('#') || fragment.length < 2) return null;
  let value: unknown;
  try {
    value = JSON.parse(decodeURIComponent(fragment.slice(1)));
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const route = value as Record<string, unknown>;
  if (!(ROUTE_NAMES as readonly unknown[]).includes(route.name)) return null;
  const plain = (v: unknown) => ['string', 'number', 'boolean'].includes(typeof v);
  if (!Object.values(route).every(plain)) return null;
  return route as Route;
}

export function routesEqual(a: Route, b: Route): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const k of keys) if (a[k] !== b[k]) return false;
  return true;
}

const isBareCalendar = (r: Route) => r.name === 'calendar' && Object.keys(r).length === 1;

function remember(h: History, route: Route): Route {
  return route.name === 'calendar' && !isBareCalendar(route) ? { ...defaultCalendar(), ...h.lastCalendar, ...route } : h.lastCalendar;
}

export const currentRoute = (h: History) => h.routes[h.cursor];

export function navigate(h: History, requested: Route): History {
  const route = isBareCalendar(requested) ? h.lastCalendar : requested;
  if (routesEqual(route, currentRoute(h))) return h;
  const routes = [...h.routes.slice(0, h.cursor + 1), route];
  return { routes, cursor: routes.length - 1, lastCalendar: remember(h, route) };
}

export function replace(h: History, route: Route): History {
  const routes = h.routes.map((r, i) => (i === h.cursor ? route : r));
  return { ...h, routes, lastCalendar: remember(h, route) };
}

export function step(h: History, by: -1 | 1): History {
  const cursor = Math.min(h.routes.length - 1, Math.max(0, h.cursor + by));
  if (cursor === h.cursor) return h;
  return { ...h, cursor, lastCalendar: remember(h, h.routes[cursor]) };
}
