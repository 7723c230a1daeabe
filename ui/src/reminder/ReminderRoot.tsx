import { SettingsProvider } from '../foundation/settings';

/** The reminder panel's root view. */
export function ReminderRoot() {
  return (
    <SettingsProvider>
      <div className="m-2 rounded-xl border border-line bg-panel p-4 text-sm text-fg-soft">Break reminder</div>
    </SettingsProvider>
  );
}
