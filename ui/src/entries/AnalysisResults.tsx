// What the Time Entries screen shows under its controls: the chosen view of
// the range, or why there is nothing to show.
import { EmptyState } from '../shared/controls/basic';
import { Button } from '../shared/controls/Button';
import type { Period } from '../shared/dates';
import type { CatalogMaps } from './labels';
import { ChartsView } from './ChartsView';
import { EntryLog } from './EntryLog';
import { RollupTable } from './RollupTable';
import type { Metric, Unit } from './rollup';
import type { AnalysisGroup, AnalysisView, EntryQuery } from './route';

export function AnalysisResults({
  empty,
  filtered,
  onClearFilters,
  view,
  query,
  boundaries,
  stackBy,
  groupBy,
  metric,
  unit,
  catalog,
  version,
}: {
  empty: boolean;
  filtered: boolean;
  onClearFilters: () => void;
  view: AnalysisView;
  query: EntryQuery;
  boundaries: number[];
  stackBy: Period;
  groupBy: AnalysisGroup;
  metric: Metric;
  unit: Unit;
  catalog: CatalogMaps;
  version: number;
}) {
  if (empty && filtered)
    return (
      <EmptyState
        title="No entries match"
        hint="Try a wider date range or fewer filters."
        action={
          <Button variant="plain" size="sm" onClick={onClearFilters}>
            Clear filters
          </Button>
        }
      />
    );
  if (empty) return <EmptyState title="No entries in this range" hint="Tracked time turns into entries as you work." />;
  if (view === 'table')
    return (
      <RollupTable
        query={query}
        boundaries={boundaries}
        stackBy={stackBy}
        groupBy={groupBy}
        metric={metric}
        unit={unit}
        catalog={catalog}
        version={version}
      />
    );
  if (view === 'charts') return <ChartsView query={query} boundaries={boundaries} stackBy={stackBy} catalog={catalog} version={version} />;
  return <EntryLog query={query} catalog={catalog} version={version} />;
}
