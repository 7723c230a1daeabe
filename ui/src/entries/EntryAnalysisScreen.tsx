// Time Entries: every entry of a range, narrowed by filters and a search, as
// totals per group and bucket, as charts or as a sortable log.
import { useMemo, useState } from 'react';
import { useNavigation } from '../main/navigation';
import type { ScreenProps } from '../main/screens';
import { ErrorBanner, PageHeader, StepNav } from '../shared/controls/basic';
import { Picker } from '../shared/controls/Picker';
import { dayKey, parseDayKey, rollupBoundaries, startOfDay } from '../shared/dates';
import { useCatalog } from '../shared/useCatalog';
import { AnalysisControls } from './AnalysisControls';
import { AnalysisResults } from './AnalysisResults';
import { AnalysisStats } from './AnalysisStats';
import { ExportMenu } from './ExportMenu';
import { FilterRow } from './FilterRow';
import { analysisRoute, entryQuery, hasFilters, readAnalysisRoute, stackOf, type AnalysisRoute, type EntryQuery } from './route';
import type { Metric, Unit } from './rollup';
import { analysisCrumb, analysisSpan, stepAnalysis, type AnalysisRange } from './span';
import { useAnalysisTotals } from './useAnalysisTotals';
import { ViewsMenu } from './ViewsMenu';

const RANGES: { label: string; value: AnalysisRange }[] = [
  { label: 'Day', value: 'day' },
  { label: 'Week', value: 'week' },
  { label: 'Month', value: 'month' },
  { label: 'Last 30 days', value: '30d' },
  { label: 'Year', value: 'year' },
];
const UNITS: Record<AnalysisRange, string> = { day: 'day', week: 'week', month: 'month', '30d': '30 days', year: 'year' };

export function EntryAnalysisScreen({ route }: ScreenProps) {
  const { navigate, replace } = useNavigation();
  const catalog = useCatalog();
  const r = readAnalysisRoute(route);
  const keep = (patch: Partial<AnalysisRoute>) => replace(analysisRoute({ ...r, ...patch }));
  const date = parseDayKey(r.date);
  const span = analysisSpan(r.range, date);
  // The query is rebuilt on every render; the views reload only when what it asks for changes.
  const queryText = JSON.stringify(entryQuery(r));
  const query = useMemo(() => JSON.parse(queryText) as EntryQuery, [queryText]);
  const stackBy = stackOf(r);
  const boundaries = useMemo(
    () => rollupBoundaries({ start: new Date(query.startMs), end: new Date(query.endMs) }, stackBy),
    [query, stackBy],
  );

  const [metric, setMetric] = useState<Metric>('time');
  const [unit, setUnit] = useState<Unit>('h');
  const { totals, version } = useAnalysisTotals(query);

  const now = Date.now();
  const empty = !totals.loading && !totals.error && totals.data && (totals.data.total?.entries ?? 0) === 0;

  return (
    <div className="flex h-full flex-col overflow-y-auto">
      <PageHeader
        title="Time Entries"
        crumb={analysisCrumb(r.range, date, span)}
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
        <AnalysisStats totals={totals.data} loading={totals.loading} metric={metric} onMetric={setMetric} />
        <AnalysisControls view={r.view} groupBy={r.groupBy} stackBy={stackBy} metric={metric} unit={unit} onRoute={keep} onUnit={setUnit} />
        <AnalysisResults
          empty={Boolean(empty)}
          filtered={hasFilters(r.filters)}
          onClearFilters={() => keep({ filters: {} })}
          view={r.view}
          query={query}
          boundaries={boundaries}
          stackBy={stackBy}
          groupBy={r.groupBy}
          metric={metric}
          unit={unit}
          catalog={catalog}
          version={version}
        />
      </div>
    </div>
  );
}
