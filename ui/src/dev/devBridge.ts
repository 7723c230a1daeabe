// A stand-in for the program's bridge, for the dev server and page-only
// screenshots. Never part of the production bundle.
import type { HourlarkBridge } from '../foundation/bridge';
import { DEFAULT_SETTINGS } from '../foundation/defaults';
import type { Settings } from '../foundation/types';

export function installDevBridge(): void {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  let settings: Settings = structuredClone(DEFAULT_SETTINGS);
  let nextId = 1;
  const emit = (event: string, payload: unknown) => listeners.get(event)?.forEach((h) => h(payload));
  // ?label=pulse picks the window, ?theme=light the stored theme, ?event=open-break-settings
  // delivers that program event once the page listens.
  const params = new URLSearchParams(location.search);
  const label = (params.get('label') ?? 'main') as HourlarkBridge['label'];
  const theme = params.get('theme');
  if (theme === 'light' || theme === 'dark' || theme === 'system') settings.theme = theme;
  const event = params.get('event');
  if (event) setTimeout(() => emit(event, null), 500);

  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    get_settings: () => settings,
    update_settings: (args) => {
      settings = structuredClone(args.settings as Settings);
      settings.breaks.schedules = settings.breaks.schedules.map((s) => ({ ...s, id: s.id || `schedule-${nextId++}` }));
      setTimeout(() => emit('settings-changed', settings));
      return settings;
    },
    storage_paths: () => ({
      configFile: '/home/you/.config/hourlark/settings.json',
      dataDir: '/home/you/Library/Application Support/com.tamblewick.hourlark',
      databaseFile: '/home/you/Library/Application Support/com.tamblewick.hourlark/activity.db',
    }),
    launch_at_login: () => 'disabled',
    set_launch_at_login: (args) => (args.enabled ? 'enabled' : 'disabled'),
    check_permissions: () => [
      {
        id: 'accessibility',
        name: 'Accessibility',
        description: 'Allows Hourlark to read window titles to accurately track and categorize active applications.',
        required: true,
        granted: true,
        settingsUrl: '',
      },
    ],
    update_status: () => ({ phase: { kind: 'idle' }, currentVersion: '0.9.12', available: null, error: null }),
    check_for_updates: () => ({ phase: { kind: 'idle' }, currentVersion: '0.9.12', available: null, error: null }),
    break_state: () => ({ phase: 'idle', reminder: null, current: null, next: null, pausedUntil: null, snoozedUntil: null, stopwatch: null }),
    activity_snapshot: () => ({ current: { app: 'Terminal' }, captureEnabled: true, trackingActive: true }),
    list_time_entries: () => [],
    undo: () => null,
  };

  window.__hourlark = {
    label,
    async invoke(cmd, args) {
      const answer = answers[cmd];
      if (!answer) throw `${cmd} is not available yet`;
      return answer((args ?? {}) as Record<string, unknown>);
    },
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)!.delete(handler);
    },
  };
}
