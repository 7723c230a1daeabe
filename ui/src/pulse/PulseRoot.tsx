import { SettingsProvider } from '../foundation/settings';
import { PulsePanelView } from './PulsePanelView';

/** The pulse panel's root view. */
export function PulseRoot() {
  return (
    <SettingsProvider>
      <PulsePanelView />
    </SettingsProvider>
  );
}
