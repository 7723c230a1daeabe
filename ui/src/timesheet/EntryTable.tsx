// My Timesheet's table: a header row and the entries by group, each group
// folding. A month holds thousands of entries, so only the rows in view (and
// some above and below) are drawn; the rest are spacers of their height.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { Category, Project, TimeEntry } from '../foundation/types';
import { ColourDot, LoadingSkeleton } from '../shared/controls/basic';
import type { Period } from '../shared/dates';
import { countText, durationText } from '../shared/format';
import type { Columns } from './columns';
import { EntryRow, ROW_PX, rowGrid, type RowActions } from './EntryRow';
import { useScrollBand } from '../shared/useScrollBand';
import { groupSlices, UNMEASURED_BAND, type EntryGroup } from './model';
import { useTickedIds, type Selection } from './selection';

const HEADER = 'text-[0.6875rem] tracking-wide text-fg-soft uppercase';

// Rows and group headers have fixed heights, so that where a row lies never
// depends on which rows are drawn; the column header is measured.
export const GROUP_PX = 29;
const GUESS = { top: 33, header: GROUP_PX, row: ROW_PX };

/** Ticked when every shown entry is; follows the selection by itself, so a tick leaves the table as it is. */
function SelectAllBox({
  filtered,
  selection,
  onSelectAll,
}: {
  filtered: TimeEntry[];
  selection: Selection;
  onSelectAll: (all: boolean) => void;
}) {
  const ticked = useTickedIds(selection);
  const allChecked = useMemo(() => filtered.length > 0 && filtered.every((e) => ticked.has(e.id)), [filtered, ticked]);
  return (
    <input
      type="checkbox"
      className="accent-accent"
      aria-label="Select all shown"
      checked={allChecked}
      onChange={(e) => onSelectAll(e.target.checked)}
    />
  );
}

export function EntryTable({
  groups,
  filtered,
  loading,
  empty,
  scale,
  columns,
  projects,
  categories,
  selection,
  activeId,
  now,
  onSelectAll,
  actions,
}: {
  groups: EntryGroup[];
  filtered: TimeEntry[];
  loading: boolean;
  empty: ReactNode;
  scale: Period;
  columns: Columns;
  projects: Project[];
  categories: Category[];
  selection: Selection;
  activeId: string | null;
  now: number;
  onSelectAll: (all: boolean) => void;
  /** Shared by every row; kept the same object between renders, so rows that did not change are not redrawn. */
  actions: RowActions;
}) {
  const [folded, setFolded] = useState<Set<string>>(new Set());
  const table = useRef<HTMLDivElement>(null);
  const [band, scroller] = useScrollBand(table);
  const [heights, setHeights] = useState(GUESS);
  // The column header is measured when it appears and whenever its size changes; reading it after every
  // render would force a layout of the whole page at every tick of a box.
  const drawsTable = !(loading && filtered.length === 0 && groups.length === 0);
  useLayoutEffect(() => {
    const columnsRow = table.current?.querySelector<HTMLElement>('[data-part=columns]');
    if (!columnsRow) return;
    const measure = () => {
      const top = columnsRow.getBoundingClientRect().height;
      setHeights((h) => (top && top !== h.top ? { ...h, top } : h));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const resized = new ResizeObserver(measure);
    resized.observe(columnsRow);
    return () => resized.disconnect();
  }, [drawsTable]);
  const shape = groups.map((g) => ({ rows: folded.has(g.key) ? 0 : g.entries.length, header: g.key !== 'all' }));
  const slices = groupSlices(shape, band ?? UNMEASURED_BAND, heights);

  // The entry under review is scrolled into view when it is chosen, drawn or not.
  useEffect(() => {
    if (!activeId || !scroller || !table.current || !band) return;
    let y = heights.top;
    for (const [i, g] of groups.entries()) {
      if (shape[i].header) y += heights.header;
      const at = shape[i].rows > 0 ? g.entries.findIndex((e) => e.id === activeId) : -1;
      if (at >= 0) {
        const top = y + at * heights.row;
        if (top < band.from || top + heights.row > band.to) scroller.scrollTop += top - band.from - (band.to - band.from) / 3;
        return;
      }
      y += shape[i].rows * heights.row;
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [activeId]);

  if (!drawsTable) return <LoadingSkeleton />;
  return (
    <div ref={table} role="table" className="shape-table min-w-0 flex-1 rounded-lg border border-line bg-surface">
      <div
        role="row"
        data-part="columns"
        className={`grid items-center gap-2 border-b border-line px-3 py-2 ${HEADER}`}
        style={{ gridTemplateColumns: rowGrid(columns) }}
      >
        <SelectAllBox filtered={filtered} selection={selection} onSelectAll={onSelectAll} />
        <span className="truncate">Time</span>
        <span className="truncate">Description</span>
        {columns.project && <span className="truncate">Project</span>}
        {columns.category && <span className="truncate">Category</span>}
        <span className="truncate text-right">Dur.</span>
        {columns.billable && <span className="text-center">$</span>}
        <span />
      </div>
      {filtered.length === 0
        ? empty
        : groups.map((g, i) => {
            const isFolded = folded.has(g.key);
            const slice = slices[i];
            const header = g.key !== 'all' && (
              <button
                type="button"
                data-part="group"
                style={{ height: GROUP_PX }}
                aria-expanded={!isFolded}
                className="flex w-full items-center gap-2 border-b border-line-soft bg-inset-soft px-3 py-1.5 text-left text-xs"
                onClick={() =>
                  setFolded((f) => {
                    const next = new Set(f);
                    if (next.has(g.key)) next.delete(g.key);
                    else next.add(g.key);
                    return next;
                  })
                }
              >
                <span aria-hidden className="w-3 text-fg-soft">
                  {isFolded ? '▸' : '▾'}
                </span>
                <ColourDot colour={g.colour} />
                <span className="font-medium text-fg-strong">{g.label}</span>
                <span className="text-fg-soft">· {durationText(g.total)}</span>
                <span className="ml-auto text-fg-faint">{countText(g.entries.length, 'entry', 'entries')}</span>
              </button>
            );
            return (
              <div key={g.key} role="rowgroup" aria-label={g.label}>
                {header}
                {slice.above > 0 && <div aria-hidden style={{ height: slice.above }} />}
                {!isFolded &&
                  g.entries
                    .slice(slice.first, slice.end)
                    .map((e) => (
                      <EntryRow
                        key={e.id}
                        entry={e}
                        scale={scale}
                        columns={columns}
                        projects={projects}
                        categories={categories}
                        selection={selection}
                        active={e.id === activeId}
                        now={now}
                        act={actions}
                      />
                    ))}
                {slice.below > 0 && <div aria-hidden style={{ height: slice.below }} />}
              </div>
            );
          })}
    </div>
  );
}
