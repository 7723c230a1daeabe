// Which component shows which route. Each screen's code is its own chunk,
// loaded when the screen is first wanted, so that the page parses only the
// shell before its first paint.
import { lazy, useState, type ComponentType } from 'react';
import type { Route, RouteName } from './routes';

export interface ScreenProps {
  route: Route;
}

type Load = () => Promise<ComponentType<ScreenProps>>;

const LOADERS: Record<RouteName, Load> = {
  calendar: () => import('../calendar/CalendarScreen').then((m) => m.CalendarScreen),
  timesheet: () => import('../timesheet/MyTimesheetScreen').then((m) => m.MyTimesheetScreen),
  timers: () => import('../timers/StopwatchesScreen').then((m) => m.TimersRouteScreen),
  apps: () => import('../apps/AppsScreen').then((m) => m.AppsScreen),
  entries: () => import('../entries/EntryAnalysisScreen').then((m) => m.EntryAnalysisScreen),
  timesheets: () => import('../timesheets/TimesheetsScreen').then((m) => m.TimesheetsScreen),
  projects: () => import('../projects/ProjectsScreen').then((m) => m.ProjectsScreen),
  clients: () => import('../clients/ClientsScreen').then((m) => m.ClientsScreen),
  invoices: () => import('../invoices/InvoicesScreen').then((m) => m.InvoicesScreen),
  settings: () => import('../settings/SettingsScreen').then((m) => m.SettingsScreen),
};

interface Slot {
  /** Starts loading the screen's code once; later calls share the first load. */
  preload: () => Promise<ComponentType<ScreenProps>>;
  /** The component once its code is here, else null. */
  loaded: () => ComponentType<ScreenProps> | null;
  Lazy: ComponentType<ScreenProps>;
}

function slot(load: Load): Slot {
  let component: ComponentType<ScreenProps> | null = null;
  let pending: Promise<ComponentType<ScreenProps>> | null = null;
  const preload = () => {
    // A failed load is not kept: the next visit tries again.
    pending ??= load().then(
      (c) => (component = c),
      (e: unknown) => {
        pending = null;
        throw e;
      },
    );
    return pending;
  };
  return { preload, loaded: () => component, Lazy: lazy(() => preload().then((c) => ({ default: c }))) };
}

const SLOTS = Object.fromEntries(Object.entries(LOADERS).map(([name, load]) => [name, slot(load)])) as Record<RouteName, Slot>;

/**
 * A screen shown through its slot. A screen whose code is already here draws
 * at once (no suspense, so no empty frame); else it suspends until its chunk
 * arrives. The choice is made once per mount, so a screen never remounts when
 * its code arrives.
 */
function screenFor(name: RouteName): ComponentType<ScreenProps> {
  const { loaded, Lazy } = SLOTS[name];
  function Screen(props: ScreenProps) {
    const [Shown] = useState(() => loaded() ?? Lazy);
    return <Shown {...props} />;
  }
  Screen.displayName = `Screen(${name})`;
  return Screen;
}

export const SCREENS = Object.fromEntries((Object.keys(LOADERS) as RouteName[]).map((name) => [name, screenFor(name)])) as Record<
  RouteName,
  ComponentType<ScreenProps>
>;

/** Starts loading one screen's code ahead of its first visit. */
export function preloadScreen(name: RouteName): Promise<unknown> {
  return SLOTS[name].preload().catch(() => undefined);
}

/** Loads every screen's code, one after another, so that later visits draw at once. */
export async function preloadAllScreens(): Promise<void> {
  for (const name of Object.keys(SLOTS) as RouteName[]) await preloadScreen(name);
}
