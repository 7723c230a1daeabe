// One entry under an unfolded timesheet row of a single day: its start, its
// description, the other kind's label and what it still needs.
import type { TimeEntry } from '../foundation/types';
import { ColourDot } from '../shared/controls/basic';
import { Button } from '../shared/controls/Button';
import { isInProgress } from '../shared/entries';
import { clockText, durationText } from '../shared/format';
import { rowLabel } from './labels';
import type { RowKind } from './sheet';
import type { Catalog } from './SheetGrid';

function EntryState({ entry, onAccept, onReview }: { entry: TimeEntry; onAccept: (e: TimeEntry) => void; onReview: () => void }) {
  if (entry.status === 'approved') return <span className="text-xs text-success">Approved</span>;
  if (isInProgress(entry)) return <span className="text-xs text-fg-soft">Processing</span>;
  if (entry.categoryId)
    return (
      <Button variant="plain" size="tiny" onClick={() => onAccept(entry)}>
        Accept
      </Button>
    );
  return (
    <Button variant="plain" size="tiny" onClick={onReview}>
      Review
    </Button>
  );
}

export function EntryLine({
  entry,
  rows,
  catalog,
  onAccept,
  onReview,
}: {
  entry: TimeEntry;
  rows: RowKind;
  catalog: Catalog;
  onAccept: (e: TimeEntry) => void;
  onReview: () => void;
}) {
  const other = rows === 'project' ? 'category' : 'project';
  const chip = rowLabel(other, (other === 'project' ? entry.projectId : entry.categoryId) ?? 'none', catalog);
  return (
    <div className="flex items-center gap-3 px-3 py-1.5 pl-10 text-sm">
      <span className="w-16 shrink-0 text-xs text-fg-soft tabular-nums">{clockText(entry.startedAt)}</span>
      <span className="line-clamp-2 min-w-0 flex-1 text-fg">{entry.description || 'Untitled entry'}</span>
      <span
        className={`inline-flex items-center gap-1 rounded-full border border-line px-2 text-xs ${chip.ghost ? 'text-fg-faint' : 'text-fg-muted'}`}
      >
        <ColourDot colour={chip.colour} size={6} />
        {chip.text}
      </span>
      <span className="w-16 text-right text-xs tabular-nums">{durationText(entry.endedAt - entry.startedAt)}</span>
      <span className="w-20 text-right">
        <EntryState entry={entry} onAccept={onAccept} onReview={onReview} />
      </span>
    </div>
  );
}
