// The review panel's questions: delete the entry, delete a category or
// project from its card, and where to split.
import { shortcutLabel } from '../foundation/platform';
import { ConfirmDialog } from '../shared/controls/dialogs';
import { SplitDialog } from './SplitDialog';
import type { EntryDetail, ReviewField } from './types';
import type { EntryReview } from './useEntryReview';

export type Confirm = null | { kind: 'entry' } | { kind: 'field'; field: ReviewField; id: string };

export function ReviewDialogs({
  review,
  entry,
  end,
  confirm,
  splitOpen,
  onDone,
}: {
  review: EntryReview;
  entry: EntryDetail['entry'];
  end: number;
  confirm: Confirm;
  splitOpen: boolean;
  onDone: () => void;
}) {
  const deleteItem = confirm?.kind === 'field' ? confirm : null;
  return (
    <>
      {confirm?.kind === 'entry' && (
        <ConfirmDialog
          title="Delete time entry?"
          text={`This entry, its captured activity, and its assigned category and project will be removed together. Other entries keep their time but lose these links. Undo with ${shortcutLabel('Z')}.`}
          confirmLabel="Delete"
          onCancel={onDone}
          onConfirm={() => {
            onDone();
            void review.remove();
          }}
        />
      )}
      {deleteItem && (
        <ConfirmDialog
          title={`Delete ${deleteItem.field}?`}
          text={`This ${deleteItem.field} and its rules will be removed. Other entries keep their time but lose this link. Undo with ${shortcutLabel('Z')}.`}
          confirmLabel="Delete"
          onCancel={onDone}
          onConfirm={() => {
            onDone();
            void review.removeField(deleteItem.field, deleteItem.id);
          }}
        />
      )}
      {splitOpen && review.splitting && (
        <SplitDialog
          start={entry.startedAt}
          end={end}
          building={entry.status === 'building'}
          proposed={review.splitting.at}
          error={review.error}
          onSplit={(at) => void review.split(at)}
          onClose={review.cancelSplit}
        />
      )}
    </>
  );
}
