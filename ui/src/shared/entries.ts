// The status of a time entry as the reviewer sees it, and durations of entries.
import type { Category, Segment, TimeEntry } from '../foundation/types';

export type EntryStatus = 'approved' | 'processing' | 'building' | 'pending' | 'needsYou' | 'failed';
export type ConfidenceTier = 'high' | 'medium' | 'low';

export const LOCKED_TEXT = 'Approved entries are locked. Unapprove to change them.';

export const TIER_WORDS: Record<ConfidenceTier, string> = { high: 'High', medium: 'Medium', low: 'Needs you' };
/** Text colour and bar colour per tier. */
export const TIER_COLOURS: Record<ConfidenceTier, { text: string; bar: string }> = {
  high: { text: 'var(--accent-text)', bar: 'var(--accent)' },
  medium: { text: 'var(--fg-muted)', bar: 'var(--fg-soft)' },
  low: { text: 'var(--fg-soft)', bar: 'var(--fg-ghost)' },
};

export function confidenceTier(c: number): ConfidenceTier {
  if (c >= 0.85) return 'high';
  if (c >= 0.6) return 'medium';
  return 'low';
}

/** The lower of the category and project confidences that are present. */
export function entryConfidence(entry: TimeEntry): number | null {
  const present = [entry.ai?.categoryConfidence, entry.ai?.projectConfidence].filter((c): c is number => typeof c === 'number');
  return present.length ? Math.min(...present) : null;
}

export function entryStatus(entry: TimeEntry): EntryStatus {
  const job = entry.ai?.state;
  if (entry.status === 'approved') return 'approved';
  if (entry.status === 'processing' || job === 'queued' || job === 'running') return 'processing';
  if (entry.status === 'building') return 'building';
  const confidence = entryConfidence(entry);
  if (job === 'failed' && confidence === null) return 'failed';
  if (!entry.categoryId || (confidence !== null && confidence < 0.6)) return 'needsYou';
  return 'pending';
}

export function isReviewable(entry: TimeEntry): boolean {
  const s = entryStatus(entry);
  return s === 'pending' || s === 'needsYou' || s === 'failed';
}

export function isInProgress(entry: TimeEntry): boolean {
  const s = entryStatus(entry);
  return s === 'processing' || s === 'building';
}

export function isLocked(entry: TimeEntry): boolean {
  return entry.status === 'approved';
}

export function effectiveEnd(entry: TimeEntry, now: number): number {
  return entry.status === 'building' ? Math.max(entry.endedAt, now) : entry.endedAt;
}

export function runningEntry(entries: TimeEntry[], now: number): TimeEntry | undefined {
  return entries.find((e) => e.status === 'building' && e.startedAt <= now);
}

export function entryDuration(entry: TimeEntry, now: number = Date.now()): number {
  return Math.max(0, effectiveEnd(entry, now) - entry.startedAt);
}

export function totalDuration(entries: TimeEntry[], now: number = Date.now()): number {
  return entries.reduce((sum, e) => sum + entryDuration(e, now), 0);
}

/** Time of entries whose category counts as work; no category or an unknown one counts. */
export function workDuration(entries: TimeEntry[], categories: Map<string, Category>, now: number = Date.now()): number {
  return entries
    .filter((e) => {
      const category = e.categoryId ? categories.get(e.categoryId) : undefined;
      return category?.countsAsWork !== false;
    })
    .reduce((sum, e) => sum + entryDuration(e, now), 0);
}

/** Where to offer a split: the app change nearest the middle, else the middle. */
export function suggestedSplitPoint(entry: TimeEntry, segments: Segment[], now: number = Date.now()): number {
  const start = entry.startedAt;
  const end = effectiveEnd(entry, now);
  const middle = Math.floor((start + end) / 2);
  let best: number | null = null;
  segments.forEach((s, i) => {
    if (i === 0 || s.app === segments[i - 1].app) return;
    if (s.startedAt <= start || s.startedAt >= end) return;
    if (best === null || Math.abs(s.startedAt - middle) < Math.abs(best - middle)) best = s.startedAt;
  });
  return best ?? middle;
}
