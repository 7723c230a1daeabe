// One typed wrapper per program command, named after it, sending exactly the
// command's argument keys. Replies the screens do not read field by field yet
// stay `unknown`; the screen that reads one types it here.
import { invoke } from './bridge';
import type {
  ActivitySnapshot,
  AiMetrics,
  AiStatus,
  BreakRecord,
  BreakState,
  Category,
  Client,
  CsvImportResult,
  EnergySummary,
  EntryFilter,
  HintPreview,
  JsonValue,
  LaunchAtLoginState,
  Permission,
  Project,
  ProjectCandidate,
  ProjectRule,
  ProjectStats,
  RollupRow,
  Settings,
  StoragePaths,
  TimeEntry,
  Timer,
  TrackedApp,
  UpdateStatus,
  WindowFrame,
} from './types';

type Id = string;
const call = <T = JsonValue>(cmd: string, args?: Record<string, unknown>) => invoke<T>(cmd, args);

async function bytes(cmd: string, args?: Record<string, unknown>): Promise<Uint8Array> {
  const reply = await invoke<ArrayBuffer | Uint8Array | null>(cmd, args);
  if (reply instanceof Uint8Array) return reply;
  if (reply instanceof ArrayBuffer) return new Uint8Array(reply);
  return new Uint8Array();
}

// settings and system
export const get_settings = () => call<Settings>('get_settings');
export const update_settings = (settings: Settings) => call<Settings>('update_settings', { settings });
export const storage_paths = () => call<StoragePaths>('storage_paths');
export const launch_at_login = () => call<LaunchAtLoginState>('launch_at_login');
export const set_launch_at_login = (enabled: boolean) =>
  call<LaunchAtLoginState>('set_launch_at_login', { enabled });
export const install_gnome_extension = () => call('install_gnome_extension') as Promise<{ path: string; enableCommand: string }>;
export const check_permissions = () => call<Permission[]>('check_permissions');
export const update_status = () => call<UpdateStatus>('update_status');
export const check_for_updates = () => call<UpdateStatus>('check_for_updates');
export const install_update = () => call<null>('install_update');

// windows and panels
export const resize_pulse_panel = (height: number) => call<null>('resize_pulse_panel', { height });
export const hide_pulse_panel = () => call<null>('hide_pulse_panel');
export const open_main_window = (review: boolean, timerId: Id | null) =>
  call<null>('open_main_window', { review, timerId });
export const resize_reminder_panel = (width: number, height: number) =>
  call<null>('resize_reminder_panel', { width, height });
export const open_break_settings = () => call<null>('open_break_settings');
// the main window's own frame, answered by the shell
export const window_frame = () => call<WindowFrame>('window_frame');
export const start_window_drag = () => call<null>('start_window_drag');
export const toggle_maximize = () => call<null>('toggle_maximize');
export const minimize_window = () => call<null>('minimize_window');
export const close_window = () => call<null>('close_window');
export const status_area = () => call<{ hostPresent: boolean }>('status_area');
export const page_restored = () => call<boolean>('page_restored');

// history: the label of what was undone or redone, or null when nothing was
export const undo = (redo: boolean) => call<string | null>('undo', { redo });

// breaks
export const break_state = () => call<BreakState>('break_state');
export const dismiss_stopwatch_reminder = (id: Id, startedAt: number) =>
  call('dismiss_stopwatch_reminder', { id, startedAt });
export const start_break = () => call<BreakState>('start_break');
export const end_break = () => call<BreakState>('end_break');
export const snooze_break = (minutes: number) => call<BreakState>('snooze_break', { minutes });
export const skip_break = () => call<BreakState>('skip_break');
export const expand_break_reminder = () => call('expand_break_reminder');
export const extend_break = () => call<BreakState>('extend_break');
export const pause_break_reminders = (until: number | null) => call<BreakState>('pause_break_reminders', { until });
export const list_breaks = (sinceMs: number, untilMs: number) =>
  call<BreakRecord[]>('list_breaks', { sinceMs, untilMs });
export const preview_break_chime = () => call<null>('preview_break_chime');

// activity and apps
/** The activity of [sinceMs, endMs); without an end, up to now. */
export const activity_snapshot = (sinceMs: number, endMs?: number) =>
  call<ActivitySnapshot>('activity_snapshot', endMs === undefined ? { sinceMs } : { sinceMs, endMs });
export const set_capture_enabled = (enabled: boolean) => call('set_capture_enabled', { enabled });
export const list_apps = () => call<TrackedApp[]>('list_apps');
export const update_app = (
  id: Id,
  defaultCategoryId: Id | null,
  defaultProjectId: Id | null,
  excluded: boolean,
) => call<TrackedApp>('update_app', { id, defaultCategoryId, defaultProjectId, excluded });

// stopwatches
export const list_timers = () => call<Timer[]>('list_timers');
export const create_timer = (label: string) => call<Timer[]>('create_timer', { label });
export const start_timer = (id: Id) => call<Timer[]>('start_timer', { id });
export const pause_timer = (id: Id) => call<Timer[]>('pause_timer', { id });
export const reset_timer = (id: Id) => call<Timer[]>('reset_timer', { id });
export const rename_timer = (id: Id, label: string) => call<Timer[]>('rename_timer', { id, label });
export const delete_timer = (id: Id) => call<Timer[]>('delete_timer', { id });

// catalog
export const list_categories = () => call<Category[]>('list_categories');
export const delete_category = (id: Id) => call('delete_category', { id });
export const list_projects = () => call<Project[]>('list_projects');
export const create_project = (project: Record<string, unknown>) => call<Project>('create_project', { project });
export const update_project = (id: Id, patch: Record<string, unknown>) =>
  call<Project>('update_project', { id, patch });
