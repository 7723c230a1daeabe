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

const oneOf = <T extends string>(values: T[], v: unknown, fallback: T): T => (values.includes(v as T) ? (v as T) : fallback);

export function readTimesheetRoute(route: Route, today: Date = new Date()): TimesheetRoute {
  return {
    scale: oneOf<Period>(['day', 'week', 'month'], route.scale, 'day'),
    tab: oneOf<Tab>(['review', 'processing', 'approved', 'all'], route.tab, 'review'),
    groupBy: oneOf<GroupBy>(['project', 'category', 'app', 'none'], route.groupBy, 'project'),
    date: dayKey(typeof route.date === 'string' ? parseDayKey(route.date) : today),
  };
}

export const timesheetRoute = (r: TimesheetRoute): Route => ({ name: 'timesheet', ...r });
