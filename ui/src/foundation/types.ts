// The program's JSON records as the interface receives them, each declared
// once and exactly as the program writes it: every field it sends, a field it
// may leave out marked optional, one it may send as null says so. The
// whole-program test checks real replies against these declarations.

export type ThemeWord = 'system' | 'light' | 'dark';
export type ShapeWord = 'rounded' | 'sharper';
export type SizeMode = 'compact' | 'normal' | 'relaxed' | 'veryRelaxed';
export type AccentKey = 'green' | 'blue' | 'purple' | 'orange';
export type CloseBehavior = 'hide' | 'quit';
export type AiSuggest = 'category' | 'categoryProject';
export type NotificationPlacement = 'topLeft' | 'topRight' | 'topCenter' | 'bottomLeft' | 'bottomRight';

export interface DayHours {
  enabled: boolean;
  start: string;
  end: string;
}

export const WEEKDAY_FIELDS = ['monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday', 'sunday'] as const;
export type WeekdayField = (typeof WEEKDAY_FIELDS)[number];

export interface TrackingHours extends Record<WeekdayField, DayHours> {
  enabled: boolean;
  perDay: boolean;
  defaultStart: string;
  defaultEnd: string;
}

export const WEEKDAY_KEYS = ['mon', 'tue', 'wed', 'thu', 'fri', 'sat', 'sun'] as const;
export type WeekdayKey = (typeof WEEKDAY_KEYS)[number];
export type ScheduleDays = Record<WeekdayKey, boolean>;

export interface BreakSchedule {
  id: string;
  label: string;
  at: string;
  minutes: number;
  days: ScheduleDays;
  enabled: boolean;
}

export interface BreakSettings {
  enabled: boolean;
  workMinutes: number;
  breakMinutes: number;
  snoozeMinutes: number;
  message: string;
  pauseStopwatches: boolean;
  chime: boolean;
  schedules: BreakSchedule[];
}

export interface StopwatchReminder {
  enabled: boolean;
  afterMinutes: number;
}

export interface Settings {
  theme: ThemeWord;
  accent: AccentKey;
  shape: ShapeWord;
  sizeMode: SizeMode;
  closeBehavior: CloseBehavior;
  trayEnabled: boolean;
  retentionDays: number;
  aiSuggest: AiSuggest;
  autoAccept: boolean;
  autoAcceptPercent: number;
  aiCustomPrompt: string;
  weeklyTargetHours: number;
  trackingHours: TrackingHours;
  breaks: BreakSettings;
  stopwatchReminder: StopwatchReminder;
  notificationPlacement: NotificationPlacement;
}

export interface StoragePaths {
  configFile: string;
  dataDir: string;
  databaseFile: string;
}

export type LaunchAtLoginState = 'enabled' | 'disabled' | 'requiresApproval' | 'unsupported';

export interface Permission {
  id: string;
  name: string;
  description: string;
  required: boolean;
  granted: boolean;
  settingsUrl: string;
  /** The session's kind as the system names it ("x11", "wayland", …). */
  sessionType: string;
}

export type UpdatePhase =
  { kind: 'idle' } | { kind: 'checking' } | { kind: 'downloading'; downloaded: number; total: number | null } | { kind: 'installing' };

export interface ReleaseNote {
  version: string;
  publishedAt: string | null;
  notes: string;
}

export interface UpdateStatus {
  phase: UpdatePhase;
  currentVersion: string;
  available: { version: string; releases: ReleaseNote[] } | null;
  error: string | null;
  /** False in a build without an update signing key: it never offers an update. */
  setUp: boolean;
}

export type BreakSource = 'interval' | 'scheduled' | 'manual' | 'idle';

/** The break being taken. */
export interface BreakInfo {
  id: string | null;
  source: BreakSource;
  label: string;
  plannedMs: number;
  startedAt: number;
  endedAt: number | null;
  pausedTimers: string[];
  resumedTimers: string[];
  note: string | null;
}

/** The break reminder on offer. */
export interface BreakReminder {
  source: BreakSource;
  scheduleId: string | null;
  label: string;
  plannedMs: number;
  dueAt: number;
  workedMs: number;
  snoozes: number;
  snoozeMinutes: number;
  message: string | null;
  canSnooze: boolean;
}

