import { entry_rollup } from '../foundation/commands';
import { ColumnChart, type Column, type ColumnSeries } from '../shared/charts/ColumnChart';
import { Donut } from '../shared/charts/Donut';
import type { Slice } from '../shared/charts/model';
import { ErrorBanner, LoadingSkeleton } from '../shared/controls/basic';
import { boundaryLabel, type Period } from '../shared/dates';
import { groupLabeller, type CatalogMaps } from './labels';
import type { AnalysisGroup, EntryQuery } from './route';
import { tableRows, type RollupRow } from './rollup';
import { useCommand } from '../shared/useCommand';

type Answers = [RollupRow[], RollupRow[], RollupRow[], RollupRow[]];

const NONE = '__none';

function slices(rows: RollupRow[], group: AnalysisGroup, catalog: CatalogMaps): Slice[] {
  const label = groupLabeller(
    group,
    rows.map((r) => r.key),
    catalog,
  );
  return tableRows(rows, 1).map((r) => {
    const l = label(r.key);
    return { key: r.key ?? NONE, label: l.text, ms: r.total.ms, colour: l.colour };
  });
}

/** Columns per stack bucket whose parts are the categories, in the categories' own order. */
function stackColumns(rows: RollupRow[], boundaries: number[], stackBy: Period, catalog: CatalogMaps) {
  const label = groupLabeller(
    'category',
    rows.map((r) => r.key),
    catalog,
  );
  const sortOf = (key: string | null) => {
    const sort = key ? catalog.categoryById.get(key)?.sort : undefined;
    return key === null ? Infinity : typeof sort === 'number' ? sort : Number.MAX_SAFE_INTEGER;
  };
  const keys = [...new Set(rows.map((r) => r.key))].sort((a, b) => sortOf(a) - sortOf(b));
  const series: ColumnSeries[] = keys.map((k) => ({ key: k ?? NONE, label: label(k).text, colour: label(k).colour }));
  const columns: Column[] = boundaries.slice(0, -1).map((b) => ({ label: boundaryLabel(b, stackBy), values: {} }));
  for (const r of rows) {
    const col = columns[r.bucket];
    if (col) col.values[r.key ?? NONE] = (col.values[r.key ?? NONE] ?? 0) + r.ms;
  }
  return { series, columns };
}

function Card({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <section className="shape-cell rounded-lg border border-line bg-surface p-4">
      <h3 className="mb-3 text-xs tracking-wide text-fg-soft uppercase">{title}</h3>
      {children}
    </section>
  );
}

export function ChartsView({
  query,
  boundaries,
  stackBy,
  catalog,
  version,
}: {
  query: EntryQuery;
  boundaries: number[];
  stackBy: Period;
  catalog: CatalogMaps;
  version: number;
}) {
  const whole = [query.startMs, query.endMs];
  const loaded = useCommand(
    () =>
      Promise.all([
        entry_rollup(query, whole, 'project'),
        entry_rollup(query, whole, 'category'),
        entry_rollup(query, whole, 'app'),
        entry_rollup(query, boundaries, 'category'),
      ]) as Promise<Answers>,
    JSON.stringify([query, boundaries, version]),
  );
  if (loaded.error) return <ErrorBanner text={loaded.error} onRetry={loaded.retry} />;
  if (!loaded.data) return <LoadingSkeleton />;
  const [byProject, byCategory, byApp, stacked] = loaded.data;
  const { series, columns } = stackColumns(stacked, boundaries, stackBy, catalog);
  const donut = 'flex flex-col items-center [&>div]:flex-col [&>div]:items-stretch';
  return (
    <div className="flex flex-col gap-4">
      <div className="shape-grid grid grid-cols-1 gap-4 lg:grid-cols-3">
        <Card title="By project">
          <div className={donut}>
            <Donut slices={slices(byProject, 'project', catalog)} />
          </div>
        </Card>
        <Card title="By category">
          <div className={donut}>
            <Donut slices={slices(byCategory, 'category', catalog)} />
          </div>
        </Card>
        <Card title="By app">
          <div className={donut}>
            <Donut slices={slices(byApp, 'app', catalog)} />
          </div>
        </Card>
      </div>
      <Card title={`Time per ${stackBy} by category`}>
        <ColumnChart columns={columns} series={series} />
      </Card>
    </div>
  );
}
