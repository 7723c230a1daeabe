// One typed wrapper per program command, named after it, sending exactly the
// command's argument keys and answering exactly the command's reply: the
// replies are declared once, in CommandReplies, and every wrapper takes its
// type from there (the whole-program test reads the same map).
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
import type { BillableEntry, DraftInput, Invoice, InvoiceProfile, InvoiceSummary } from '../invoices/types';
import type { EntryDetail, RuleSuggestion } from '../review/types';

/** The file that export_time_entries wrote and how many entries it holds. */
export interface ExportedFile {
  path: string;
  count: number;
}

/** Where install_gnome_extension put our extension and the one step left to the user. */
export interface InstalledExtension {
  path: string;
  enableCommand: string;
}

/** Raw bytes: the page receives them as an ArrayBuffer. */
type Bytes = Uint8Array;

/** Every command's reply, by the command's name. */
export interface CommandReplies {
  get_settings: Settings;
  update_settings: Settings;
  storage_paths: StoragePaths;
  launch_at_login: LaunchAtLoginState;
  set_launch_at_login: LaunchAtLoginState;
  install_gnome_extension: InstalledExtension;
  check_permissions: Permission[];
  update_status: UpdateStatus;
  check_for_updates: UpdateStatus;
  install_update: null;
  resize_pulse_panel: null;
  hide_pulse_panel: null;
  open_main_window: null;
  resize_reminder_panel: null;
  open_break_settings: null;
  window_frame: WindowFrame;
  start_window_drag: null;
  toggle_maximize: null;
  minimize_window: null;
  close_window: null;
  status_area: { hostPresent: boolean };
  page_restored: boolean;
  /** The label of what was undone or redone, or null when nothing was. */
  undo: string | null;
  break_state: BreakState;
  dismiss_stopwatch_reminder: BreakState;
  start_break: BreakState;
  end_break: BreakState;
  snooze_break: BreakState;
  skip_break: BreakState;
  expand_break_reminder: BreakState;
  extend_break: BreakState;
  pause_break_reminders: BreakState;
  list_breaks: BreakRecord[];
  preview_break_chime: null;
  activity_snapshot: ActivitySnapshot;
  set_capture_enabled: null;
  list_apps: TrackedApp[];
  update_app: TrackedApp;
  list_timers: Timer[];
  create_timer: Timer[];
  start_timer: Timer[];
  pause_timer: Timer[];
  reset_timer: Timer[];
  rename_timer: Timer[];
  delete_timer: Timer[];
  list_categories: Category[];
  delete_category: null;
  list_projects: Project[];
  create_project: Project;
  update_project: Project;
  delete_project: null;
  project_stats: ProjectStats[];
  project_rules: ProjectRule[];
  preview_project_hints: HintPreview;
  discover_projects: ProjectCandidate[];
  dismiss_project_suggestion: null;
  import_projects_csv: CsvImportResult;
  list_clients: Client[];
  create_client: Client;
  update_client: Client;
  delete_client: null;
  list_invoices: InvoiceSummary[];
  get_invoice: Invoice;
  list_billable_entries: BillableEntry[];
  quote_invoice: Invoice;
  render_invoice_preview: Bytes;
  get_invoice_pdf: Bytes;
  redraw_invoice_pdf: Invoice;
  save_invoice_draft: Invoice;
  finalize_invoice: Invoice;
  set_invoice_paid: null;
  void_invoice: null;
  delete_draft_invoice: null;
  delete_void_invoice: null;
  /** The saved file's path, or null when the user chose no file. */
  export_invoice_pdf: string | null;
  get_invoice_profile: InvoiceProfile;
  update_invoice_profile: InvoiceProfile;
  /** The logo as PNG; empty when there is none. */
  get_invoice_logo: Bytes;
  set_invoice_logo: null;
  clear_invoice_logo: null;
  list_time_entries: TimeEntry[];
  get_entry_detail: EntryDetail;
  update_time_entry: TimeEntry;
  approve_time_entries: TimeEntry[];
  unapprove_time_entries: TimeEntry[];
  update_time_entries: TimeEntry[];
  query_time_entries: TimeEntry[];
  entry_rollup: RollupRow[];
  export_time_entries: ExportedFile;
  reject_time_entry: null;
  /** The two entries the split made, earlier first. */
  split_time_entry: TimeEntry[];
  merge_time_entries: TimeEntry;
  delete_time_entry: null;
  delete_time_entries: null;
  create_time_entry: TimeEntry;
  rebuild_time_entries: TimeEntry[];
  ai_status: AiStatus;
  retry_classification: null;
  resolve_rule_suggestion: null;
  ai_metrics: AiMetrics;
  ai_retrain: AiStatus;
  ai_reset_learned: AiMetrics;
  get_energy_summary: EnergySummary;
  reset_energy_history: EnergySummary;
  open_external: null;
}

