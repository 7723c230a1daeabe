// "Add tracked time": the client's approved billable time not yet on the
// draft, grouped by project, chosen entry by entry.
import { useEffect, useMemo, useState } from 'react';
import { errorText } from '../../foundation/bridge';
import { FilterPicker, Picker } from '../../shared/controls/Picker';
import { FormDialog } from '../../shared/controls/dialogs';
import { addDays, addMonths, startOfDay } from '../../shared/dates';
import { listBillableEntries } from '../api';
import { hundredthsText, instantDateText, instantDayText, centsText } from '../money';
import type { BillableEntry } from '../types';
import { Button } from '../../shared/controls/Button';
import { TextInput } from '../../shared/controls/inputs';

export type TrackedPeriod = 'all' | 'month' | 'last' | 'range';
const PERIODS: { label: string; value: TrackedPeriod }[] = [
  { label: 'All time', value: 'all' },
  { label: 'This month', value: 'month' },
  { label: 'Last month', value: 'last' },
  { label: 'Date range', value: 'range' },
];

/** Local days "YYYY-MM-DD", both included; either may be empty (open). */
export interface DayRange {
  from: string;
  to: string;
}

const dayStart = (key: string) => {
  const [y, m, d] = key.split('-').map(Number);
  return new Date(y, m - 1, d).getTime();
};

export function periodSpan(period: TrackedPeriod, now: Date, range: DayRange = { from: '', to: '' }): [number, number] {
  const tomorrow = addDays(startOfDay(now), 1).getTime();
  if (period === 'all') return [0, tomorrow];
  if (period === 'range') {
    const start = range.from ? dayStart(range.from) : 0;
    const end = range.to ? addDays(new Date(dayStart(range.to)), 1).getTime() : tomorrow;
    return [start, Math.max(start, end)];
  }
  const thisMonth = addMonths(now, 0).getTime();
  return period === 'month' ? [thisMonth, tomorrow] : [addMonths(now, -1).getTime(), thisMonth];
}

export function selectionStatus(chosen: BillableEntry[]): string {
  const hundredths = chosen.reduce((s, e) => s + e.quantityHundredths, 0);
  const cents = chosen.reduce((s, e) => s + (e.amountCents ?? 0), 0);
  const unrated = chosen.filter((e) => e.rateCents === null).length;
  const tail = unrated > 0 ? ` · ${unrated} without a rate (set one on the project or client, or type it on the line)` : '';
  return `${chosen.length} selected · ${hundredthsText(hundredths)} h · ${centsText(cents)}${tail}`;
}

export interface PickerChoice {
  value: string;
  label: string;
}

/**
 * The project picker's choices: the projects of the entries in order of first
 * appearance, and the project the dialog was opened on (named from the
 * catalog) even when none of its entries is in the period.
 */
