// Time Entries: every entry of a range, narrowed by filters and a search, as
// totals per group and bucket, as charts or as a sortable log.
import { useEffect, useMemo, useRef, useState } from 'react';
import { entry_rollup } from '../foundation/commands';
import { useAppEvent } from '../foundation/useAppEvent';
import { useNavigation } from '../main/navigation';
import type { ScreenProps } from '../main/screens';
import {
  EmptyState,
  ErrorBanner,
  LoadingSkeleton,
  PageHeader,
  Segmented,
  StatCard,
  StepNav,
  Tabs,
  type Choice,
} from '../shared/controls/basic';
import { Picker } from '../shared/controls/Picker';
import { dayKey, dayStarts, parseDayKey, periodLabel, rollupBoundaries, startOfDay, type Period } from '../shared/dates';
import { countText, durationText, shortDate } from '../shared/format';
import { useCatalog } from '../shared/useCatalog';
import { ChartsView } from './ChartsView';
import { EntryLog } from './EntryLog';
import { ExportMenu } from './ExportMenu';
import { FilterRow } from './FilterRow';
import { RollupTable } from './RollupTable';
import {
  analysisRoute,
  entryQuery,
  hasFilters,
  readAnalysisRoute,
  stackOf,
  type AnalysisGroup,
  type AnalysisRoute,
  type AnalysisView,
} from './route';
import type { Metric, RollupRow, Unit } from './rollup';
import { analysisSpan, stepAnalysis, type AnalysisRange } from './span';
import { useCommand } from '../shared/useCommand';
import { ViewsMenu } from './ViewsMenu';
import { Button } from '../shared/controls/Button';

const RANGES: { label: string; value: AnalysisRange }[] = [
  { label: 'Day', value: 'day' },
  { label: 'Week', value: 'week' },
  { label: 'Month', value: 'month' },
  { label: 'Last 30 days', value: '30d' },
  { label: 'Year', value: 'year' },
];
const UNITS: Record<AnalysisRange, string> = { day: 'day', week: 'week', month: 'month', '30d': '30 days', year: 'year' };
const GROUPS: { label: string; value: AnalysisGroup }[] = [
  { label: 'Category', value: 'category' },
  { label: 'Project', value: 'project' },
  { label: 'Client', value: 'client' },
  { label: 'App', value: 'app' },
  { label: 'Status', value: 'status' },
];
const STACKS: { label: string; value: Period }[] = [
  { label: 'Day', value: 'day' },
  { label: 'Week', value: 'week' },
  { label: 'Month', value: 'month' },
];
const UNIT_CHOICES: Choice<Unit>[] = [
  { label: 'h', value: 'h' },
  { label: '%', value: '%' },
];
/** Program events come in bursts; the totals run once the burst is over. */
export const EVENT_SETTLE_MS = 300;

interface Totals {
  total: RollupRow | undefined;
  activeDays: number;
  apps: string[];
}

const sum = (rows: RollupRow[]) =>
  rows.reduce((a, r) => ({ ...a, ms: a.ms + r.ms, entries: a.entries + r.entries, approvedMs: a.approvedMs + r.approvedMs }), {
    key: null,
    bucket: 0,
    ms: 0,
    entries: 0,
    approvedMs: 0,
    pending: 0,
    billableMs: 0,
  } as RollupRow);

function crumb(range: AnalysisRange, date: Date, span: { start: Date; end: Date }): string {
  if (range === 'year') return String(date.getFullYear());
  if (range === '30d') return `${shortDate(span.start)} – ${shortDate(new Date(span.end.getTime() - 1))}`;
  return periodLabel(range, date);
}

