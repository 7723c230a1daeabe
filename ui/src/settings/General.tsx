import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { launch_at_login, open_external, set_launch_at_login, status_area } from '../foundation/commands';
import { isMac, platform } from '../foundation/platform';
import { useSettings } from '../foundation/settings';
import type { LaunchAtLoginState } from '../foundation/types';
import { Picker } from '../shared/controls/Picker';
import { Switch } from '../shared/controls/basic';
import { ACCENT_OPTIONS, CLOSE_OPTIONS, RETENTION_OPTIONS, SHAPE_OPTIONS, SIZE_OPTIONS, THEME_OPTIONS } from './options';
import { Group, Row, Section } from './rows';
import { useWindowFocus } from './useWindowFocus';
import { Button } from '../shared/controls/Button';

const pickerWidth = 'w-48';

export function AppearanceSection() {
  const { settings, update } = useSettings();
  return (
    <Section id="appearance" title="Appearance" description="Set the reading theme and accent used across Hourlark.">
      <Group title="Theme & accent">
        <Row title="Theme" description={`Dark, light, or follow ${platform.system}`}>
          <div className={pickerWidth}>
            <Picker ariaLabel="Theme" value={settings.theme} options={THEME_OPTIONS} onChange={(theme) => update({ theme })} />
          </div>
        </Row>
        <Row title="Shape" description="Spaced rounded cards, or edge-to-edge sections with dividers">
          <div className={pickerWidth}>
            <Picker ariaLabel="Shape" value={settings.shape} options={SHAPE_OPTIONS} onChange={(shape) => update({ shape })} />
          </div>
        </Row>
        <Row title="Size mode" description="Scale text and icons throughout Hourlark, larger touch targets">
          <div className={pickerWidth}>
            <Picker ariaLabel="Size mode" value={settings.sizeMode} options={SIZE_OPTIONS} onChange={(sizeMode) => update({ sizeMode })} />
          </div>
        </Row>
        <Row title="Accent colour" description="Highlights, active states, and running timers">
          <div className={pickerWidth}>
            <Picker ariaLabel="Accent colour" value={settings.accent} options={ACCENT_OPTIONS} onChange={(accent) => update({ accent })} />
          </div>
        </Row>
      </Group>
    </Section>
  );
}

function launchDescription(state: LaunchAtLoginState | null): string {
  if (state === 'unsupported') return isMac ? 'Needs macOS 13 or later' : 'Not available on this computer';
  if (state === 'requiresApproval') return 'Allow Hourlark under Login Items in System Settings to finish';
  return 'Start Hourlark in the background when you log in';
}

export function GeneralSection({ onError }: { onError: (e: string | null) => void }) {
  const { settings, update } = useSettings();
  const [launch, setLaunch] = useState<LaunchAtLoginState | null>(null);
  const [changing, setChanging] = useState(false);
  // Whether the desktop has a status area at all; unknown where nobody answers.
  const [hostPresent, setHostPresent] = useState<boolean | null>(null);
  const load = useCallback(() => {
    launch_at_login().then(setLaunch, (e) => onError(errorText(e)));
    status_area().then(
      (a) => setHostPresent(a.hostPresent),
      () => setHostPresent(null),
    );
  }, [onError]);
  useEffect(load, [load]);
  useWindowFocus(load);
  const switchLaunch = async (enabled: boolean) => {
    setChanging(true);
    try {
      setLaunch(await set_launch_at_login(enabled));
      onError(null);
    } catch (e) {
      onError(errorText(e));
    } finally {
      setChanging(false);
    }
  };
  return (
    <Section id="general" title="General" description="Control how Hourlark starts and behaves when its window closes.">
      <Group title="App behavior">
        <Row title="Launch at login" description={launchDescription(launch)}>
          {launch === 'requiresApproval' && isMac && (
            <Button
              variant="plain"
              onClick={() =>
                open_external('x-apple.systempreferences:com.apple.LoginItems-Settings.extension').catch((e) => onError(errorText(e)))
              }
            >
              Open Login Items
            </Button>
          )}
          <Switch
            label="Launch at login"
            checked={launch === 'enabled' || launch === 'requiresApproval'}
            disabled={launch === null || launch === 'unsupported' || changing}
            onChange={switchLaunch}
          />
        </Row>
        <Row
          title={platform.statusItemName}
          description={
            settings.trayEnabled && hostPresent === false
              ? `Not shown: this desktop has no ${platform.statusPlace} to show it in, so closing the window minimizes Hourlark instead of hiding it`
              : 'Keep a tray icon with quick controls'
          }
        >
          <Switch label={platform.statusItemName} checked={settings.trayEnabled} onChange={(trayEnabled) => update({ trayEnabled })} />
        </Row>
        <Row
          title="When I close the window"
          description={
            settings.trayEnabled
              ? 'What the close button does while Hourlark keeps tracking'
              : `${platform.statusItemName} is off, so closing always quits`
          }
        >
          <div className={pickerWidth}>
            <Picker
              ariaLabel="When I close the window"
              value={settings.closeBehavior}
              options={CLOSE_OPTIONS}
              onChange={(closeBehavior) => update({ closeBehavior })}
            />
          </div>
        </Row>
      </Group>
    </Section>
  );
}

export function DataSection({ onError }: { onError: (e: string | null) => void }) {
  const { settings, storage, update } = useSettings();
  const path = (label: string, value: string) => (
    <div className="flex gap-3 text-xs">
      <span className="w-24 shrink-0 text-fg-soft">{label}</span>
      <span title={value} className="truncate text-fg">
        {value}
      </span>
    </div>
  );
  return (
    <Section
      id="data"
      title="Data & storage"
      description="Review where Hourlark stores local information and how long automatic activity is retained."
    >
      <Group title="Local data">
        <Row block title="Storage location" description="Where your trackers, activity history, and preferences live">
          {storage ? (
            <div className="space-y-1.5">
              {path('Data folder', storage.dataDir)}
              {path('Database', storage.databaseFile)}
              {path('Preferences', storage.configFile)}
              <Button
                variant="plain"
                className="mt-2"
                onClick={() =>
                  open_external(storage.dataDir).then(
                    () => onError(null),
                    (e) => onError(errorText(e)),
                  )
                }
              >
                Open folder in {platform.fileBrowser}
              </Button>
            </div>
          ) : (
            <p className="text-xs text-fg-soft">Locating…</p>
          )}
        </Row>
        <Row
          title="Keep activity until"
          description="Delete automatic activity history older than this. Manual trackers are never touched."
        >
          <div className={pickerWidth}>
            <Picker
              ariaLabel="Keep activity until"
              value={settings.retentionDays}
              options={RETENTION_OPTIONS}
              onChange={(retentionDays) => update({ retentionDays })}
            />
          </div>
        </Row>
      </Group>
    </Section>
  );
}
