// The timesheet grid: a label column, one column per day, the totals. Which
// rows are unfolded is the grid's own state; the rows draw themselves.
import { Fragment, useState } from 'react';
import type { Category, Client, Project, TimeEntry } from '../foundation/types';
import { GroupRow, HeaderRow, TallyRow, TotalRow } from './SheetRows';
import { gridStyle } from './sheetLayout';
import type { RowKind, TallyNode } from './sheet';

export interface Catalog {
  projectById: Map<string, Project>;
  categoryById: Map<string, Category>;
  clientById: Map<string, Client>;
}

interface GridProps {
  sheet: TallyNode;
  days: Date[];
  scale: 'day' | 'week';
  rows: RowKind;
  target: number;
  catalog: Catalog;
  today: Date;
  rowsMenu: React.ReactNode;
  empty: React.ReactNode;
  onOpenDay: (day: Date) => void;
  onReview: () => void;
  onAccept: (entry: TimeEntry) => void;
}

function useUnfolded() {
  const [open, setOpen] = useState<Set<string>>(new Set());
  const toggle = (key: string) =>
    setOpen((s) => {
      const next = new Set(s);
      if (!next.delete(key)) next.add(key);
      return next;
    });
  return { isOpen: (key: string) => open.has(key), toggle };
}

export function SheetGrid(p: GridProps) {
  const { isOpen, toggle } = useUnfolded();
  const week = p.scale === 'week';
  const grid = gridStyle(p.days.length, week);
  return (
    <div className="overflow-x-auto">
      <div role="table" aria-label="Timesheet" style={{ minWidth: week ? 860 : 640 }} className="text-sm">
        <HeaderRow days={p.days} week={week} today={p.today} grid={grid} rowsMenu={p.rowsMenu} />
        {p.sheet.children.length === 0 && <div role="row">{p.empty}</div>}
        {p.sheet.children.map((group) => (
          <Fragment key={group.key}>
            {group.key !== 'all' && <GroupRow group={group} grid={grid} catalog={p.catalog} />}
            {group.children.map((row) => {
              const id = `${group.key}/${row.key}`;
              return (
                <TallyRow
                  key={id}
                  row={row}
                  rows={p.rows}
                  days={p.days}
                  week={week}
                  today={p.today}
                  target={p.target}
                  grid={grid}
                  catalog={p.catalog}
                  unfolded={isOpen(id)}
                  onToggle={() => toggle(id)}
                  onOpenDay={p.onOpenDay}
                  onReview={p.onReview}
                  onAccept={p.onAccept}
                />
              );
            })}
          </Fragment>
        ))}
        <TotalRow sheet={p.sheet} target={p.target} grid={grid} />
      </div>
    </div>
  );
}
