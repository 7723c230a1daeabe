import { useMemo } from 'react';
import type { Category, TimeEntry } from '../foundation/types';
import { Picker } from '../shared/controls/Picker';
import { Tooltip } from '../shared/controls/Tooltip';
import { durationText } from '../shared/format';
import { totalDuration } from '../shared/entries';
import { colourOf } from '../timesheets/labels';
import { approvable, bulkLockedText } from './model';
import { Button } from '../shared/controls/Button';
import { useTickedIds, type Selection } from './selection';

export function BulkBar({
  selected,
  categories,
  onApprove,
  onUnapprove,
  onPatch,
  onDelete,
  onClear,
}: {
  selected: TimeEntry[];
  categories: Category[];
  onApprove: () => void;
  onUnapprove: (ids: string[]) => void;
  onPatch: (patch: Record<string, unknown>) => void;
  onDelete: () => void;
  onClear: () => void;
}) {
  const n = selected.length;
  const k = approvable(selected).filter((e) => e.status !== 'approved').length;
  const unapprovable = selected.filter((e) => e.status === 'approved' && !e.invoiceId);
  const locked = bulkLockedText(selected);
  const lockTip = (child: React.ReactElement<Record<string, unknown>>) => (locked ? <Tooltip text={locked}>{child}</Tooltip> : child);
  const approveButton = (
    <Button variant="plain" size="xs" disabled={k === 0} onClick={onApprove}>
      Approve {k}
    </Button>
  );
  return (
    <div className="shape-strip flex flex-wrap items-center gap-2 rounded-md border border-accent/40 bg-accent-soft px-3 py-2 text-sm">
      <span className="mr-2 text-fg-strong">
        {n} selected · {durationText(totalDuration(selected))}
      </span>
      {k < n ? <Tooltip text="Entries without a category, or still categorizing, are skipped">{approveButton}</Tooltip> : approveButton}
      {unapprovable.length > 0 && (
        <Tooltip text="Return approved entries to pending to edit them">
          <Button variant="plain" size="xs" onClick={() => onUnapprove(unapprovable.map((e) => e.id))}>
            Unapprove {unapprovable.length}
          </Button>
        </Tooltip>
      )}
      {lockTip(
        <span>
          <Picker
            look="compact"
            ariaLabel="Set category"
            value=""
            placeholder="Set category…"
            disabled={!!locked}
            options={categories.filter((c) => !c.archived).map((c) => ({ label: c.name, value: c.id, colour: colourOf(c) }))}
            onChange={(categoryId) => onPatch({ categoryId })}
          />
        </span>,
      )}
      {lockTip(
        <Button variant="plain" size="xs" disabled={!!locked} onClick={() => onPatch({ billable: true })}>
          Billable
        </Button>,
      )}
      {lockTip(
        <Button variant="plain" size="xs" disabled={!!locked} onClick={() => onPatch({ billable: false })}>
          Not billable
        </Button>,
      )}
      {lockTip(
        <Button variant="plain" size="xs" className="text-danger" disabled={!!locked} onClick={onDelete}>
          Delete {n}
        </Button>,
      )}
      <Button variant="plain" size="xs" className="ml-auto" onClick={onClear}>
        Clear
      </Button>
    </div>
  );
}

/**
 * The bulk bar over the ticked entries of the list, or nothing while none is
 * ticked; it follows the selection by itself, so a tick leaves the screen as it is.
 */
export function SelectionBar({
  shown,
  selection,
  categories,
  onApprove,
  onUnapprove,
  onPatch,
  onDelete,
}: {
  shown: TimeEntry[];
  selection: Selection;
  categories: Category[];
  onApprove: (selected: TimeEntry[]) => void;
  onUnapprove: (ids: string[]) => void;
  onPatch: (selected: TimeEntry[], patch: Record<string, unknown>) => void;
  onDelete: (selected: TimeEntry[]) => void;
}) {
  const ticked = useTickedIds(selection);
  const selected = useMemo(() => (ticked.size === 0 ? [] : shown.filter((e) => ticked.has(e.id))), [shown, ticked]);
  if (selected.length === 0) return null;
  return (
    <BulkBar
      selected={selected}
      categories={categories}
      onApprove={() => onApprove(selected)}
      onUnapprove={onUnapprove}
      onPatch={(patch) => onPatch(selected, patch)}
      onDelete={() => onDelete(selected)}
      onClear={() => selection.clear()}
    />
  );
}