export interface NextBreak {
  at: number;
  source: BreakSource;
  label: string;
}

/** A stopwatch that has run long enough to remind about. */
export interface StopwatchReminderState {
  id: string;
  label: string;
  startedAt: number;
}

export type BreakPhase = 'idle' | 'due' | 'nudge' | 'onBreak' | 'over';

export interface BreakState {
  phase: BreakPhase;
  reminder: BreakReminder | null;
  current: BreakInfo | null;
  next: NextBreak | null;
  pausedUntil: number | null;
  snoozedUntil: number | null;
  stopwatch: StopwatchReminderState | null;
}

/** A stored break (reply of list_breaks). */
export interface BreakRecord {
  id: string;
  source: BreakSource;
  scheduleId: string | null;
  dueAt: number | null;
  plannedMs: number;
  status: string;
  snoozes: number;
  startedAt: number | null;
  endedAt: number | null;
  segmentId: number | null;
}

export interface Segment {
  /** The segment's row number (mark_segment_reviewed takes it). */
  id: number;
  app: string;
  title: string;
  kind: 'activity' | 'focus' | 'break' | string;
  label: string | null;
  startedAt: number;
  endedAt: number | null;
  reviewed: boolean;
  appId: string | null;
  bundleId: string | null;
  url: string | null;
  domain: string | null;
  entryId: string | null;
}

/** The payload of "activity-tick": today's totals and the segment in front, without the list. */
export interface ActivityTick {
  current: Segment | null;
  trackedMs: number;
  focusMs: number;
  breakMs: number;
  unreviewed: number;
  idleMs: number;
  idleThresholdMs: number;
  captureEnabled: boolean;
  inTrackingHours: boolean;
  trackingActive: boolean;
  /** The desktop source that reads the window in front ("X11", "wlroots", …); null when none can. */
  captureSource: string | null;
  /** Why nothing is recorded ("capture unavailable: …", "not recording: the disk is full"); null while recording works. */
  captureProblem: string | null;
}

/** Reply of activity_snapshot and payload of "activity-changed": the tick's fields with the range's segments. */
export interface ActivitySnapshot extends ActivityTick {
  segments: Segment[];
}

export type EntryStoredStatus = 'pending' | 'approved' | 'processing' | 'building' | 'rejected' | string;

export interface EntryAiState {
  state?: 'queued' | 'running' | 'failed' | 'done' | string;
  categoryConfidence?: number;
  projectConfidence?: number;
}

export interface TimeEntry {
  id: string;
  startedAt: number;
  endedAt: number;
  description: string;
  categoryId: string | null;
  projectId: string | null;
  status: EntryStoredStatus;
  approvedBy: string | null;
  source: string;
  billable: boolean;
  invoiceId: string | null;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
  descriptionOrigin: string;
  ai?: EntryAiState;
  dominantApp?: string;
}

