// Which component shows which route. A screen's own area replaces its
// placeholder here with one line: `name: YourScreen`.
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

function placeholder(title: string): ComponentType<ScreenProps> {
  function Placeholder() {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-2 text-center">
        <h1 className="text-lg font-semibold text-fg-strong">{title}</h1>
        <p className="text-sm text-fg-soft">This screen is not available yet.</p>
      </div>
    );
  }
  Placeholder.displayName = `${title}Placeholder`;
  return Placeholder;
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