export function EntryAnalysisScreen({ route }: ScreenProps) {
  const { navigate, replace } = useNavigation();
  const catalog = useCatalog();
  const r = readAnalysisRoute(route);
  const keep = (patch: Partial<AnalysisRoute>) => replace(analysisRoute({ ...r, ...patch }));
  const date = parseDayKey(r.date);
  const span = analysisSpan(r.range, date);
  const query = useMemo(() => entryQuery(r), [JSON.stringify(r)]); // eslint-disable-line react-hooks/exhaustive-deps
  const stackBy = stackOf(r);
  const boundaries = useMemo(
    () => rollupBoundaries({ start: new Date(query.startMs), end: new Date(query.endMs) }, stackBy),
    [query, stackBy],
  );

  const [metric, setMetric] = useState<Metric>('time');
  const [unit, setUnit] = useState<Unit>('h');
  const [version, setVersion] = useState(0);

  const totals = useCommand<Totals>(async () => {
    const whole = [query.startMs, query.endMs];
    const days = dayStarts(new Date(query.startMs), new Date(query.endMs)).map((d) => d.getTime());
    const { app: _app, ...withoutApp } = query;
    const [all, perDay, apps] = await Promise.all([
      entry_rollup(query, whole, 'none'),
      entry_rollup(query, days, 'none'),
      entry_rollup(withoutApp, whole, 'app'),
    ]);
    return {
      total: sum(all),
      activeDays: new Set(perDay.filter((d) => d.ms > 0).map((d) => d.bucket)).size,
      apps: apps
        .filter((a) => a.key !== null)
        .sort((a, b) => b.ms - a.ms)
        .map((a) => a.key as string),
    };
  }, JSON.stringify(query));

  // Reload everything once a burst of program events has settled.
  const settle = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const onChanged = () => {
    clearTimeout(settle.current);
    settle.current = setTimeout(() => {
      void totals.retry();
      setVersion((v) => v + 1);
    }, EVENT_SETTLE_MS);
  };
  useEffect(() => () => clearTimeout(settle.current), []);
  useAppEvent('entries-changed', onChanged);
  useAppEvent('suggestion-ready', onChanged);

  const now = Date.now();
  const t = totals.data?.total;
  const filtered = hasFilters(r.filters);
  const empty = !totals.loading && !totals.error && totals.data && (t?.entries ?? 0) === 0;
  const tabs: { label: string; value: AnalysisView }[] = [
    { label: 'Table', value: 'table' },
    { label: 'Charts', value: 'charts' },
    { label: 'Log', value: 'log' },
  ];

  return (
    <div className="flex h-full flex-col overflow-y-auto">
      <PageHeader
        title="Time Entries"
        crumb={crumb(r.range, date, span)}
        actions={
          <>
            <StepNav
              unit={UNITS[r.range]}
              onStep={(n) => keep({ date: dayKey(stepAnalysis(r.range, date, n)) })}
              onToday={() => keep({ date: dayKey(startOfDay(new Date(now))) })}
              isCurrent={now >= span.start.getTime() && now < span.end.getTime()}
            />
            <Picker
              look="compact"
              ariaLabel="Date range"
              value={r.range}
              options={RANGES}
              onChange={(range) => keep({ range, stackBy: undefined })}
            />
            <ViewsMenu current={analysisRoute(r)} onOpen={navigate} />
            <ExportMenu query={query} />
          </>
        }
      />
      <FilterRow
        filters={r.filters}
        categories={catalog.categories}
        projects={catalog.projects}
        clients={catalog.clients}
        apps={totals.data?.apps ?? []}
        onChange={(filters) => keep({ filters })}
      />
      <div className="flex flex-col gap-4 px-6 pb-6">
        {totals.error && <ErrorBanner text={totals.error} onRetry={totals.retry} />}
        {!totals.data && totals.loading ? (
          <LoadingSkeleton />
        ) : (
          <div className="shape-grid grid grid-cols-2 gap-3 lg:grid-cols-4">
            <StatCard label="Time" value={durationText(t?.ms ?? 0)} pressed={metric === 'time'} onPress={() => setMetric('time')} />
            <StatCard label="Entries" value={String(t?.entries ?? 0)} pressed={metric === 'entries'} onPress={() => setMetric('entries')} />
            <StatCard
              label="Approved"
              value={`${t && t.ms > 0 ? Math.round((t.approvedMs / t.ms) * 100) : 0}%`}
              tone="accent"
              pressed={metric === 'approved'}
              onPress={() => setMetric('approved')}
            />
            <StatCard
              label="Daily avg"
              value={durationText(totals.data?.activeDays ? (t?.ms ?? 0) / totals.data.activeDays : 0)}
              sub={`over ${countText(totals.data?.activeDays ?? 0, 'active day')}`}
            />
          </div>
        )}
        <div className="flex flex-wrap items-end gap-3">
          <Tabs value={r.view} tabs={tabs} onChange={(view) => keep({ view })} />
          <div className={`ml-auto flex items-center gap-2 text-xs text-fg-soft ${r.view === 'log' ? 'invisible' : ''}`}>
            {r.view === 'table' && (
              <>
                Group:
                <Picker look="compact" ariaLabel="Group" value={r.groupBy} options={GROUPS} onChange={(groupBy) => keep({ groupBy })} />
              </>
            )}
            Stack:
            <Picker look="compact" ariaLabel="Stack" value={stackBy} options={STACKS} onChange={(s) => keep({ stackBy: s })} />
            {r.view === 'table' && metric === 'time' && <Segmented name="Unit" value={unit} options={UNIT_CHOICES} onChange={setUnit} />}
          </div>
        </div>
        {empty ? (
          filtered ? (
            <EmptyState
              title="No entries match"
              hint="Try a wider date range or fewer filters."
              action={
                <Button variant="plain" size="sm" onClick={() => keep({ filters: {} })}>
                  Clear filters
                </Button>
              }
            />
          ) : (
            <EmptyState title="No entries in this range" hint="Tracked time turns into entries as you work." />
          )
        ) : r.view === 'table' ? (
          <RollupTable
            query={query}
            boundaries={boundaries}
            stackBy={stackBy}
            groupBy={r.groupBy}
            metric={metric}
            unit={unit}
            catalog={catalog}
            version={version}
          />
        ) : r.view === 'charts' ? (
          <ChartsView query={query} boundaries={boundaries} stackBy={stackBy} catalog={catalog} version={version} />
        ) : (
          <EntryLog query={query} catalog={catalog} version={version} />
        )}
      </div>
    </div>
  );
}
