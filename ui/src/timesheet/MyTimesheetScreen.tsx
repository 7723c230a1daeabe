// My Timesheet: the user's own entries of a day, week or month as a table,
// with what waits for review, what is approved and the time against the target.
import { useEffect, useMemo, useRef, useState } from 'react';
import {
  approve_time_entries,
  delete_time_entries,
  unapprove_time_entries,
  update_time_entries,
  update_time_entry,
} from '../foundation/commands';
import { isPrimaryShortcut, isTextInput, shortcutLabel } from '../foundation/platform';
import { useSettings } from '../foundation/settings';
import type { TimeEntry } from '../foundation/types';
import { useNavigation } from '../main/navigation';
import type { ScreenProps } from '../main/screens';
import { ReviewColumn } from '../review/EntryReviewPanel';
import { useEntryReview } from '../review/useEntryReview';
import { EmptyState, ErrorBanner, PageHeader, PeriodChoice, StepNav, Tabs } from '../shared/controls/basic';
import { ConfirmDialog } from '../shared/controls/dialogs';
import { dayKey, parseDayKey, periodLabel, periodRange, startOfDay, stepPeriod, type Period } from '../shared/dates';
import { isInProgress, isReviewable, totalDuration } from '../shared/entries';
import { countText, durationText } from '../shared/format';
import { periodTarget } from '../shared/tracking';
import { useCatalog } from '../shared/useCatalog';
import { AddTimeDialog } from './AddTimeDialog';
import { SelectionBar } from './BulkBar';
import { readColumns, writeColumns, type Columns } from './columns';
import type { RowActions } from './EntryRow';
import { EntryTable } from './EntryTable';
import { approvable, filterList, groupEntries, inTab, summarize, type Tab } from './model';
import { readTimesheetRoute, timesheetRoute, type TimesheetRoute } from './route';
import { useSelectionStore } from './selection';
import { SummaryCards } from './SummaryCards';
import { ToolRow } from './ToolRow';
import { useTimesheetEntries } from './useTimesheetEntries';

const DAY = 86_400_000;
const entriesText = (n: number) => countText(n, 'entry', 'entries');
const weekday = new Intl.DateTimeFormat(undefined, { weekday: 'short' });

function emptyTitle(tab: Tab, scale: Period, date: Date): string {
  if (tab === 'review') return `All caught up for ${scale === 'day' ? weekday.format(date) : `this ${scale}`}`;
  if (tab === 'processing') return 'Nothing is being categorized';
  if (tab === 'approved') return 'Nothing approved yet';
  return 'No entries in this range';
}

