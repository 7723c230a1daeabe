import { SettingsProvider } from '../foundation/settings';

/** The pulse panel's root view. */
export function PulseRoot() {
  return (
    <SettingsProvider>
      <div className="m-2 rounded-xl border border-line bg-panel p-4 text-sm text-fg-soft">Pulse</div>
    </SettingsProvider>
  );
}
