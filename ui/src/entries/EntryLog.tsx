import { useMemo, useState } from 'react';
import { query_time_entries } from '../foundation/commands';
import type { TimeEntry } from '../foundation/types';
import { ColourDot, ErrorBanner, LoadingSkeleton } from '../shared/controls/basic';
import { entryDuration } from '../shared/entries';
import { clockText, durationText, shortDate } from '../shared/format';
import { colourOf } from '../timesheets/labels';
import type { CatalogMaps } from './labels';
import { INITIAL_SORT, LOG_CAP, LOG_ROW_HEIGHT, nextSort, sortLog, visibleRows, type LogColumn } from './log';
import type { EntryQuery } from './route';
import { StatusBadge } from './StatusBadge';
import { useCommand } from '../shared/useCommand';

const COLUMNS: { key: LogColumn; label: string; right?: boolean }[] = [
  { key: 'when', label: 'When' },
  { key: 'description', label: 'Description' },
  { key: 'category', label: 'Category' },
  { key: 'project', label: 'Project' },
  { key: 'app', label: 'App' },
  { key: 'status', label: 'Status' },
  { key: 'duration', label: 'Dur.', right: true },
];
// "When" has room for a date of another year and a clock time with its AM/PM.
const GRID = 'grid grid-cols-[10rem_minmax(0,2.5fr)_minmax(0,1fr)_minmax(0,1fr)_minmax(0,0.8fr)_6.5rem_4.5rem] items-center gap-3 px-3';
const MIN_HEIGHT = 320;

export const CAP_NOTE = 'Showing the latest 5,000 entries. Narrow the range or filters to see the rest.';

/** Every entry of the query (the program answers at most 5,000), sortable, drawing only the rows in view. */
export function EntryLog({ query, catalog, version }: { query: EntryQuery; catalog: CatalogMaps; version: number }) {
  const loaded = useCommand(() => query_time_entries(query, LOG_CAP), JSON.stringify([query, version]));
  const [sort, setSort] = useState(INITIAL_SORT);
  const [scroll, setScroll] = useState({ top: 0, height: 600 });
  const now = Date.now();
  const sorted = useMemo(
    () =>
      sortLog(
        loaded.data ?? [],
        sort,
        { category: (id) => catalog.categoryById.get(id)?.name, project: (id) => catalog.projectById.get(id)?.name },
        now,
      ),
    [loaded.data, sort, catalog], // eslint-disable-line react-hooks/exhaustive-deps
  );
  if (loaded.error) return <ErrorBanner text={loaded.error} />;
  if (!loaded.data) return <LoadingSkeleton />;
  const { first, end } = visibleRows(scroll.top, scroll.height, sorted.length);

  return (
    <div className="flex flex-col gap-2">
      <div className="shape-table overflow-hidden rounded-lg border border-line bg-surface text-sm">
        <div role="row" className={`${GRID} border-b border-line py-2 text-xs text-fg-soft`}>
          {COLUMNS.map((c) => (
            <button
              key={c.key}
              type="button"
              role="columnheader"
              aria-sort={sort.column === c.key ? (sort.descending ? 'descending' : 'ascending') : undefined}
              className={`truncate hover:text-fg-strong ${c.right ? 'text-right' : 'text-left'} ${
                sort.column === c.key ? 'text-fg-strong' : ''
              }`}
              onClick={() => setSort(nextSort(sort, c.key))}
            >
              {c.label}
              {sort.column === c.key && (sort.descending ? ' ↓' : ' ↑')}
            </button>
          ))}
        </div>
        <div
          data-testid="entry-log"
          className="overflow-y-auto"
          style={{ height: `max(${MIN_HEIGHT}px, calc(100vh - 24rem))` }}
          onScroll={(e) => setScroll({ top: e.currentTarget.scrollTop, height: e.currentTarget.clientHeight })}
          ref={(el) => {
            if (el && el.clientHeight && el.clientHeight !== scroll.height) setScroll({ top: el.scrollTop, height: el.clientHeight });
          }}
        >
          <div role="rowgroup" style={{ height: sorted.length * LOG_ROW_HEIGHT, position: 'relative' }}>
            {sorted.slice(first, end).map((e, i) => (
              <LogRow key={e.id} entry={e} top={(first + i) * LOG_ROW_HEIGHT} catalog={catalog} now={now} />
            ))}
          </div>
        </div>
      </div>
      {sorted.length >= LOG_CAP && <p className="text-xs text-fg-soft">{CAP_NOTE}</p>}
    </div>
  );
}

function LogRow({ entry: e, top, catalog, now }: { entry: TimeEntry; top: number; catalog: CatalogMaps; now: number }) {
  const category = e.categoryId ? catalog.categoryById.get(e.categoryId) : undefined;
  const project = e.projectId ? catalog.projectById.get(e.projectId) : undefined;
  return (
    <div
      role="row"
      className={`${GRID} absolute inset-x-0 border-b border-line-soft hover:bg-surface`}
      style={{ top, height: LOG_ROW_HEIGHT }}
    >
      <span className="truncate text-xs text-fg-soft tabular-nums">
        {shortDate(e.startedAt, now)} {clockText(e.startedAt)}
      </span>
      <span className="truncate text-fg" title={e.description}>
        {e.description}
      </span>
      <span className="flex min-w-0 items-center gap-1.5">
        <ColourDot colour={category ? colourOf(category) : 'var(--fg-ghost)'} />
        <span className={`min-w-0 truncate ${category ? 'text-fg-muted' : 'text-fg-soft'}`} title={category?.name ?? 'Uncategorized'}>
          {category?.name ?? 'Uncategorized'}
        </span>
      </span>
      <span className="flex min-w-0 items-center gap-1.5">
        {project ? (
          <>
            <ColourDot colour={colourOf(project)} />
            <span className="min-w-0 truncate text-fg-muted" title={project.name}>
              {project.name}
            </span>
          </>
        ) : (
          <span className="text-fg-faint">–</span>
        )}
      </span>
      <span className="truncate text-fg-muted" title={e.dominantApp ?? undefined}>
        {e.dominantApp ?? '–'}
      </span>
      <span>
        <StatusBadge entry={e} />
      </span>
      <span className="text-right text-fg-muted tabular-nums">{durationText(entryDuration(e, now))}</span>
    </div>
  );
}