export function MyTimesheetScreen({ route }: ScreenProps) {
  const { navigate, replace } = useNavigation();
  const { settings } = useSettings();
  const catalog = useCatalog();
  const review = useEntryReview();
  const r = readTimesheetRoute(route);
  const date = parseDayKey(r.date);
  const range = periodRange(r.scale, date);
  const start = range.start.getTime();
  const end = range.end.getTime();
  const data = useTimesheetEntries(start, end);

  const selection = useSelectionStore();
  const [categoryFilter, setCategoryFilter] = useState('');
  const [projectFilter, setProjectFilter] = useState('');
  const [columns, setColumns] = useState<Columns>(readColumns);
  const [adding, setAdding] = useState(false);
  const [confirmApprove, setConfirmApprove] = useState<TimeEntry[] | null>(null);
  const [confirmDelete, setConfirmDelete] = useState<TimeEntry[] | null>(null);

  useEffect(() => selection.clear(), [selection, start, end]);

  // A month holds thousands of entries: everything worked out over them follows the list, the range and the
  // choices. The selection lives outside this screen's state, so ticking a box draws its row, the select-all
  // box and the bulk bar, and nothing here. The running entry's time counts up to when the list was last read.
  const now = Date.now();
  const listedAt = useMemo(() => Date.now(), [data.entries, start, end]);
  const shown = useMemo(() => data.entries.filter((e) => e.startedAt >= start && e.startedAt < end), [data.entries, start, end]);
  const filtered = useMemo(() => filterList(shown, r.tab, categoryFilter, projectFilter), [shown, r.tab, categoryFilter, projectFilter]);
  const groups = useMemo(() => groupEntries(filtered, r.groupBy, catalog, listedAt), [filtered, r.groupBy, catalog, listedAt]);
  const days = Math.round((end - start) / DAY);
  const targetMs = periodTarget(settings, r.scale, days);
  const summary = useMemo(
    () => summarize(shown, catalog.categoryById, targetMs, listedAt),
    [shown, catalog.categoryById, targetMs, listedAt],
  );
  const counts = useMemo(() => {
    const toReview = shown.filter(isReviewable);
    return {
      toReview,
      approveAll: approvable(toReview),
      processing: shown.filter(isInProgress).length,
      approved: shown.filter((e) => inTab(e, 'approved')).length,
    };
  }, [shown]);
  const { toReview, approveAll: approveAllList } = counts;

  const keep = (patch: Partial<TimesheetRoute>) => replace(timesheetRoute({ ...r, ...patch }));
  const go = (patch: Partial<TimesheetRoute>) => {
    review.select(null);
    navigate(timesheetRoute({ ...r, ...patch }));
  };

  const approve = async (list: TimeEntry[]) => {
    const ids = approvable(list).map((e) => e.id);
    if (ids.length === 0) return;
    if (await data.run(() => approve_time_entries(ids))) selection.clear();
  };
  const unapprove = async (ids: string[], clear: boolean) => {
    if ((await data.run(() => unapprove_time_entries(ids))) && clear) selection.clear();
  };
  const remove = async (list: TimeEntry[]) => {
    setConfirmDelete(null);
    const ids = list.map((e) => e.id);
    if (review.selectedId && ids.includes(review.selectedId)) review.select(null);
    await data.run(() => delete_time_entries(ids));
    selection.clear();
    data.reload();
  };

  // One object for every row, whose functions reach this render's state through a ref: a row's props stay
  // the same unless its own entry, flag or tint changes.
  const latest = useRef<RowActions>(null!);
  latest.current = {
    toggle: (e) => selection.toggle(e.id),
    open: (e) => review.select(e.id),
    patch: (e, patch) => void data.run(() => update_time_entry(e.id, patch)),
    accept: (e) => void approve([e]),
    unapprove: (e) => void unapprove([e.id], false),
    openInCalendar: (e) => navigate({ name: 'calendar', scale: 'day', date: dayKey(new Date(e.startedAt)), entryId: e.id }),
    split: (e) => review.beginSplit(false, e.id),
    remove: (e) => setConfirmDelete([e]),
  };
  const actions = useMemo<RowActions>(
    () => ({
      toggle: (e) => latest.current.toggle(e),
      open: (e) => latest.current.open(e),
      patch: (e, patch) => latest.current.patch(e, patch),
      accept: (e) => latest.current.accept(e),
      unapprove: (e) => latest.current.unapprove(e),
      openInCalendar: (e) => latest.current.openInCalendar(e),
      split: (e) => latest.current.split(e),
      remove: (e) => latest.current.remove(e),
    }),
    [],
  );

  const openApproveAll = () => approveAllList.length > 0 && setConfirmApprove(approveAllList);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Enter' && e.shiftKey && isPrimaryShortcut(e) && !isTextInput(e.target)) {
        e.preventDefault();
        openApproveAll();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  const tabs = [
    { label: 'To review', value: 'review' as Tab, count: toReview.length },
    { label: 'Processing', value: 'processing' as Tab, count: counts.processing },
    { label: 'Approved', value: 'approved' as Tab, count: counts.approved },
    { label: 'All', value: 'all' as Tab, count: shown.length },
  ];
  const hint =
    r.tab === 'review' && summary.inProgress > 0
      ? `${entriesText(summary.inProgress)} still categorizing.`
      : r.tab === 'all'
        ? 'Tracked time turns into entries here as you work. Add time for anything the tracker missed.'
        : undefined;
  const error = data.loadError ?? data.actionError;

  return (
    <div className="flex h-full flex-col overflow-y-auto">
      <PageHeader
        title="My Timesheet"
        crumb={periodLabel(r.scale, date)}
        actions={
          <>
            <StepNav
              unit={r.scale}
              onStep={(n) => go({ date: dayKey(stepPeriod(r.scale, date, n)) })}
              onToday={() => go({ date: dayKey(startOfDay(new Date(now))) })}
              isCurrent={now >= start && now < end}
            />
            <PeriodChoice value={r.scale} onChange={(scale) => go({ scale })} />
          </>
        }
      />
      <div className="flex flex-col gap-4 px-6 pb-6">
        <SummaryCards s={summary} />
        <Tabs value={r.tab} tabs={tabs} onChange={(tab) => keep({ tab })} />
        <ToolRow
          groupBy={r.groupBy}
          categoryFilter={categoryFilter}
          projectFilter={projectFilter}
          categories={catalog.categories}
          projects={catalog.projects}
          columns={columns}
          toReview={toReview.length}
          canApproveAll={approveAllList.length > 0}
          onGroupBy={(groupBy) => keep({ groupBy })}
          onCategoryFilter={setCategoryFilter}
          onProjectFilter={setProjectFilter}
          onColumns={(c) => {
            setColumns(c);
            writeColumns(c);
          }}
          onAddTime={() => setAdding(true)}
          onReview={() => navigate({ name: 'calendar', scale: r.scale === 'month' ? 'week' : r.scale, date: r.date, review: true })}
          onApproveAll={openApproveAll}
        />
        <SelectionBar
          shown={shown}
          selection={selection}
          categories={catalog.categories}
          onApprove={(selected) => void approve(selected)}
          onUnapprove={(ids) => void unapprove(ids, true)}
          onPatch={(selected, patch) =>
            void data.run(() =>
              update_time_entries(
                selected.map((e) => e.id),
                patch,
              ),
            )
          }
          onDelete={setConfirmDelete}
        />
        {error && <ErrorBanner text={error} onRetry={data.loadError ? () => void data.rebuild() : undefined} />}
        {/* The review panel sits beside the table where both fit with every chosen column at its least
            width; in a narrower window it lies over the table's right edge instead, so the page never
            scrolls sideways and no column is dropped. */}
        <div className="@container/sheet relative flex items-start gap-4">
          <EntryTable
            groups={groups}
            filtered={filtered}
            loading={data.loading}
            empty={<EmptyState title={emptyTitle(r.tab, r.scale, date)} hint={hint} />}
            scale={r.scale}
            columns={columns}
            projects={catalog.projects}
            categories={catalog.categories}
            selection={selection}
            activeId={review.selectedId}
            now={listedAt}
            onSelectAll={(all) => selection.set(all ? new Set(filtered.map((e) => e.id)) : new Set())}
            actions={actions}
          />
          {review.detail && (
            <aside className="absolute top-0 right-0 z-10 w-[320px] bg-canvas shadow-[-1rem_0_1.5rem_0_var(--color-canvas)] @min-[62rem]/sheet:static @min-[62rem]/sheet:shrink-0 @min-[62rem]/sheet:shadow-none">
              <ReviewColumn review={review} entries={data.entries} onClose={() => review.select(null)} />
            </aside>
          )}
        </div>
      </div>
      {adding && (
        <AddTimeDialog
          date={date}
          categories={catalog.categories}
          projects={catalog.projects}
          close={() => setAdding(false)}
          created={() => data.reload()}
        />
      )}
      {confirmApprove && (
        <ConfirmDialog
          title={`Approve ${entriesText(confirmApprove.length)}, ${durationText(totalDuration(confirmApprove, now))}?`}
          text={
            toReview.length > confirmApprove.length
              ? `${entriesText(toReview.length - confirmApprove.length)} marked "Needs you" stay pending until you choose a category.`
              : 'Each entry keeps the category and project it has now.'
          }
          confirmLabel="Approve"
          tone="default"
          onConfirm={() => {
            const list = confirmApprove;
            setConfirmApprove(null);
            void approve(list);
          }}
          onCancel={() => setConfirmApprove(null)}
        />
      )}
      {confirmDelete && (
        <ConfirmDialog
          title={`Delete ${entriesText(confirmDelete.length)}?`}
          text={`${entriesText(confirmDelete.length)}, their captured activity, and their assigned categories and projects will be removed together. Other entries keep their time but lose these links. Undo with ${shortcutLabel('Z')}.`}
          confirmLabel="Delete"
          onConfirm={() => void remove(confirmDelete)}
          onCancel={() => setConfirmDelete(null)}
        />
      )}
    </div>
  );
}
