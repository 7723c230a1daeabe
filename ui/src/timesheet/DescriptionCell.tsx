import { useState } from 'react';
import type { TimeEntry } from '../foundation/types';
import { Tooltip } from '../shared/controls/Tooltip';
import { entryStatus, isInProgress, isLocked, LOCKED_TEXT } from '../shared/entries';

/** The description, turned into a field by a click: Enter or leaving saves, Escape restores. */
export function DescriptionCell({ entry, onSave }: { entry: TimeEntry; onSave: (text: string) => void }) {
  const [draft, setDraft] = useState<string | null>(null);
  const status = entryStatus(entry);
  const busy = isInProgress(entry);
  const locked = isLocked(entry);
  const text = status === 'processing' ? 'Categorizing…' : status === 'building' ? `${entry.description} · recording` : entry.description;

  const save = () => {
    const t = (draft ?? '').trim();
    setDraft(null);
    if (t && t !== entry.description) onSave(t);
  };

  if (draft !== null)
    return (
      <input
        autoFocus
        aria-label="Description"
        value={draft}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={save}
        onKeyDown={(e) => {
          if (e.key === 'Enter') save();
          if (e.key === 'Escape') {
            e.stopPropagation();
            setDraft(null);
          }
        }}
        className="w-full min-w-0 rounded border border-line-strong bg-inset-soft px-1.5 py-0.5 text-sm text-fg"
      />
    );
  return (
    <span className="flex min-w-0 items-center gap-1.5">
      {busy && <span aria-hidden className="size-3 shrink-0 animate-spin rounded-full border-2 border-line-strong border-t-accent" />}
      <Tooltip text={locked ? LOCKED_TEXT : 'Edit description'}>
        <button
          type="button"
          className={`min-w-0 truncate text-left ${busy ? 'text-fg-soft' : 'text-fg'} ${locked ? 'cursor-default' : 'hover:underline'}`}
          onClick={() => !locked && setDraft(entry.description)}
        >
          {text}
        </button>
      </Tooltip>
    </span>
  );
}
