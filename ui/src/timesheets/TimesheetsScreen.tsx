// Timesheets: tracked hours by project or category and day, against the target.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { approve_time_entries, list_time_entries } from '../foundation/commands';
import { useSettings } from '../foundation/settings';
import type { TimeEntry } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';
import { useNavigation } from '../main/navigation';
import type { ScreenProps } from '../main/screens';
import { Segmented, EmptyState, ErrorBanner, LoadingSkeleton, PageHeader, StepNav, type Choice } from '../shared/controls/basic';
import { coalesced } from '../shared/coalesce';
import { Picker } from '../shared/controls/Picker';
import { dayKey, dayStarts, isoWeek, parseDayKey, periodRange, stepPeriod, startOfDay } from '../shared/dates';
import { dailyTarget, weeklyTarget } from '../shared/tracking';
import { useCatalog } from '../shared/useCatalog';
import { DaySummaryPanel } from './DaySummaryPanel';
import { FilterBar } from './FilterBar';
import { readSheetRoute, sheetRoute, type SheetRoute } from './route';
import { buildSheet, daySummary, filterEntries, normalFilters, type RowKind } from './sheet';
import { SheetGrid } from './SheetGrid';
import { Button } from '../shared/controls/Button';

interface Loaded {
  start: number;
  end: number;
  entries: TimeEntry[];
}

const SCALES: Choice<'day' | 'week'>[] = [
  { label: 'Day', value: 'day' },
  { label: 'Week', value: 'week' },
];
const ROWS = [
  { label: 'Project', value: 'project' as RowKind },
  { label: 'Category', value: 'category' as RowKind },
];
const longDay = new Intl.DateTimeFormat(undefined, { weekday: 'long', month: 'long', day: 'numeric' });
const longMonthDay = new Intl.DateTimeFormat(undefined, { month: 'long', day: 'numeric', year: 'numeric' });

export function TimesheetsScreen({ route }: ScreenProps) {
  const { navigate, replace } = useNavigation();
  const { settings } = useSettings();
  const catalog = useCatalog();
  const r = readSheetRoute(route);
  const date = parseDayKey(r.date);
  const range = periodRange(r.scale, date);
  const start = range.start.getTime();
  const end = range.end.getTime();

  const [sheet, setSheet] = useState<Loaded | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [approveError, setApproveError] = useState<string | null>(null);
  const current = useRef({ start, end });
  current.current = { start, end };

  const load = useCallback(async () => {
    const mine = { start, end };
    try {
      const entries = await list_time_entries(start, end - 1);
      if (current.current.start !== mine.start || current.current.end !== mine.end) return;
      setSheet({ ...mine, entries });
      setLoadError(null);
    } catch (e) {
      if (current.current.start === mine.start && current.current.end === mine.end) setLoadError(errorText(e));
    }
  }, [start, end]);

  useEffect(() => {
    void load();
  }, [load]);
  // A burst of suggestions costs two reloads, not one per suggestion.
  const loadOnce = useMemo(() => coalesced(load), [load]);
  useAppEvent('entries-changed', () => void loadOnce());
  useAppEvent('suggestion-ready', () => void loadOnce());

  const go = (patch: Partial<SheetRoute>) => navigate(sheetRoute({ ...r, ...patch }));
  const keep = (patch: Partial<SheetRoute>) => replace(sheetRoute({ ...r, ...patch }));
  const toReview = () => navigate({ name: 'timesheet', scale: r.scale, date: r.date, tab: 'review' });

  const filters = normalFilters(r.filters);
  const shown = useMemo(() => {
    if (!sheet) return null;
    const days = dayStarts(new Date(sheet.start), new Date(sheet.end));
    const entries = filterEntries(sheet.entries, filters, catalog.projectById);
    const grouped = r.rows === 'project' && (r.scale === 'day' || !!filters);
    return {
      days: days.slice(0, -1),
      tally: buildSheet(
        entries,
        days.map((d) => d.getTime()),
        { rows: r.rows, grouped, projects: catalog.projectById },
      ),
      summary: daySummary(entries, sheet.start, sheet.end),
    };
  }, [sheet, r.filters, r.rows, r.scale, catalog.projectById]); // eslint-disable-line react-hooks/exhaustive-deps

  const accept = async (entry: TimeEntry) => {
    try {
      await approve_time_entries([entry.id]);
      setApproveError(null);
      void load();
    } catch (e) {
      setApproveError(errorText(e));
    }
  };

  const now = Date.now();
  const today = startOfDay(new Date(now));
  const crumb = r.scale === 'day' ? longDay.format(date) : `Week ${isoWeek(date)} - ${longMonthDay.format(range.start)}`;
  const target = r.scale === 'day' ? dailyTarget(settings) : weeklyTarget(settings);
  const error = loadError ?? catalog.error ?? approveError;

  return (
    <div className="flex h-full flex-col overflow-y-auto">
      <PageHeader
        title="Timesheets"
        crumb={crumb}
        actions={
          <>
            <StepNav
              unit={r.scale}
              onStep={(n) => go({ date: dayKey(stepPeriod(r.scale, date, n)) })}
              onToday={() => go({ date: dayKey(today) })}
              isCurrent={now >= start && now < end}
            />
            <Segmented name="Scale" value={r.scale} options={SCALES} onChange={(scale) => go({ scale })} />
          </>
        }
      />
      <FilterBar
        filters={filters}
        clients={catalog.clients}
        projects={catalog.projects}
        categories={catalog.categories}
        onChange={(f) => keep({ filters: normalFilters(f) })}
      />
      {error && (
        <div className="px-6 pb-3">
          <ErrorBanner
            text={error}
            onRetry={() => {
              void load();
              void catalog.reload();
            }}
          />
        </div>
      )}
      {!shown ? (
        <LoadingSkeleton />
      ) : (
        <div className="flex flex-col gap-4 px-6 pb-6">
          {r.scale === 'day' && <DaySummaryPanel summary={shown.summary} />}
          <SheetGrid
            sheet={shown.tally}
            days={shown.days}
            scale={sheet && sheet.end - sheet.start > 2 * 86_400_000 ? 'week' : 'day'}
            rows={r.rows}
            target={target}
            catalog={catalog}
            today={today}
            rowsMenu={<Picker look="compact" ariaLabel="Rows" value={r.rows} options={ROWS} onChange={(rows) => keep({ rows })} />}
            empty={
              filters ? (
                <EmptyState
                  title="Nothing matches these filters"
                  action={
                    <Button variant="plain" size="sm" onClick={() => keep({ filters: undefined })}>
                      Clear filters
                    </Button>
                  }
                />
              ) : (
                <EmptyState title={`No time tracked this ${r.scale}`} hint="Tracked and added time shows up here by project and day." />
              )
            }
            onOpenDay={(d) => go({ scale: 'day', date: dayKey(d) })}
            onReview={toReview}
            onAccept={(e) => void accept(e)}
          />
        </div>
      )}
    </div>
  );
}
