// The calendar: a day, week or month of time entries, a review run walked
// with the keyboard, drawing new sessions on the day, and the review panel or
// the period summary in the right-hand column.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { create_time_entry, delete_time_entry, list_time_entries } from '../foundation/commands';
import { isTextInput } from '../foundation/platform';
import { useSettings } from '../foundation/settings';
import type { TimeEntry } from '../foundation/types';
import { useNavigation } from '../main/navigation';
import { undoableToastText, useShowToast } from '../main/Toast';
import type { ScreenProps } from '../main/screens';
import { AiBanner, useAiStatus } from '../review/AiBanner';
import { ReviewColumn } from '../review/EntryReviewPanel';
import { useEntryReview } from '../review/useEntryReview';
import { ErrorBanner, PageHeader, PeriodChoice, StepNav } from '../shared/controls/basic';
import { bucketOf, dayKey, parseDayKey, periodLabel, stepPeriod, type Period } from '../shared/dates';
import { entryStatus, runningEntry } from '../shared/entries';
import { durationText } from '../shared/format';
import { periodTarget } from '../shared/tracking';
import { useCatalog } from '../shared/useCatalog';
import { colourOf } from '../timesheets/labels';
import { DayView } from './DayView';
import type { BlockLabels, BlockStatus } from './EntryBlock';
import type { Span } from './geometry';
import {
  calendarRange,
  entriesSummary,
  monthCells,
  monthGrid,
  nextToReview,
  readCalendarRoute,
  rollupSummary,
  shownEntries,
  stepSelection,
  toReview,
} from './model';
import { MonthView } from './MonthView';
import { Summary } from './Summary';
import { useCalendarData } from './useCalendarData';
import { WeekView } from './WeekView';
import { Button } from '../shared/controls/Button';

const longDay = new Intl.DateTimeFormat(undefined, { weekday: 'long', month: 'long', day: 'numeric' });
const UNITS: Record<Period, string> = { day: 'day', week: 'week', month: 'month' };

