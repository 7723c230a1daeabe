// "Add tracked time": the client's approved billable time not yet on the
// draft, grouped by project, chosen entry by entry.
import { FormDialog } from '../../shared/controls/dialogs';
import type { BillableEntry } from '../types';
import { selectionStatus } from './tracked';
import { TrackedFilters, TrackedGroups } from './TrackedTimeParts';
import { useTrackedTime } from './useTrackedTime';

export function TrackedTimeDialog({
  clientId,
  invoiceId,
  onLines,
  initialProjectId,
  projectNames,
  onAdd,
  onClose,
}: {
  clientId: string;
  invoiceId: string | null;
  onLines: Set<string>;
  initialProjectId: string;
  /** Project names by id from the catalog. */
  projectNames: ReadonlyMap<string, string>;
  onAdd: (entries: BillableEntry[]) => void;
  onClose: () => void;
}) {
  const t = useTrackedTime({ clientId, invoiceId, onLines, initialProjectId, projectNames });
  const submitLabel = t.picked.length === 0 ? 'Add time' : `Add ${t.picked.length} ${t.picked.length === 1 ? 'entry' : 'entries'}`;

  return (
    <FormDialog
      title="Add tracked time"
      submitLabel={submitLabel}
      canSubmit={t.picked.length > 0}
      error={t.error}
      width="lg"
      onClose={onClose}
      onSubmit={() => {
        onAdd(t.picked);
        onClose();
      }}
    >
      <TrackedFilters
        period={t.period}
        setPeriod={t.setPeriod}
        range={t.range}
        setRange={t.setRange}
        projects={t.projects}
        shownProject={t.shownProject}
        setProject={t.setProject}
        onAll={(on) =>
          t.toggle(
            t.visible.map((e) => e.entryId),
            on,
          )
        }
      />
      {t.entries === null ? (
        <p className="py-6 text-center text-sm text-fg-soft">Finding billable time...</p>
      ) : t.visible.length === 0 ? (
        <p className="py-6 text-center text-sm text-fg-soft">
          No approved billable time is waiting to be invoiced for this client{t.period === 'all' ? '' : ' in this period'}. Approve entries
          on the Timesheet first.
        </p>
      ) : (
        <TrackedGroups groups={t.groups} chosen={t.chosen} toggle={t.toggle} />
      )}
      {t.entries !== null && <p className="pt-3 text-xs text-fg-soft">{selectionStatus(t.picked)}</p>}
    </FormDialog>
  );
}
