// Pure rules of the review panel: which suggestion a field shows, the order of
// its options, merge neighbours, split limits, time fields and history labels.
import type { AiStatus, Category, Project, TimeEntry } from '../foundation/types';
import { hhmmText } from '../shared/format';
import { colourOf } from '../timesheets/labels';
import type { EntryDetail, EntryEvent, ReviewField, Suggestion } from './types';

const MINUTE = 60_000;

export type FieldSuggestion = { kind: 'none' } | { kind: 'rejected' } | { kind: 'suggested'; suggestion: Suggestion };

/** The newest suggestion for the field, unless the user rejected it. */
export function fieldSuggestion(detail: EntryDetail, field: ReviewField): FieldSuggestion {
  let latest: Suggestion | null = null;
  for (const s of detail.suggestions) {
    if (s.field === field && (!latest || s.createdAt >= latest.createdAt)) latest = s;
  }
  if (!latest) return { kind: 'none' };
  if (latest.outcome === 'rejected') return { kind: 'rejected' };
  return { kind: 'suggested', suggestion: latest };
}

export interface FieldOption {
  valueId: string;
  name: string;
  colour: string;
  confidence?: number;
}

/**
 * The choices of a field: categories that are not archived, or active
 * projects; the suggested value first, then its alternatives, then the rest
 * in catalog order. Suggested values that are not choices are skipped.
 */
export function fieldOptions(
  field: ReviewField,
  catalog: { categories: Category[]; projects: Project[] },
  suggestion: Suggestion | null,
): FieldOption[] {
  const items =
    field === 'category' ? catalog.categories.filter((c) => !c.archived) : catalog.projects.filter((p) => p.status === 'active');
  const byId = new Map(items.map((i) => [i.id, i]));
  const out: FieldOption[] = [];
  const taken = new Set<string>();
  const add = (id: string | undefined, confidence?: number) => {
    const item = id === undefined ? undefined : byId.get(id);
    if (!item || taken.has(item.id)) return;
    taken.add(item.id);
    out.push({ valueId: item.id, name: item.name, colour: colourOf(item), confidence });
  };
  if (suggestion) {
    add(suggestion.valueId, suggestion.confidence);
    for (const a of suggestion.alternatives ?? []) add(a.valueId, a.confidence);
  }
  for (const item of items) add(item.id);
  return out;
}

/** The value setField sends: choosing the current value (or nothing) clears the field. */
export function fieldPatchValue(current: string | null, chosen: string | null): string {
  return !chosen || chosen === current ? '' : chosen;
}

/** Steps lit on the five-step confidence meter. */
export const meterSteps = (confidence: number) => Math.round(confidence * 5);

export interface MergeCandidates {
  earlier?: TimeEntry;
  later?: TimeEntry;
}

/** The loaded entry that ends exactly where this one starts, and the one that starts where it ends. */
export function mergeCandidates(entries: TimeEntry[], entry: TimeEntry): MergeCandidates {
  const others = entries.filter((e) => e.id !== entry.id);
  return {
    earlier: others.find((e) => e.endedAt === entry.startedAt),
    later: others.find((e) => e.startedAt === entry.endedAt),
  };
}

/** The candidate the M key merges with: the earlier one when it is not approved, else the later one. */
export function mergeKeyTarget(c: MergeCandidates): TimeEntry | undefined {
  if (c.earlier && c.earlier.status !== 'approved') return c.earlier;
  if (c.later && c.later.status !== 'approved') return c.later;
  return undefined;
}

/** Both parts of a split must last at least a minute. */
export function splitAllowed(start: number, end: number, at: number): boolean {
  return at - start >= MINUTE && end - at >= MINUTE;
}

/** The range the split picker may move in: whole minutes at least one minute from each end. */
export function splitPickRange(start: number, end: number): { min: number; max: number } {
  return { min: Math.ceil((start + MINUTE) / MINUTE) * MINUTE, max: Math.floor((end - MINUTE) / MINUTE) * MINUTE };
}

/**
 * The hint under a split time out of range. It names the first and last
 * allowed whole minutes as the field takes them, so either can be typed back.
 */
export function splitHint(start: number, end: number): string {
  const { min, max } = splitPickRange(start, end);
  return `Pick a time between ${hhmmText(min)} and ${hhmmText(max)}.`;
}

export const roundToMinute = (ms: number) => Math.round(ms / MINUTE) * MINUTE;

/** "HH:MM" placed on the calendar date of `reference`; null when the text is not a time. */
export function timeOnDate(text: string, reference: number): number | null {
  const m = /^(\d{1,2}):(\d{2})$/.exec(text.trim());
  if (!m) return null;
  const hours = Number(m[1]);
  const minutes = Number(m[2]);
  if (hours > 23 || minutes > 59) return null;
  const d = new Date(reference);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate(), hours, minutes).getTime();
}

/** A split time on the entry's start date, or the next day when that is not after the start. */
export function splitTime(text: string, start: number): number | null {
  const at = timeOnDate(text, start);
  if (at === null || at > start) return at;
  const d = new Date(at);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1, d.getHours(), d.getMinutes()).getTime();
}

const KIND_LABELS: Record<string, string> = {
  created: 'Created',
  suggested: 'Suggested',
  accepted: 'Accepted',
  rejected: 'Rejected',
  unapproved: 'Unapproved',
  edited: 'Edited',
  split: 'Split',
  merged: 'Merged',
  recategorized: 'Recategorized',
  auto_approved: 'Auto-approved',
};
const ACTOR_LABELS: Record<string, string> = { user: 'you', ai: 'AI', rule: 'rule', auto: 'AI', system: 'Hourlark' };

function undoneAction(payload: string | null): string {
  try {
    const action = (JSON.parse(payload ?? '') as { action?: unknown })?.action;
    return typeof action === 'string' ? action.toLowerCase() : 'change';
  } catch {
    return 'change';
  }
}

export function eventKindLabel(event: Pick<EntryEvent, 'kind' | 'payload'>): string {
  if (event.kind === 'undone') return `Undid ${undoneAction(event.payload)}`;
  if (event.kind === 'redone') return `Redid ${undoneAction(event.payload)}`;
  return KIND_LABELS[event.kind] ?? event.kind;
}

export const actorLabel = (actor: string) => ACTOR_LABELS[actor] ?? actor;

const BANNER_STATES = ['appleIntelligenceNotEnabled', 'modelNotReady'];
const REASONS: Record<string, string> = {
  appleIntelligenceNotEnabled: 'The on-device language model is turned off',
  modelNotReady: 'The on-device model is still downloading',
  deviceNotEligible: "This computer doesn't support the on-device model",
  unsupportedOS: "The on-device model isn't available on this system",
};

export function llmReason(state: string): string {
  return REASONS[state] ?? "The on-device model isn't available";
}

/** The banner's reason, or null when it stays hidden. */
export function aiBannerReason(status: AiStatus | null, dismissed: string | null): string | null {
  if (!status || status.engine !== 'fallback') return null;
  const llm = typeof status.llm === 'string' ? status.llm : '';
  if (!BANNER_STATES.includes(llm) || dismissed === llm) return null;
  return llmReason(llm);
}