export function CalendarScreen({ route }: ScreenProps) {
  const { replace } = useNavigation();
  const { settings } = useSettings();
  const catalog = useCatalog();
  const ai = useAiStatus();
  const r = readCalendarRoute(route);
  const range = useMemo(() => calendarRange(r), [r.scale, r.date]); // eslint-disable-line react-hooks/exhaustive-deps
  const { data, full, light, rollupReady } = useCalendarData(r.scale, range);
  const review = useEntryReview(r.entryId ?? null);
  const showToast = useShowToast();
  const [run, setRun] = useState(false);
  const [actionError, setActionError] = useState<string | null>(null);
  const now = data.now;
  // A failed create or delete is said until the next reload that succeeds.
  useEffect(() => setActionError(null), [data.entries]);

  const shown = useMemo(() => shownEntries(data.entries, range, now), [data.entries, range, now]);
  const reviewList = useMemo(() => toReview(shown, r.scale), [shown, r.scale]);
  const look = useMemo(() => ({ categoryById: catalog.categoryById, colourOf }), [catalog.categoryById]);

  const go = (patch: Partial<{ scale: Period; date: string }>) => {
    setRun(false);
    review.select(null);
    replace({ name: 'calendar', scale: r.scale, date: r.date, ...patch });
  };

  // A route with review starts a run once the data is loaded (once).
  const runStarted = useRef(false);
  const startRun = useCallback(
    (list: TimeEntry[]) => {
      if (r.scale === 'month') return;
      setRun(true);
      review.select(list[0]?.id ?? null);
    },
    [r.scale, review],
  );
  useEffect(() => {
    if (r.review && !data.loading && !runStarted.current) {
      runStarted.current = true;
      startRun(reviewList);
    }
  }, [r.review, data.loading, reviewList, startRun]);

  /** After an accept, reject or deletion in a run: the next entry to review, or "All caught up". */
  const afterAction = async (acted: TimeEntry) => {
    if (!run) return;
    const key = `${r.scale}:${range.start.getTime()}`;
    try {
      const entries = await list_time_entries(range.start.getTime(), range.end.getTime() - 1);
      if (key !== `${r.scale}:${range.start.getTime()}`) return;
      const list = toReview(shownEntries(entries, range, Date.now()), r.scale);
      review.select(nextToReview(list, acted));
    } catch (e) {
      setActionError(errorText(e));
    }
  };

  const closePanel = () => {
    setRun(false);
    review.select(null);
  };

  const create = async (span: Span) => {
    try {
      const created = await create_time_entry({ ...span, description: 'Untitled session', review: true });
      setActionError(null);
      await light();
      review.select(created.id);
    } catch (e) {
      setActionError(errorText(e));
    }
  };

  // Keys of the screen (the panel has its own).
  const keys = useRef<(e: KeyboardEvent) => void>(() => undefined);
  keys.current = (e: KeyboardEvent) => {
    if (isTextInput(e.target) || e.metaKey || e.ctrlKey || e.altKey) return;
    if (document.querySelector('[role=dialog],[role=alertdialog]')) return;
    const key = e.key.toLowerCase();
    if (e.key === 'Escape' && run && !review.detail) setRun(false);
    else if (key === 'r' && r.scale !== 'month') startRun(reviewList);
    else if (key === 'j' || key === 'k') {
      const list = run ? reviewList : shown;
      const id = stepSelection(list, review.selectedId, key === 'j' ? 1 : -1);
      if (id) review.select(id);
    } else if ((e.key === 'Backspace' || e.key === 'Delete') && review.selectedId) {
      const entry = review.detail?.entry;
      if (!entry || entry.status === 'approved') return;
      e.preventDefault();
      delete_time_entry(entry.id).then(
        () => {
          showToast(undoableToastText('Deleted'));
          if (run) void afterAction(entry);
          else review.select(null);
        },
        (err) => setActionError(errorText(err)),
      );
    }
  };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => keys.current(e);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // Accepting, rejecting or deleting in the panel during a run moves to the next entry.
  const runReview = useMemo(() => {
    if (!run) return review;
    const acting = (act: (id?: string) => Promise<boolean>) => async (id?: string) => {
      const entry = review.detail?.entry;
      const ok = await act(id);
      if (ok && entry) await afterAction(entry);
      return ok;
    };
    return { ...review, accept: acting(review.accept), reject: acting(review.reject), remove: acting(review.remove) };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [review, run]);

  const running = runningEntry(shown, now);
  const statusOf = (e: TimeEntry): BlockStatus => (running?.id === e.id ? 'recording' : entryStatus(e));
  // One labels object per category and project pair while the catalog
  // stays, so the memoised blocks see the same labels on every draw.
  const labelsOf = useMemo(() => {
    const cache = new Map<string, BlockLabels>();
    return (e: TimeEntry): BlockLabels => {
      const key = `${e.categoryId ?? ''}\u0000${e.projectId ?? ''}`;
      let labels = cache.get(key);
      if (!labels) {
        const c = e.categoryId ? catalog.categoryById.get(e.categoryId) : undefined;
        const p = e.projectId ? catalog.projectById.get(e.projectId) : undefined;
        labels = {
          category: c ? { name: c.name, colour: colourOf(c) } : null,
          project: p ? { name: p.name, colour: colourOf(p) } : null,
        };
        cache.set(key, labels);
      }
      return labels;
    };
  }, [catalog.categoryById, catalog.projectById]);

  const date = parseDayKey(r.date);
  const openDay = (d: Date) => go({ scale: 'day', date: dayKey(d) });
  const days = r.scale === 'day' ? 1 : r.scale === 'week' ? 7 : new Date(date.getFullYear(), date.getMonth() + 1, 0).getDate();
  const grid = r.scale === 'month' ? monthGrid(range) : null;
  const summary =
    grid !== null
      ? rollupSummary(
          data.rollup,
          grid.days.findIndex((d) => d.getTime() === range.start.getTime()),
          days,
          look,
        )
      : entriesSummary(shown, reviewList.length, look, now);
  const target = periodTarget(settings, r.scale, days);
  const current = now >= range.start.getTime() && now < range.end.getTime();
  const selectedShown = !!review.detail && shown.some((e) => e.id === review.detail?.entry.id);
  const pickOnTimeline = r.scale !== 'month' && selectedShown;
  const split = review.splitting?.stage === 'pick' && review.detail ? { entryId: review.detail.entry.id, at: review.splitting.at } : null;
  const position = run && review.selectedId ? reviewList.findIndex((e) => e.id === review.selectedId) : -1;
  const reviewedMs = summary.reviewedMs;
  // Only entries the suggestion engine is working on; a recording entry is not "categorizing".
  const processing = shown.filter((e) => entryStatus(e) === 'processing').length;

  const timeline = {
    entries: shown,
    now,
    selectedId: review.selectedId,
    statusOf,
    labelsOf,
    onSelect: review.select,
    split,
    onPickSplit: review.pickSplit,
  };

  return (
    <div className="flex h-full flex-col" data-testid="calendar">
      <PageHeader
        title={r.scale === 'day' ? longDay.format(date) : periodLabel(r.scale, date)}
        actions={
          <>
            {reviewList.length > 0 && (
              <button
                type="button"
                onClick={() => startRun(reviewList)}
                className="flex items-center gap-2 rounded-full border border-review/50 bg-review/10 px-3 py-1 text-sm text-review hover:bg-review/20"
              >
                Review {reviewList.length} pending
                <kbd className="rounded border border-review/40 px-1 text-[0.625rem]">R</kbd>
              </button>
            )}
            <StepNav
              unit={UNITS[r.scale]}
              isCurrent={current}
              onStep={(n) => go({ date: dayKey(stepPeriod(r.scale, date, n)) })}
              onToday={() => go({ date: dayKey(bucketOf(Date.now())) })}
            />
            <PeriodChoice value={r.scale} onChange={(scale) => go({ scale })} />
          </>
        }
      />
      <div className="flex flex-col gap-2 px-6 empty:hidden">
        <AiBanner status={ai} />
        {(data.error || actionError) && (
          <ErrorBanner
            text={(actionError ?? data.error) as string}
            onRetry={() => {
              setActionError(null);
              void full();
            }}
          />
        )}
      </div>
      <div className="shape-grid1 flex min-h-0 flex-1 gap-4 p-4 pt-2">
        <div className="shape-cell flex min-h-0 min-w-0 flex-1 flex-col overflow-hidden rounded-xl border border-line bg-panel">
          {r.scale === 'day' && (
            <DayView
              {...timeline}
              dayStart={range.start.getTime()}
              dayEnd={range.end.getTime()}
              segments={data.segments}
              breaks={data.breaks}
              loading={data.loading}
              onClearSelection={closePanel}
              onCreate={(span) => void create(span)}
            />
          )}
          {r.scale === 'week' && (
            <WeekView {...timeline} weekStart={range.start} breaks={data.breaks} loading={data.loading} onOpenDay={openDay} />
          )}
          {grid && (
            <MonthView
              cells={monthCells(data.rollup, grid.days, look)}
              month={date.getMonth()}
              now={now}
              ready={rollupReady}
              loading={data.loading}
              onOpenDay={openDay}
            />
          )}
        </div>
        <aside className="shape-cell flex w-[320px] shrink-0 flex-col overflow-y-auto rounded-xl border border-line bg-panel p-4">
          {review.detail ? (
            <ReviewColumn
              review={runReview}
              catalog={catalog}
              entries={shown}
              pickOnTimeline={pickOnTimeline}
              runPosition={position >= 0 ? { n: position + 1, total: reviewList.length } : null}
              onClose={closePanel}
            />
          ) : run ? (
            <div className="flex flex-col items-center gap-2 py-10 text-center">
              <span className="flex size-10 items-center justify-center rounded-full bg-accent-soft text-lg text-accent-text">✓</span>
              <h2 className="text-sm font-semibold text-fg-strong">All caught up</h2>
              <p className="text-xs text-fg-soft">
                {durationText(reviewedMs)} reviewed {r.scale === 'day' ? 'today' : 'this week'}
                {processing > 0 && ` · ${processing} still categorizing`}
              </p>
              <Button variant="plain" size="sm" className="mt-2" onClick={() => setRun(false)}>
                Back to summary
              </Button>
            </div>
          ) : (
            <Summary scale={r.scale} summary={summary} target={target} processing={processing} segments={data.segments} now={now} />
          )}
        </aside>
      </div>
    </div>
  );
}
