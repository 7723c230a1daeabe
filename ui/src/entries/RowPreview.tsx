import { query_time_entries } from '../foundation/commands';
import { ColourDot, ErrorBanner, LoadingSkeleton } from '../shared/controls/basic';
import { clockText, durationText, shortDate } from '../shared/format';
import { entryDuration } from '../shared/entries';
import { colourOf } from '../timesheets/labels';
import type { CatalogMaps } from './labels';
import type { AnalysisGroup, EntryQuery } from './route';
import { StatusBadge } from './StatusBadge';
import { useCommand } from '../shared/useCommand';

const PREVIEW = 50;

/** The query narrowed to one table row's key. */
export function rowQuery(query: EntryQuery, group: AnalysisGroup, key: string | null): EntryQuery {
  if (group === 'app') {
    const { app: _app, ...rest } = query;
    return key === null ? rest : { ...rest, app: key };
  }
  const field = { category: 'categoryId', project: 'projectId', client: 'clientId', status: 'status' }[group];
  return { ...query, [field]: key ?? 'none' };
}

/** The latest entries of one row; a 51st entry says there are more. */
export function RowPreview({ query, catalog, version }: { query: EntryQuery; catalog: CatalogMaps; version: number }) {
  const loaded = useCommand(() => query_time_entries(query, PREVIEW + 1), JSON.stringify([query, version]));
  if (loaded.error)
    return (
      <div className="p-2">
        <ErrorBanner text={loaded.error} />
      </div>
    );
  if (!loaded.data) return <LoadingSkeleton />;
  const now = Date.now();
  return (
    <div className="flex flex-col gap-0.5 bg-inset-soft px-4 py-2 text-xs">
      {loaded.data.slice(0, PREVIEW).map((e) => {
        const c = e.categoryId ? catalog.categoryById.get(e.categoryId) : undefined;
        return (
          <div key={e.id} className="flex items-center gap-3 py-0.5">
            <span className="w-28 shrink-0 text-fg-soft">
              {shortDate(e.startedAt, now)} {clockText(e.startedAt)}
            </span>
            <ColourDot colour={c ? colourOf(c) : 'var(--fg-ghost)'} />
            <span className="min-w-0 flex-1 truncate text-fg">{e.description}</span>
            <StatusBadge entry={e} />
            <span className="w-16 text-right text-fg-muted">{durationText(entryDuration(e, now))}</span>
          </div>
        );
      })}
      {loaded.data.length > PREVIEW && <div className="pt-1 text-fg-soft">Showing the latest {PREVIEW}. The Log tab lists them all.</div>}
    </div>
  );
}