export type CommandName = keyof CommandReplies;

type Id = string;
const call = <K extends CommandName>(cmd: K, args?: Record<string, unknown>) => invoke<CommandReplies[K]>(cmd, args);

async function bytes(
  cmd: 'render_invoice_preview' | 'get_invoice_pdf' | 'get_invoice_logo',
  args?: Record<string, unknown>,
): Promise<Bytes> {
  const reply = await invoke<ArrayBuffer | Uint8Array | null>(cmd, args);
  if (reply instanceof Uint8Array) return reply;
  if (reply instanceof ArrayBuffer) return new Uint8Array(reply);
  return new Uint8Array();
}

// settings and system
export const get_settings = () => call('get_settings');
export const update_settings = (settings: Settings) => call('update_settings', { settings });
export const storage_paths = () => call('storage_paths');
export const launch_at_login = () => call('launch_at_login');
export const set_launch_at_login = (enabled: boolean) => call('set_launch_at_login', { enabled });
export const install_gnome_extension = () => call('install_gnome_extension');
export const check_permissions = () => call('check_permissions');
export const update_status = () => call('update_status');
export const check_for_updates = () => call('check_for_updates');
export const install_update = () => call('install_update');

// windows and panels
export const resize_pulse_panel = (height: number) => call('resize_pulse_panel', { height });
export const hide_pulse_panel = () => call('hide_pulse_panel');
export const open_main_window = (review: boolean, timerId: Id | null) => call('open_main_window', { review, timerId });
export const resize_reminder_panel = (width: number, height: number) => call('resize_reminder_panel', { width, height });
export const open_break_settings = () => call('open_break_settings');
// the main window's own frame, answered by the shell
export const window_frame = () => call('window_frame');
export const start_window_drag = () => call('start_window_drag');
export const toggle_maximize = () => call('toggle_maximize');
export const minimize_window = () => call('minimize_window');
export const close_window = () => call('close_window');
export const status_area = () => call('status_area');
export const page_restored = () => call('page_restored');

// history
export const undo = (redo: boolean) => call('undo', { redo });

// breaks
export const break_state = () => call('break_state');
export const dismiss_stopwatch_reminder = (id: Id, startedAt: number) => call('dismiss_stopwatch_reminder', { id, startedAt });
export const start_break = () => call('start_break');
export const end_break = () => call('end_break');
export const snooze_break = (minutes: number) => call('snooze_break', { minutes });
export const skip_break = () => call('skip_break');
export const expand_break_reminder = () => call('expand_break_reminder');
export const extend_break = () => call('extend_break');
export const pause_break_reminders = (until: number | null) => call('pause_break_reminders', { until });
export const list_breaks = (sinceMs: number, untilMs: number) => call('list_breaks', { sinceMs, untilMs });
export const preview_break_chime = () => call('preview_break_chime');

// activity and apps
/** The activity of [sinceMs, endMs); without an end, up to now. */
export const activity_snapshot = (sinceMs: number, endMs?: number) =>
  call('activity_snapshot', endMs === undefined ? { sinceMs } : { sinceMs, endMs });
export const set_capture_enabled = (enabled: boolean) => call('set_capture_enabled', { enabled });
export const list_apps = () => call('list_apps');
export const update_app = (id: Id, defaultCategoryId: Id | null, defaultProjectId: Id | null, excluded: boolean) =>
  call('update_app', { id, defaultCategoryId, defaultProjectId, excluded });

// stopwatches
export const list_timers = () => call('list_timers');
export const create_timer = (label: string) => call('create_timer', { label });
export const start_timer = (id: Id) => call('start_timer', { id });
export const pause_timer = (id: Id) => call('pause_timer', { id });
export const reset_timer = (id: Id) => call('reset_timer', { id });
export const rename_timer = (id: Id, label: string) => call('rename_timer', { id, label });
export const delete_timer = (id: Id) => call('delete_timer', { id });

// catalog
export const list_categories = () => call('list_categories');
export const delete_category = (id: Id) => call('delete_category', { id });
export const list_projects = () => call('list_projects');
export const create_project = (project: Record<string, unknown>) => call('create_project', { project });
export const update_project = (id: Id, patch: Record<string, unknown>) => call('update_project', { id, patch });
export const delete_project = (id: Id) => call('delete_project', { id });
export const project_stats = (rangeStart: number, rangeEnd: number, monthStart: number) =>
  call('project_stats', { rangeStart, rangeEnd, monthStart });
