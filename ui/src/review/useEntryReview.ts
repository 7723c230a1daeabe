// The review controller: keeps the selected entry's detail current and runs
// every action of the review panel through the entry commands.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import {
  approve_time_entries,
  delete_category,
  delete_project,
  delete_time_entry,
  get_entry_detail,
  merge_time_entries,
  reject_time_entry,
  resolve_rule_suggestion,
  retry_classification,
  split_time_entry,
  unapprove_time_entries,
  update_time_entry,
} from '../foundation/commands';
import type { TimeEntry } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';
import { effectiveEnd, suggestedSplitPoint } from '../shared/entries';
import { fieldPatchValue, roundToMinute } from './model';
import type { EntryDetail, ReviewField, RuleSuggestion } from './types';

export type SplitState = null | { stage: 'pick' | 'confirm'; at: number };

export const SPLIT_OUTSIDE_TEXT = 'Split point must be inside the entry';

export interface EntryReview {
  selectedId: string | null;
  detail: EntryDetail | null;
  error: string | null;
  splitting: SplitState;
  select: (id: string | null) => void;
  accept: (id?: string) => Promise<boolean>;
  reject: (id?: string) => Promise<boolean>;
  unapprove: () => Promise<boolean>;
  setField: (field: ReviewField, value: string | null) => Promise<boolean>;
  toggleBillable: () => Promise<boolean>;
  saveDescription: (text: string) => Promise<boolean>;
  setTimes: (startedAt: number, endedAt: number) => Promise<boolean>;
  beginSplit: (onTimeline: boolean, id?: string) => void;
  pickSplit: (at: number) => void;
  cancelSplit: () => void;
  split: (at: number) => Promise<boolean>;
  merge: (otherId: string) => Promise<boolean>;
  remove: () => Promise<boolean>;
  removeField: (field: ReviewField, id: string) => Promise<boolean>;
  retry: () => Promise<boolean>;
  resolveRule: (suggestion: RuleSuggestion, accept: boolean) => Promise<boolean>;
}

export function useEntryReview(initialId: string | null = null, now: () => number = Date.now): EntryReview {
  const [selectedId, setSelectedId] = useState<string | null>(initialId);
  const [detail, setDetail] = useState<EntryDetail | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [splitting, setSplitting] = useState<SplitState>(null);
  const selected = useRef(selectedId);
  selected.current = selectedId;
  // A split asked for an entry whose detail is still loading starts once it arrives.
  const pendingSplit = useRef<{ id: string; onTimeline: boolean } | null>(null);
  const clock = useRef(now);
  clock.current = now;

  const load = useCallback(async (id: string) => {
    try {
      const d = await get_entry_detail(id);
      if (selected.current !== id) return;
      setDetail(d);
      const wanted = pendingSplit.current;
      if (wanted?.id === id) {
        pendingSplit.current = null;
        startSplit(d, wanted.onTimeline);
      }
    } catch (e) {
      if (selected.current !== id) return;
      console.error('entry review: could not open', id, errorText(e));
      selected.current = null;
      setSelectedId(null);
      setDetail(null);
      setSplitting(null);
    }
  }, []);

  const startSplit = (d: EntryDetail, onTimeline: boolean) => {
    const at = roundToMinute(suggestedSplitPoint(d.entry, d.segments, clock.current()));
    setSplitting({ stage: onTimeline ? 'pick' : 'confirm', at });
  };

  const select = useCallback(
    (id: string | null) => {
      selected.current = id;
      setSelectedId(id);
      setSplitting(null);
      setError(null);
      if (id === null || id !== detailRef.current?.entry.id) setDetail(null);
      if (id !== null) void load(id);
    },
    [load],
  );
  const detailRef = useRef(detail);
  detailRef.current = detail;

  useEffect(() => {
    if (initialId !== null) void load(initialId);
  }, [initialId, load]);

  useAppEvent('entries-changed', () => {
    if (selected.current) void load(selected.current);
  });
  useAppEvent('suggestion-ready', (p) => {
    if (selected.current && p.entryId === selected.current) void load(selected.current);
  });

  /** Runs one command, then clears the error and reloads; a failure keeps its text. */
  const run = useCallback(
    async (action: () => Promise<unknown>, after?: (reply: unknown) => void): Promise<boolean> => {
      try {
        const reply = await action();
        setError(null);
        if (after) after(reply);
        else if (selected.current) void load(selected.current);
        return true;
      } catch (e) {
        setError(errorText(e));
        return false;
      }
    },
    [load],
  );

  const entry = detail?.entry ?? null;
  const id = entry?.id ?? selectedId;

  return useMemo<EntryReview>(
    () => ({
      selectedId,
      detail,
      error,
      splitting,
      select,
      accept: (target = id ?? '') => run(() => approve_time_entries([target])),
      reject: (target = id ?? '') => run(() => reject_time_entry(target)),
      unapprove: () => run(() => unapprove_time_entries([id ?? ''])),
      setField: (field, value) => {
        const current = field === 'category' ? (entry?.categoryId ?? null) : (entry?.projectId ?? null);
        const key = field === 'category' ? 'categoryId' : 'projectId';
        return run(() => update_time_entry(id ?? '', { [key]: fieldPatchValue(current, value) }));
      },
      toggleBillable: () => run(() => update_time_entry(id ?? '', { billable: !entry?.billable })),
      saveDescription: async (text) => {
        if (!text) return false;
        return run(() => update_time_entry(id ?? '', { description: text }));
      },
      setTimes: (startedAt, endedAt) => run(() => update_time_entry(id ?? '', { startedAt, endedAt })),
      beginSplit: (onTimeline, target) => {
        if (target && target !== selected.current) {
          pendingSplit.current = { id: target, onTimeline };
          select(target);
          return;
        }
        if (detail) startSplit(detail, onTimeline);
      },
      pickSplit: (at) => setSplitting({ stage: 'confirm', at }),
      cancelSplit: () => setSplitting(null),
      split: async (at) => {
        if (!entry) return false;
        if (!(entry.startedAt < at && at < effectiveEnd(entry, clock.current()))) {
          setError(SPLIT_OUTSIDE_TEXT);
          return false;
        }
        return run(
          () => split_time_entry(entry.id, at),
          (reply) => {
            setSplitting(null);
            const first = (reply as TimeEntry[])[0];
            select(first?.id ?? entry.id);
          },
        );
      },
      merge: (otherId) =>
        run(
          () => merge_time_entries(id ?? '', otherId),
          (reply) => select((reply as TimeEntry).id),
        ),
      remove: () =>
        run(
          () => delete_time_entry(id ?? ''),
          () => select(null),
        ),
      removeField: (field, valueId) => run(() => (field === 'category' ? delete_category(valueId) : delete_project(valueId))),
      retry: () => run(() => retry_classification(id ?? '')),
      resolveRule: (suggestion, accept) => run(() => resolve_rule_suggestion(suggestion, accept)),
    }),
    [selectedId, detail, error, splitting, select, run, id, entry],
  );
}
