// The parts of "Add tracked time": the period, range and project filters with
// Select all / None, and the entries grouped by project with a checkbox each.
import { Button } from '../../shared/controls/Button';
import { TextInput } from '../../shared/controls/inputs';
import { FilterPicker, Picker } from '../../shared/controls/Picker';
import { centsText, hundredthsText, instantDateText, instantDayText } from '../money';
import { PERIODS, type DayRange, type PickerChoice, type TrackedGroup, type TrackedPeriod } from './tracked';

export function TrackedFilters({
  period,
  setPeriod,
  range,
  setRange,
  projects,
  shownProject,
  setProject,
  onAll,
}: {
  period: TrackedPeriod;
  setPeriod: (p: TrackedPeriod) => void;
  range: DayRange;
  setRange: (r: DayRange) => void;
  projects: PickerChoice[];
  shownProject: string;
  setProject: (id: string) => void;
  onAll: (on: boolean) => void;
}) {
  return (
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
        <Button variant="link" size="bare" onClick={() => onAll(true)}>
          Select all
        </Button>
        <Button variant="link" size="bare" onClick={() => onAll(false)}>
          None
        </Button>
      </div>
    </div>
  );
}

export function TrackedGroups({
  groups,
  chosen,
  toggle,
}: {
  groups: TrackedGroup[];
  chosen: Set<string>;
  toggle: (ids: string[], on: boolean) => void;
}) {
  return (
    <div className="flex flex-col gap-3">
      {groups.map((g) => {
        const ids = g.entries.map((e) => e.entryId);
        const all = ids.every((id) => chosen.has(id));
        return (
          <div key={g.value} className="rounded-md border border-line">
            <label className="flex items-center gap-2 border-b border-line bg-surface px-3 py-1.5 text-sm font-medium text-fg-strong">
              <input type="checkbox" aria-label={`Select all ${g.label} time`} checked={all} onChange={() => toggle(ids, !all)} />
              <span className="flex-1">{g.label}</span>
              <span className="text-fg-soft tabular-nums">{hundredthsText(g.entries.reduce((s, e) => s + e.quantityHundredths, 0))} h</span>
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
  );
}
