// The review panel's keys: Escape closes, the primary shortcut with Enter or
// Backspace accepts or rejects, 1-3 pick a choice of the open card, C/P open a
// card, E edits the description, S splits and M merges. Keys typed into a
// field, or while a question or the description editor is open, are theirs.
import { useLayoutEffect, useRef } from 'react';
import { isPrimaryShortcut, isTextInput } from '../foundation/platform';
import type { FieldOption } from './model';
import type { ReviewField } from './types';
import type { EntryReview } from './useEntryReview';

export interface ReviewKeyState {
  review: EntryReview;
  entryId: string;
  locked: boolean;
  acceptable: boolean;
  /** A question, the description editor or the split dialog has the keys. */
  busy: boolean;
  splitOpen: boolean;
  openCard: ReviewField | null;
  setOpenCard: (update: (open: ReviewField | null) => ReviewField | null) => void;
  numberedOptions: (field: ReviewField) => FieldOption[];
  choose: (field: ReviewField, valueId: string | null) => void;
  suggestProjects: boolean;
  pickOnTimeline: boolean;
  mergeTargetId: string | null;
  onEdit: () => void;
  onClose: () => void;
}

export function useReviewKeys(s: ReviewKeyState) {
  const keys = useRef<(e: KeyboardEvent) => void>(() => undefined);
  keys.current = (e: KeyboardEvent) => {
    if (isTextInput(e.target) || s.busy) return;
    const plain = !e.metaKey && !e.ctrlKey && !e.altKey;
    const key = e.key.toLowerCase();
    if (s.splitOpen) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      if (s.review.splitting) s.review.cancelSplit();
      else s.onClose();
      return;
    }
    if (isPrimaryShortcut(e) && e.key === 'Enter') {
      e.preventDefault();
      if (s.acceptable) void s.review.accept(s.entryId);
      return;
    }
    if (isPrimaryShortcut(e) && e.key === 'Backspace') {
      e.preventDefault();
      if (!s.locked) void s.review.reject(s.entryId);
      return;
    }
    if (!plain) return;
    if (['1', '2', '3'].includes(key) && s.openCard && !s.locked) {
      const option = s.numberedOptions(s.openCard)[Number(key) - 1];
      if (option) s.choose(s.openCard, option.valueId);
    } else if (key === 'c') s.setOpenCard((o) => (o === 'category' ? null : 'category'));
    else if (key === 'p' && s.suggestProjects) s.setOpenCard((o) => (o === 'project' ? null : 'project'));
    else if (key === 'e' && !s.locked) {
      e.preventDefault();
      s.onEdit();
    } else if (key === 's' && !s.locked) s.review.beginSplit(s.pickOnTimeline);
    else if (key === 'm' && !s.locked && s.mergeTargetId) void s.review.merge(s.mergeTargetId);
  };
  // Listening from the same commit that shows the panel: a key pressed as soon
  // as it appears is not dropped while the passive effects still wait.
  useLayoutEffect(() => {
    const onKey = (e: KeyboardEvent) => keys.current(e);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
