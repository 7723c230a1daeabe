// The reply of get_entry_detail: one entry with its captured evidence, its
// history and its suggestions.
import type { Segment, TimeEntry } from '../foundation/types';

export type ReviewField = 'category' | 'project';

export interface DetailApp {
  app: string;
  durationMs: number;
  percentage: number;
}

export interface DetailTitle {
  title: string;
  app: string;
  startedAt: number;
  durationMs: number;
}

export interface EntryEvent {
  id: string;
  entryId: string;
  kind: string;
  actor: string;
  payload: string | null;
  at: number;
}

export interface Alternative {
  valueId?: string;
  confidence: number;
}

/** One piece of evidence behind a suggestion. */
export interface SuggestionSignal {
  kind: string;
  text: string;
}

/** What took most of the entry's time, as the suggestion saw it. */
export interface DominantSignal {
  kind: string;
  key: string;
  label: string;
  share: number;
}

export interface Suggestion {
  id: string;
  entryId: string;
  field: ReviewField | (string & {});
  valueId?: string;
  confidence: number;
  rationale: string;
  signals: SuggestionSignal[];
  dominant?: DominantSignal;
  alternatives: Alternative[];
  engine: string;
  modelVersion?: string;
  outcome?: string;
  createdAt: number;
}

export interface RuleSuggestion {
  field: ReviewField | (string & {});
  matchKind: string;
  pattern: string;
  label: string;
  valueId?: string;
  corrections: number;
}

export interface JobState {
  state: string;
  attempts: number;
  lastError?: string;
}

export interface EntryDetail {
  entry: TimeEntry;
  segments: Segment[];
  apps: DetailApp[];
  titles: DetailTitle[];
  events: EntryEvent[];
  suggestions: Suggestion[];
  ruleSuggestion?: RuleSuggestion;
  job?: JobState;
}
