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
  // ?break=due|scheduled|nudge|tile|welcome|stopwatch shows that reminder card.
  const now = Date.now();
  const reminder = {
    source: 'interval',
    scheduleId: null,
    label: 'Break',
    plannedMs: 300_000,
    dueAt: now,
    workedMs: 3_000_000,
    snoozes: 0,
    snoozeMinutes: 5,
    message: 'Stand up and stretch.',
    canSnooze: true,
  };
  const running = {
    id: 'b1',
    source: 'interval',
    label: 'Break',
    plannedMs: 300_000,
    startedAt: now - 90_000,
    endedAt: null,
    pausedTimers: ['Write'],
    resumedTimers: [],
    note: null,
  };
  const breakStates: Record<string, object> = {
    due: { phase: 'due', reminder },
    scheduled: { phase: 'due', reminder: { ...reminder, source: 'scheduled', label: 'Lunch', plannedMs: 1_800_000, message: null } },
    nudge: { phase: 'nudge', reminder },
    tile: { phase: 'onBreak', current: running },
    welcome: { phase: 'over', current: { ...running, id: null, endedAt: now - 5_000, resumedTimers: ['Write'] } },
    stopwatch: { phase: 'idle', stopwatch: { id: 't1', label: 'Write', startedAt: now - 7_200_000 } },
  };
  const idleBreak = {
    phase: 'idle',
    reminder: null,
    current: null,
    next: { at: now + 1_500_000, source: 'interval', label: 'Break' },
    pausedUntil: null,
    snoozedUntil: null,
    stopwatch: null,
  };
  const breakState = { ...idleBreak, ...(breakStates[params.get('break') ?? ''] ?? {}) };
  const projects = [
    {
      id: 'p1',
      name: 'Atlas',
      clientId: 'k1',
      color: '#56c2b1',
      description: 'Website relaunch',
      aiHints: 'atlas',
      status: 'active',
      dueDate: now - 86_400_000,
      budgetKind: 'hours',
      budgetValue: 40,
      budgetPeriod: 'total',
      billableDefault: true,
      hourlyRate: null,
    },
    {
      id: 'p2',
      name: 'Hourlark',
      clientId: null,
      color: '#75a4e5',
      description: null,
      aiHints: null,
      status: 'active',
      dueDate: null,
      budgetKind: 'amount',
      budgetValue: 2000,
      budgetPeriod: 'monthly',
      billableDefault: false,
      hourlyRate: null,
    },
    {
      id: 'p3',
      name: 'Internal',
      clientId: null,
      color: '#9b87df',
      description: null,
      aiHints: null,
      status: 'active',
      dueDate: null,
      budgetKind: 'none',
      budgetValue: null,
      budgetPeriod: 'total',
      billableDefault: false,
      hourlyRate: null,
    },
  ];
  const day = new Date(now);
  day.setHours(9, 0, 0, 0);
  const entry = (id: string, h: number, minutes: number, categoryId: string, status: string) => ({
    id,
    startedAt: day.getTime() + h * 3_600_000,
    endedAt: day.getTime() + h * 3_600_000 + minutes * 60_000,
    description: 'Work',
    categoryId,
    projectId: null,
    status,
    approvedBy: null,
    source: 'auto',
    billable: false,
    invoiceId: null,
    createdAt: 0,
    updatedAt: 0,
    deletedAt: null,
    descriptionOrigin: 'auto',
  });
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
      dataDir: '/home/you/.local/share/hourlark',
      databaseFile: '/home/you/.local/share/hourlark/activity.db',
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
    break_state: () => breakState,
    activity_snapshot: () => ({ current: { app: 'Terminal', title: '~/Code/hourlark' }, captureEnabled: true, trackingActive: true }),
    list_time_entries: () => [
      entry('e1', 0, 95, 'c1', 'approved'),
      entry('e2', 2, 40, 'c2', 'pending'),
      entry('e3', 3, 25, 'c1', 'pending'),
    ],
    list_categories: () => [
      { id: 'c1', name: 'Development', color: '#75a4e5', countsAsWork: true },
      { id: 'c2', name: 'Meetings', color: '#df84b5', countsAsWork: true },
    ],
    list_projects: () => projects,
    list_clients: () => [{ id: 'k1', name: 'Acme', defaultRate: 120, currency: 'USD', archivedAt: null }],
    project_stats: () =>
      projects.map((p, i) => ({
        projectId: p.id,
        entries: 12 * (i + 1),
        totalMs: (36 + i * 7) * 3_600_000,
        rangeMs: (4 + i) * 3_600_000,
        monthMs: (4 + i) * 3_600_000,
        billableMs: 20 * 3_600_000,
        billableMonthMs: 3_600_000,
        unbilledMs: 5 * 3_600_000,
        unbilledEntries: 3,
        lastActivity: now - i * 7_200_000,
      })),
    discover_projects: () => [{ key: 'beacon', name: 'beacon', ms: 5_400_000, evidence: ['~/Code/beacon', 'beacon'] }],
    preview_project_hints: () => ({
      hints: [{ hint: 'atlas', matchKind: 'title_contains', pattern: 'atlas', matchedMs: 7_200_000 }],
      totalMs: 7_200_000,
    }),
    entry_rollup: (args) =>
      args.groupBy === 'category'
        ? [
            { key: 'c1', bucket: 0, ms: 20 * 3_600_000 },
            { key: 'c2', bucket: 0, ms: 6 * 3_600_000 },
          ]
        : args.groupBy === 'app'
          ? [
              { key: 'Code', bucket: 0, ms: 15 * 3_600_000 },
              { key: 'Firefox', bucket: 0, ms: 8 * 3_600_000 },
            ]
          : Array.from({ length: 12 }, (_, i) => ({ key: null, bucket: i, ms: ((i * 5) % 9) * 3_600_000 })),
    query_time_entries: () => [entry('e1', 0, 95, 'c1', 'approved'), entry('e2', 2, 40, 'c2', 'pending')],
    project_rules: () => [
      { id: 'r1', matchKind: 'title_contains', pattern: 'atlas', origin: 'hint' },
      { id: 'app:a1', matchKind: 'app', pattern: 'Code', origin: 'app' },
    ],
    list_timers: () => [
      { id: 't1', label: 'Write', accumulatedMs: 3_600_000, startedAt: now - 60_000, createdAt: 0 },
      { id: 't2', label: 'Review', accumulatedMs: 600_000, startedAt: null, createdAt: 1 },
    ],
    resize_pulse_panel: () => null,
    resize_reminder_panel: () => null,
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
