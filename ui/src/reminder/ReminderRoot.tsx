import { SettingsProvider } from '../foundation/settings';
import { ReminderPanelView } from './ReminderPanelView';

/** The reminder panel's root view. */
export function ReminderRoot() {
  return (
    <SettingsProvider>
      <ReminderPanelView />
    </SettingsProvider>
  );
}