export function projectChoices(
  entries: BillableEntry[],
  initialProjectId: string,
  projectNames: ReadonlyMap<string, string>,
): PickerChoice[] {
  const seen = new Map<string, string>();
  for (const e of entries) if (!seen.has(e.projectId)) seen.set(e.projectId, e.projectName);
  const initialName = projectNames.get(initialProjectId);
  if (initialProjectId && !seen.has(initialProjectId) && initialName !== undefined) seen.set(initialProjectId, initialName);
  return [...seen].map(([value, label]) => ({ value, label }));
}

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
  const [period, setPeriod] = useState<TrackedPeriod>('all');
  const [range, setRange] = useState<DayRange>({ from: '', to: '' });
  const [project, setProject] = useState(initialProjectId);
  const [entries, setEntries] = useState<BillableEntry[] | null>(null);
  const [chosen, setChosen] = useState<Set<string>>(new Set());
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    setEntries(null);
    const [start, end] = periodSpan(period, new Date(), range);
    listBillableEntries(clientId, start, end, invoiceId).then(
      (found) => {
        if (!live) return;
        const free = found.filter((e) => !onLines.has(e.entryId));
        setEntries(free);
        setChosen(new Set(free.map((e) => e.entryId)));
        setError(null);
      },
      (e: unknown) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
    // The lines are fixed while the dialog is open.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [clientId, invoiceId, period, range]);

  const projects = useMemo(() => projectChoices(entries ?? [], initialProjectId, projectNames), [entries, initialProjectId, projectNames]);
  const shownProject = projects.some((p) => p.value === project) ? project : '';
  const visible = (entries ?? []).filter((e) => shownProject === '' || e.projectId === shownProject);
  const groups = projects
    .map((p) => ({ ...p, entries: visible.filter((e) => e.projectId === p.value) }))
    .filter((g) => g.entries.length > 0);
  const picked = visible.filter((e) => chosen.has(e.entryId));

  const toggle = (ids: string[], on: boolean) => {
    const next = new Set(chosen);
    for (const id of ids) {
      if (on) next.add(id);
      else next.delete(id);
    }
    setChosen(next);
  };
  const submitLabel = picked.length === 0 ? 'Add time' : `Add ${picked.length} ${picked.length === 1 ? 'entry' : 'entries'}`;

  return (
    <FormDialog
      title="Add tracked time"
      submitLabel={submitLabel}
      canSubmit={picked.length > 0}
      error={error}
      width="lg"
      onClose={onClose}
      onSubmit={() => {
        onAdd(picked);
        onClose();
      }}
    >
      <div className="flex flex-wrap items-center gap-2 pb-3">
        <Picker<TrackedPeriod> look="filter" ariaLabel="Period" value={period} options={PERIODS} onChange={setPeriod} />
        {period === 'range' && (
          <>
            <TextInput
              type="date"
              aria-label="From"
              variant="compact"
              value={range.from}
              max={range.to || undefined}
              onChange={(e) => setRange({ ...range, from: e.target.value })}
            />
            <span className="text-sm text-fg-soft">to</span>
            <TextInput
              type="date"
              aria-label="To"
              variant="compact"
              value={range.to}
              min={range.from || undefined}
              onChange={(e) => setRange({ ...range, to: e.target.value })}
            />
          </>
        )}
        <FilterPicker name="All projects" value={shownProject} options={projects} onChange={setProject} />
        <div className="ml-auto flex gap-2 text-xs">
          <Button
            variant="link"
            size="bare"
            onClick={() =>
              toggle(
                visible.map((e) => e.entryId),
                true,
              )
            }
          >
            Select all
          </Button>
          <Button
            variant="link"
            size="bare"
            onClick={() =>
              toggle(
                visible.map((e) => e.entryId),
                false,
              )
            }
          >
            None
          </Button>
        </div>
      </div>
      {entries === null ? (
        <p className="py-6 text-center text-sm text-fg-soft">Finding billable time...</p>
      ) : visible.length === 0 ? (
        <p className="py-6 text-center text-sm text-fg-soft">
          No approved billable time is waiting to be invoiced for this client{period === 'all' ? '' : ' in this period'}. Approve entries on
          the Timesheet first.
        </p>
      ) : (
        <div className="flex flex-col gap-3">
          {groups.map((g) => {
            const ids = g.entries.map((e) => e.entryId);
            const all = ids.every((id) => chosen.has(id));
            return (
              <div key={g.value} className="rounded-md border border-line">
                <label className="flex items-center gap-2 border-b border-line bg-surface px-3 py-1.5 text-sm font-medium text-fg-strong">
                  <input type="checkbox" aria-label={`Select all ${g.label} time`} checked={all} onChange={() => toggle(ids, !all)} />
                  <span className="flex-1">{g.label}</span>
                  <span className="text-fg-soft tabular-nums">
                    {hundredthsText(g.entries.reduce((s, e) => s + e.quantityHundredths, 0))} h
                  </span>
                </label>
                {g.entries.map((e) => (
                  <label key={e.entryId} className="flex items-center gap-3 px-3 py-1.5 text-sm" data-testid="tracked-entry">
                    <input
                      type="checkbox"
                      aria-label={`${instantDateText(e.startedAt)} ${e.description}`}
                      checked={chosen.has(e.entryId)}
                      onChange={() => toggle([e.entryId], !chosen.has(e.entryId))}
                    />
                    <span className="w-14 text-fg-soft">{instantDayText(e.startedAt)}</span>
                    <span className="min-w-0 flex-1 truncate text-fg">{e.description}</span>
                    <span className="text-fg-muted tabular-nums">{hundredthsText(e.quantityHundredths)} h</span>
                    <span className={`w-24 text-right tabular-nums ${e.amountCents === null ? 'text-danger' : 'text-fg-strong'}`}>
                      {e.amountCents === null ? 'No rate' : centsText(e.amountCents)}
                    </span>
                  </label>
                ))}
              </div>
            );
          })}
        </div>
      )}
      {entries !== null && <p className="pt-3 text-xs text-fg-soft">{selectionStatus(picked)}</p>}
    </FormDialog>
  );
}
