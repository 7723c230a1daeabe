import { useState, type ReactNode } from 'react';
import type { Category, Project, TimeEntry } from '../foundation/types';
import { ColourDot, LoadingSkeleton } from '../shared/controls/basic';
import type { Period } from '../shared/dates';
import { countText, durationText } from '../shared/format';
import type { Columns } from './columns';
import { EntryRow, rowGrid, type RowActions } from './EntryRow';
import type { EntryGroup } from './model';

const HEADER = 'text-[0.6875rem] tracking-wide text-fg-soft uppercase';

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
  actionsFor,
  narrow = false,
}: {
  groups: EntryGroup[];
  filtered: TimeEntry[];
  loading: boolean;
  empty: ReactNode;
  scale: Period;
  columns: Columns;
  projects: Project[];
  categories: Category[];
  selection: Set<string>;
  activeId: string | null;
  now: number;
  onSelectAll: (all: boolean) => void;
  actionsFor: (entry: TimeEntry) => RowActions;
  /** Beside the review panel: the table may shrink below its usual width. */
  narrow?: boolean;
}) {
  const [folded, setFolded] = useState<Set<string>>(new Set());
  const allChecked = filtered.length > 0 && filtered.every((e) => selection.has(e.id));
  if (loading && filtered.length === 0 && groups.length === 0) return <LoadingSkeleton />;
  return (
    <div role="table" className={`shape-table flex-1 rounded-lg border border-line bg-surface ${narrow ? 'min-w-0' : 'min-w-[52rem]'}`}>
      <div
        role="row"
        className={`grid items-center gap-2 border-b border-line px-3 py-2 ${HEADER}`}
        style={{ gridTemplateColumns: rowGrid(columns) }}
      >
        <input type="checkbox" className="accent-accent" aria-label="Select all shown" checked={allChecked} onChange={(e) => onSelectAll(e.target.checked)} />
        <span>Time</span>
        <span>Description</span>
        {columns.project && <span>Project</span>}
        {columns.category && <span>Category</span>}
        <span className="text-right">Dur.</span>
        {columns.billable && <span className="text-center">$</span>}
        <span />
      </div>
      {filtered.length === 0
        ? empty
        : groups.map((g) => {
            const isFolded = folded.has(g.key);
            const header = g.key !== 'all' && (
              <button
                type="button"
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
                <span aria-hidden className="w-3 text-fg-soft">{isFolded ? '▸' : '▾'}</span>
                <ColourDot colour={g.colour} />
                <span className="font-medium text-fg-strong">{g.label}</span>
                <span className="text-fg-soft">· {durationText(g.total)}</span>
                <span className="ml-auto text-fg-faint">{countText(g.entries.length, 'entry', 'entries')}</span>
              </button>
            );
            return (
              <div key={g.key} role="rowgroup" aria-label={g.label}>
                {header}
                {!isFolded &&
                  g.entries.map((e) => (
                    <EntryRow
                      key={e.id}
                      entry={e}
                      scale={scale}
                      columns={columns}
                      projects={projects}
                      categories={categories}
                      selected={selection.has(e.id)}
                      active={e.id === activeId}
                      now={now}
                      act={actionsFor(e)}
                    />
                  ))}
              </div>
            );
          })}
    </div>
  );
}