export const delete_project = (id: Id) => call('delete_project', { id });
export const project_stats = (rangeStart: number, rangeEnd: number, monthStart: number) =>
  call<ProjectStats[]>('project_stats', { rangeStart, rangeEnd, monthStart });
export const project_rules = (projectId: Id) => call<ProjectRule[]>('project_rules', { projectId });
export const preview_project_hints = (hints: string, sinceMs: number) =>
  call<HintPreview>('preview_project_hints', { hints, sinceMs });
export const discover_projects = (sinceMs: number) => call<ProjectCandidate[]>('discover_projects', { sinceMs });
export const dismiss_project_suggestion = (key: string) => call<null>('dismiss_project_suggestion', { key });
export const import_projects_csv = (text: string) => call<CsvImportResult>('import_projects_csv', { text });
export const list_clients = () => call<Client[]>('list_clients');
export const create_client = (client: Record<string, unknown>) => call<Client>('create_client', { client });
export const update_client = (id: Id, patch: Record<string, unknown>) => call<Client>('update_client', { id, patch });
export const delete_client = (id: Id) => call('delete_client', { id });

// invoices
export const list_invoices = () => call('list_invoices');
export const get_invoice = (id: Id) => call('get_invoice', { id });
export const list_billable_entries = (clientId: Id, startMs: number, endMs: number, invoiceId?: Id | null) =>
  call('list_billable_entries', { clientId, startMs, endMs, invoiceId: invoiceId ?? null });
export const quote_invoice = (draft: unknown) => call('quote_invoice', { draft });
export const render_invoice_preview = (draft: unknown) => bytes('render_invoice_preview', { draft });
export const get_invoice_pdf = (id: Id) => bytes('get_invoice_pdf', { id });
export const redraw_invoice_pdf = (id: Id) => call('redraw_invoice_pdf', { id });
export const save_invoice_draft = (draft: unknown) => call('save_invoice_draft', { draft });
export const finalize_invoice = (id: Id) => call('finalize_invoice', { id });
export const set_invoice_paid = (id: Id, paid: boolean) => call('set_invoice_paid', { id, paid });
export const void_invoice = (id: Id) => call('void_invoice', { id });
export const delete_draft_invoice = (id: Id) => call('delete_draft_invoice', { id });
export const delete_void_invoice = (id: Id) => call('delete_void_invoice', { id });
export const export_invoice_pdf = (id?: Id | null, draft?: unknown) =>
  call('export_invoice_pdf', { id: id ?? null, draft: draft ?? null });
export const get_invoice_profile = () => call('get_invoice_profile');
export const update_invoice_profile = (profile: unknown) => call('update_invoice_profile', { profile });
export const get_invoice_logo = () => bytes('get_invoice_logo');
export const set_invoice_logo = (image: Uint8Array) => invoke<JsonValue>('set_invoice_logo', image);
export const clear_invoice_logo = () => call('clear_invoice_logo');

// time entries
export const list_time_entries = (startMs: number, endMs: number) =>
  call<TimeEntry[]>('list_time_entries', { startMs, endMs });
export const get_entry_detail = (id: Id) => call('get_entry_detail', { id });
export const update_time_entry = (id: Id, patch: Record<string, unknown>) =>
  call<TimeEntry>('update_time_entry', { id, patch });
export const approve_time_entries = (ids: Id[]) => call<TimeEntry[]>('approve_time_entries', { ids });
export const unapprove_time_entries = (ids: Id[]) => call<TimeEntry[]>('unapprove_time_entries', { ids });
export const update_time_entries = (ids: Id[], patch: Record<string, unknown>) =>
  call<TimeEntry[]>('update_time_entries', { ids, patch });
export const query_time_entries = (filter: EntryFilter, limit: number) =>
  call<TimeEntry[]>('query_time_entries', { filter, limit });
export const entry_rollup = (filter: EntryFilter, boundaries: number[], groupBy: string) =>
  call<RollupRow[]>('entry_rollup', { filter, boundaries, groupBy });
export const export_time_entries = (filter: unknown, format: string) => call('export_time_entries', { filter, format });
export const reject_time_entry = (id: Id) => call<TimeEntry>('reject_time_entry', { id });
export const split_time_entry = (id: Id, atMs: number) => call('split_time_entry', { id, atMs });
export const merge_time_entries = (primaryId: Id, secondaryId: Id) =>
  call('merge_time_entries', { primaryId, secondaryId });
export const delete_time_entry = (id: Id) => call('delete_time_entry', { id });
export const delete_time_entries = (ids: Id[]) => call('delete_time_entries', { ids });
export const create_time_entry = (entry: Record<string, unknown>) => call<TimeEntry>('create_time_entry', { entry });
export const rebuild_time_entries = (startMs: number, endMs: number) =>
  call('rebuild_time_entries', { startMs, endMs });

// suggestions and energy
export const ai_status = () => call<AiStatus>('ai_status');
export const retry_classification = (id: Id) => call('retry_classification', { id });
export const resolve_rule_suggestion = (suggestion: unknown, accept: boolean) =>
  call('resolve_rule_suggestion', { suggestion, accept });
export const ai_metrics = (days: number) => call<AiMetrics>('ai_metrics', { days });
export const ai_retrain = () => call('ai_retrain');
export const ai_reset_learned = (days: number) => call<AiMetrics>('ai_reset_learned', { days });
export const get_energy_summary = (days: number) => call<EnergySummary>('get_energy_summary', { days });
export const reset_energy_history = () => call<EnergySummary>('reset_energy_history');

// The desktop's own handler for an address or a folder (never a shell).
export const open_external = (target: string) => call<null>('open_external', { target });
