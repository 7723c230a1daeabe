import type { Category, Project, ProjectRule, TimeEntry } from '../foundation/types';
import { BarRow } from '../shared/charts/BarRow';
import { ColumnChart } from '../shared/charts/ColumnChart';
import { Donut } from '../shared/charts/Donut';
import { OTHER_COLOUR } from '../shared/charts/model';
import { ColourDot, EmptyState } from '../shared/controls/basic';
import { boundaryLabel } from '../shared/dates';
import { entryDuration } from '../shared/entries';
import { clockText, durationText, shortDate } from '../shared/format';
import { CHART_WEEKS, MATCH_KIND_LABELS, ORIGIN_LABELS } from './model';
import type { ProjectDetailData } from './useProjectDetail';

const card = 'rounded-lg border border-line bg-surface p-4';
const title = 'mb-3 text-sm font-semibold text-fg-strong';

export function TimeCharts({
  project,
  data,
  categories,
}: {
  project: Project;
  data: ProjectDetailData;
  categories: Map<string, Category>;
}) {
  const slices = data.categories.map((row) => {
    const category = row.key ? categories.get(row.key) : undefined;
    return {
      key: row.key ?? 'none',
      label: category?.name ?? 'Uncategorized',
      ms: row.ms,
      colour: category?.color ?? OTHER_COLOUR,
    };
  });
  const colour = project.color ?? 'var(--accent)';
  const columns = data.weekStarts.slice(0, CHART_WEEKS).map((start, i) => ({
    label: boundaryLabel(start, 'week'),
    values: { [project.id]: data.weeks.filter((w) => w.bucket === i).reduce((sum, w) => sum + w.ms, 0) },
  }));
  return (
    <div className="grid grid-cols-1 gap-4 lg:grid-cols-[minmax(0,1fr)_minmax(0,2fr)]">
      <section className={card}>
        <h2 className={title}>Time by category</h2>
        <Donut slices={slices} />
      </section>
      <section className={card}>
        <h2 className={title}>Time per week · last {CHART_WEEKS} weeks</h2>
        <ColumnChart columns={columns} series={[{ key: project.id, label: project.name, colour }]} height={140} />
      </section>
    </div>
  );
}

export function RecentEntries({
  entries,
  categories,
  selected,
  onSelect,
}: {
  entries: TimeEntry[];
  categories: Map<string, Category>;
  selected: string | null;
  onSelect: (id: string) => void;
}) {
  const now = Date.now();
  return (
    <section className={card}>
      <h2 className={title}>Recent entries</h2>
      {entries.length === 0 ? (
        <EmptyState title="No time on this project yet" hint="Entries land here once a rule, an AI hint, or you assign them." />
      ) : (
        <ul className="flex flex-col">
          {entries.map((e) => {
            const category = e.categoryId ? categories.get(e.categoryId) : undefined;
            return (
              <li key={e.id}>
                <button
                  type="button"
                  aria-pressed={selected === e.id}
                  onClick={() => onSelect(e.id)}
                  className={`flex w-full items-center gap-3 rounded px-2 py-1.5 text-left text-sm ${
                    selected === e.id ? 'bg-accent-soft' : 'hover:bg-surface-strong'
                  }`}
                >
                  <span className="w-40 shrink-0 text-xs whitespace-nowrap text-fg-soft tabular-nums">
                    {shortDate(e.startedAt, now)} {clockText(e.startedAt)}
                  </span>
                  <ColourDot colour={category?.color ?? OTHER_COLOUR} />
                  <span className="min-w-0 flex-1 truncate text-fg">{e.description}</span>
                  {e.status !== 'approved' && <span className="rounded bg-review/15 px-1.5 text-xs text-review">Pending</span>}
                  <span className="text-xs text-fg-muted tabular-nums">{durationText(entryDuration(e, now))}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

export function MatchedApps({ project, data }: { project: Project; data: ProjectDetailData }) {
  const max = data.apps[0]?.ms ?? 0;
  return (
    <section className={card}>
      <h2 className={title}>Matched apps</h2>
      {data.apps.length === 0 ? (
        <p className="text-xs text-fg-soft">No app activity yet</p>
      ) : (
        <div className="flex flex-col gap-2">
          {data.apps.map((a) => (
            <BarRow key={a.key ?? 'unknown'} label={a.key ?? 'Unknown'} ms={a.ms} max={max} colour={project.color} />
          ))}
        </div>
      )}
    </section>
  );
}

export function RuleList({ rules }: { rules: ProjectRule[] }) {
  return (
    <section className={card}>
      <h2 className={title}>Rules</h2>
      {rules.length === 0 ? (
        <p className="text-xs text-fg-soft">No rules yet. Add AI hints to create them.</p>
      ) : (
        <ul className="flex flex-col gap-1.5 text-sm">
          {rules.map((r) => (
            <li key={r.id} className="flex items-center gap-2">
              <span className="w-24 shrink-0 text-xs text-fg-soft">{MATCH_KIND_LABELS[r.matchKind] ?? r.matchKind}</span>
              <span title={r.pattern} className="min-w-0 flex-1 truncate text-fg">
                {r.pattern}
              </span>
              <span className="rounded-full border border-line px-2 text-xs text-fg-muted">{ORIGIN_LABELS[r.origin] ?? r.origin}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
