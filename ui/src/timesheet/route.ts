// My Timesheet's route fields, read with their defaults.
import type { Route } from '../main/routes';
import { dayKey, parseDayKey, type Period } from '../shared/dates';
import type { GroupBy, Tab } from './model';

export interface TimesheetRoute {
  scale: Period;
  tab: Tab;
  groupBy: GroupBy;
  date: string;
}

const oneOf = <T extends string>(values: T[], v: unknown, fallback: T): T =>
  values.includes(v as T) ? (v as T) : fallback;

/**
 * The period last shown, for this page's lifetime: the sidebar opens the
 * screen with a bare route, which comes back to the day, week or month the
 * user left rather than to today.
 */
let lastPeriod: Pick<TimesheetRoute, 'scale' | 'date'> | null = null;

export const rememberPeriod = (scale: Period, date: string) => {
  lastPeriod = { scale, date };
};
export const forgetPeriod = () => {
  lastPeriod = null;
};

/** The route's fields with their defaults; a route naming no period takes the remembered one. */
export function readTimesheetRoute(route: Route, today: Date = new Date()): TimesheetRoute {
  const period = route.scale === undefined && route.date === undefined && lastPeriod ? lastPeriod : route;
  return {
    scale: oneOf<Period>(['day', 'week', 'month'], period.scale, 'day'),
    tab: oneOf<Tab>(['review', 'processing', 'approved', 'all'], route.tab, 'review'),
    groupBy: oneOf<GroupBy>(['project', 'category', 'app', 'none'], route.groupBy, 'project'),
    date: dayKey(typeof period.date === 'string' ? parseDayKey(period.date) : today),
  };
}

export const timesheetRoute = (r: TimesheetRoute): Route => ({ name: 'timesheet', ...r });