export interface Category {
  id: string;
  name: string;
  color: string;
  description: string | null;
  aiPrompt: string | null;
  billableDefault: boolean;
  countsAsWork: boolean;
  archived: boolean;
  sort: number;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

export interface Project {
  id: string;
  clientId: string | null;
  name: string;
  color: string;
  description: string | null;
  aiHints: string | null;
  status: 'active' | 'completed' | 'archived' | string;
  dueDate: number | null;
  budgetKind: 'none' | 'hours' | 'amount' | string;
  budgetValue: number | null;
  budgetPeriod: 'total' | 'monthly' | string;
  billableDefault: boolean;
  hourlyRate: number | null;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

export interface Client {
  id: string;
  name: string;
  email: string | null;
  address: string | null;
  defaultRate: number | null;
  currency: string | null;
  notes: string | null;
  archivedAt: number | null;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

/** One row of project_stats: a project's time, keyed by its id. */
export interface ProjectStats {
  projectId: string;
  entries: number;
  totalMs: number;
  rangeMs: number;
  monthMs: number;
  billableMs: number;
  billableMonthMs: number;
  unbilledMs: number;
  unbilledEntries: number;
  lastActivity: number | null;
}

/** A project that recent activity suggests (reply of discover_projects). */
export interface ProjectCandidate {
  key: string;
  name: string;
  evidence: string[];
  ms: number;
}

export interface ProjectRule {
  id: string;
  matchKind: string;
  pattern: string;
  origin: string;
}

export interface HintMatch {
  hint: string;
  matchKind: string | null;
  pattern: string | null;
  matchedMs: number;
}

export interface HintPreview {
  hints: HintMatch[];
  totalMs: number;
}

export interface CsvImportResult {
  created: number;
  clientsCreated: number;
  skipped: string[];
}

/** The selection of entry lists and rollups; absent keys select everything. */
export interface EntryFilter {
  startMs?: number;
  endMs?: number;
  categoryId?: string;
  projectId?: string;
  clientId?: string;
  app?: string;
  status?: string;
  billable?: boolean;
  search?: string;
}

/** One row of entry_rollup: a group's time inside one bucket. */
export interface RollupRow {
  key: string | null;
  bucket: number;
  ms: number;
  entries: number;
  approvedMs: number;
  pending: number;
  billableMs: number;
}

/** The suggestion worker's state (reply of ai_status and ai_retrain, payload of "ai-status-changed"). */
export interface AiStatus {
  engine: 'starting' | 'rules' | 'fallback' | 'full' | (string & {});
  llm: string;
  embed: boolean;
  personalModel: boolean;
  sidecar: 'running' | 'stopped' | 'unavailable' | (string & {});
  os?: string;
  queued: number;
  outcomes: number;
  calibrated: boolean;
  retrain: 'idle' | 'queued' | 'running' | (string & {});
  retrainNote?: string;
  lastError?: string;
}

/** One tenth of the confidence range that held calibration samples. */
export interface CalibrationBin {
  lo: number;
  hi: number;
  count: number;
  predicted: number;
  actual: number;
}

/** What auto-approval at one threshold would have done over the window. */
export interface ThresholdPoint {
  percent: number;
  autoApproved: number;
  wrong: number;
}

/** A stored model, calibration curve or classifier, as the metrics list it. */
export interface ModelArtifactSummary {
  id: string;
  trainedAt: number;
  examples: number;
  holdoutAccuracy?: number;
  active: boolean;
}

/** How the suggestions did over a recent window of days. */
export interface AiMetrics {
  days: number;
  entries: number;
  decided: number;
  autoApproved: number;
  reviewed: number;
  accepted: number;
  changed: number;
  rejected: number;
  tiers: { rule: number; personal: number; model: number };
  calibration: {
    bins: CalibrationBin[];
    samples: number;
    expectedError?: number;
    curve?: [number, number][];
    history: ModelArtifactSummary[];
  };
  thresholds: ThresholdPoint[];
  models: {
    category: ModelArtifactSummary[];
    project: ModelArtifactSummary[];
    newLabels: number;
    retrainAfter: number;
  };
  learningSince?: number;
}

export type EnergyImpact = 'low' | 'medium' | 'high';

/** The program's energy use over a window of days; numbers that were not finite arrive as null. */
export interface EnergySummary {
  currentImpact: EnergyImpact | string;
  currentPowerWatts: number | null;
  baselinePowerWatts: number | null;
  peakPowerWatts: number | null;
  impactDescription: string;
  batteryUsedPct: number | null;
  batteryUsedMwh: number | null;
  totalEnergyJoules: number | null;
  totalCpuTimeMs: number;
  aiEnergyPct: number | null;
  onBattery: boolean;
  currentBatteryPct: number | null;
  samplesCount: number;
  windowDays: number;
}

/** A named stopwatch; it runs while startedAt is set. */
export interface Timer {
  id: string;
  label: string;
  accumulatedMs: number;
  startedAt: number | null;
  createdAt: number;
}

/** An application or website the capture has seen (reply of list_apps). */
export interface TrackedApp {
  id: string;
  kind: 'app' | 'site' | string;
  identifier: string;
  displayName: string;
  defaultCategoryId: string | null;
  defaultProjectId: string | null;
  excluded: boolean;
  firstSeen: number;
  lastSeen: number;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

/** The main window's frame as the shell reports it (window_frame). */
export interface WindowFrame {
  /** The page's bar is the window's title bar (no bar from the window manager). */
  pageTitleBar: boolean;
  /** The desktop's button layout, GTK's gtk-decoration-layout ("menu:minimize,maximize,close"). */
  layout: string;
  maximized: boolean;
}
