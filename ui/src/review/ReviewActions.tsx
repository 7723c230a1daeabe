// The review panel's row of actions: accept or reject (unapprove once
// approved), split, merge with an adjacent entry, delete.
import { shortcutLabel } from '../foundation/platform';
import { Button } from '../shared/controls/Button';
import { Tooltip } from '../shared/controls/Tooltip';
import { LOCKED_TEXT } from '../shared/entries';
import type { MergeCandidates } from './model';
import type { EntryDetail } from './types';
import type { EntryReview } from './useEntryReview';

const ADJACENT_APPROVED = 'The adjacent entry is approved. Unapprove it to merge.';
// A shortcut under its button's word keeps the actions on one row of the 320-px column.
const withKey = 'flex flex-col items-center leading-tight';
const keyHint = 'text-[0.5625rem] font-normal';

export function ReviewActions({
  review,
  entry,
  acceptable,
  candidates,
  pickOnTimeline,
  onDelete,
}: {
  review: EntryReview;
  entry: EntryDetail['entry'];
  acceptable: boolean;
  candidates: MergeCandidates;
  pickOnTimeline: boolean;
  onDelete: () => void;
}) {
  const locked = entry.status === 'approved';
  const mergeButton = (label: string, tip: string, other: MergeCandidates['earlier']) => {
    if (!other) return null;
    const blocked = other.status === 'approved';
    return (
      <Tooltip key={label} text={locked ? LOCKED_TEXT : blocked ? ADJACENT_APPROVED : tip}>
        <Button
          variant="plain"
          size="compact"
          className="whitespace-nowrap"
          disabled={locked || blocked}
          onClick={() => void review.merge(other.id)}
        >
          {label}
        </Button>
      </Tooltip>
    );
  };
  const both = candidates.earlier && candidates.later;
  return (
    <div className="flex flex-wrap items-stretch gap-1.5" data-testid="review-actions">
      {locked ? (
        <>
          <span className="self-center text-sm text-accent-text">Approved ✓</span>
          <Tooltip text={entry.invoiceId ? "Invoiced entries can't be unapproved" : 'Return to pending to edit'}>
            <Button
              variant="plain"
              size="compact"
              className="whitespace-nowrap"
              disabled={!!entry.invoiceId}
              onClick={() => void review.unapprove()}
            >
              Unapprove
            </Button>
          </Tooltip>
        </>
      ) : (
        <>
          <Tooltip text={acceptable ? `Accept (${shortcutLabel('Enter')})` : 'Pick a category first (1–9)'}>
            <Button
              variant="primary"
              size="compact"
              className={`whitespace-nowrap ${withKey}`}
              disabled={!acceptable}
              onClick={() => void review.accept(entry.id)}
            >
              Accept <span className={keyHint}>{shortcutLabel('Enter')}</span>
            </Button>
          </Tooltip>
          <Button variant="plain" size="compact" className={`whitespace-nowrap ${withKey}`} onClick={() => void review.reject(entry.id)}>
            Reject <span className={`${keyHint} text-fg-soft`}>{shortcutLabel('Backspace')}</span>
          </Button>
        </>
      )}
      <Tooltip text={locked ? LOCKED_TEXT : 'Split in two (S)'}>
        <Button
          variant="plain"
          size="compact"
          className="whitespace-nowrap"
          disabled={locked}
          onClick={() => review.beginSplit(pickOnTimeline)}
        >
          Split
        </Button>
      </Tooltip>
      {both ? (
        <>
          {mergeButton('Merge ⭡', 'Merge with earlier adjacent entry (M)', candidates.earlier)}
          {mergeButton('Merge ⭣', 'Merge with later adjacent entry', candidates.later)}
        </>
      ) : (
        mergeButton('Merge', 'Merge adjacent entries (M)', candidates.earlier ?? candidates.later)
      )}
      <Tooltip text={locked ? LOCKED_TEXT : 'Delete entry'}>
        <Button
          variant="plain"
          size="compact"
          className="ml-auto whitespace-nowrap"
          aria-label="Delete time entry"
          disabled={locked}
          onClick={onDelete}
        >
          ✕
        </Button>
      </Tooltip>
    </div>
  );
}