export const project_rules = (projectId: Id) => call('project_rules', { projectId });
export const preview_project_hints = (hints: string, sinceMs: number) => call('preview_project_hints', { hints, sinceMs });
export const discover_projects = (sinceMs: number) => call('discover_projects', { sinceMs });
export const dismiss_project_suggestion = (key: string) => call('dismiss_project_suggestion', { key });
export const import_projects_csv = (text: string) => call('import_projects_csv', { text });
export const list_clients = () => call('list_clients');
export const create_client = (client: Record<string, unknown>) => call('create_client', { client });
export const update_client = (id: Id, patch: Record<string, unknown>) => call('update_client', { id, patch });
export const delete_client = (id: Id) => call('delete_client', { id });

// invoices
export const list_invoices = () => call('list_invoices');
export const get_invoice = (id: Id) => call('get_invoice', { id });
export const list_billable_entries = (clientId: Id, startMs: number, endMs: number, invoiceId?: Id | null) =>
  call('list_billable_entries', { clientId, startMs, endMs, invoiceId: invoiceId ?? null });
export const quote_invoice = (draft: DraftInput) => call('quote_invoice', { draft });
export const render_invoice_preview = (draft: DraftInput) => bytes('render_invoice_preview', { draft });
export const get_invoice_pdf = (id: Id) => bytes('get_invoice_pdf', { id });
export const redraw_invoice_pdf = (id: Id) => call('redraw_invoice_pdf', { id });
export const save_invoice_draft = (draft: DraftInput) => call('save_invoice_draft', { draft });
export const finalize_invoice = (id: Id) => call('finalize_invoice', { id });
export const set_invoice_paid = (id: Id, paid: boolean) => call('set_invoice_paid', { id, paid });
export const void_invoice = (id: Id) => call('void_invoice', { id });
export const delete_draft_invoice = (id: Id) => call('delete_draft_invoice', { id });
export const delete_void_invoice = (id: Id) => call('delete_void_invoice', { id });
export const export_invoice_pdf = (id?: Id | null, draft?: DraftInput | null) =>
  call('export_invoice_pdf', { id: id ?? null, draft: draft ?? null });
export const get_invoice_profile = () => call('get_invoice_profile');
export const update_invoice_profile = (profile: Record<string, unknown>) => call('update_invoice_profile', { profile });
export const get_invoice_logo = () => bytes('get_invoice_logo');
export const set_invoice_logo = (image: Uint8Array) => invoke<CommandReplies['set_invoice_logo']>('set_invoice_logo', image);
export const clear_invoice_logo = () => call('clear_invoice_logo');

// time entries
export const list_time_entries = (startMs: number, endMs: number) => call('list_time_entries', { startMs, endMs });
export const get_entry_detail = (id: Id) => call('get_entry_detail', { id });
export const update_time_entry = (id: Id, patch: Record<string, unknown>) => call('update_time_entry', { id, patch });
export const approve_time_entries = (ids: Id[]) => call('approve_time_entries', { ids });
export const unapprove_time_entries = (ids: Id[]) => call('unapprove_time_entries', { ids });
export const update_time_entries = (ids: Id[], patch: Record<string, unknown>) => call('update_time_entries', { ids, patch });
export const query_time_entries = (filter: EntryFilter, limit: number) => call('query_time_entries', { filter, limit });
export const entry_rollup = (filter: EntryFilter, boundaries: number[], groupBy: string) =>
  call('entry_rollup', { filter, boundaries, groupBy });
export const export_time_entries = (filter: EntryFilter, format: string) => call('export_time_entries', { filter, format });
export const reject_time_entry = (id: Id) => call('reject_time_entry', { id });
export const split_time_entry = (id: Id, atMs: number) => call('split_time_entry', { id, atMs });
export const merge_time_entries = (primaryId: Id, secondaryId: Id) => call('merge_time_entries', { primaryId, secondaryId });
export const delete_time_entry = (id: Id) => call('delete_time_entry', { id });
export const delete_time_entries = (ids: Id[]) => call('delete_time_entries', { ids });
export const create_time_entry = (entry: Record<string, unknown>) => call('create_time_entry', { entry });
export const rebuild_time_entries = (startMs: number, endMs: number) => call('rebuild_time_entries', { startMs, endMs });

// suggestions and energy
export const ai_status = () => call('ai_status');
export const retry_classification = (id: Id) => call('retry_classification', { id });
export const resolve_rule_suggestion = (suggestion: RuleSuggestion, accept: boolean) =>
  call('resolve_rule_suggestion', { suggestion, accept });
export const ai_metrics = (days: number) => call('ai_metrics', { days });
export const ai_retrain = () => call('ai_retrain');
export const ai_reset_learned = (days: number) => call('ai_reset_learned', { days });
export const get_energy_summary = (days: number) => call('get_energy_summary', { days });
export const reset_energy_history = () => call('reset_energy_history');

// The desktop's own handler for an address or a folder (never a shell).
export const open_external = (target: string) => call('open_external', { target });
