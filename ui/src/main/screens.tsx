// Which component shows which route.
import type { ComponentType } from 'react';
import { AppsScreen } from '../apps/AppsScreen';
import { EntryAnalysisScreen } from '../entries/EntryAnalysisScreen';
import { ProjectsScreen } from '../projects/ProjectsScreen';
import { SettingsScreen } from '../settings/SettingsScreen';
import { MyTimesheetScreen } from '../timesheet/MyTimesheetScreen';
import { TimersRouteScreen } from '../timers/StopwatchesScreen';
import { CalendarScreen } from '../calendar/CalendarScreen';
import { ClientsScreen } from '../clients/ClientsScreen';
import { InvoicesScreen } from '../invoices/InvoicesScreen';
import { TimesheetsScreen } from '../timesheets/TimesheetsScreen';
import type { Route, RouteName } from './routes';

export interface ScreenProps {
  route: Route;
}

export const SCREENS: Record<RouteName, ComponentType<ScreenProps>> = {
  calendar: CalendarScreen,
  timesheet: MyTimesheetScreen,
  timers: TimersRouteScreen,
  apps: AppsScreen,
  entries: EntryAnalysisScreen,
  timesheets: TimesheetsScreen,
  projects: ProjectsScreen,
  clients: ClientsScreen,
  invoices: InvoicesScreen,
  settings: SettingsScreen,
};
