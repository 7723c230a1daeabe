// The timesheet grid's rows: the day headers, a client's group row, a
// category or project row that unfolds into the other kind (a week) or its
// entries (a day), and the totals.
import type { CSSProperties, ReactNode } from 'react';
import type { TimeEntry } from '../foundation/types';
import { ColourDot } from '../shared/controls/basic';
import { sameDay } from '../shared/dates';
import { EntryLine } from './EntryLine';
import { groupLabel, rowLabel } from './labels';
import { DayCell, Figure, ReviewButton, ShareBar } from './SheetCells';
import type { Catalog } from './SheetGrid';
import { dayTint } from './sheetLayout';
import { hoursFigure, type RowKind, type TallyNode } from './sheet';

const weekdayLong = new Intl.DateTimeFormat(undefined, { weekday: 'long' });
const weekdayShort = new Intl.DateTimeFormat(undefined, { weekday: 'short' });
const monthShort = new Intl.DateTimeFormat(undefined, { month: 'short' });

export function HeaderRow({
  days,
  week,
  today,
  grid,
  rowsMenu,
}: {
  days: Date[];
  week: boolean;
  today: Date;
  grid: CSSProperties;
  rowsMenu: ReactNode;
}) {
  return (
    <div role="row" style={grid} className="border-b border-line text-xs text-fg-soft">
      <div role="columnheader" className="px-3 py-2">
        {rowsMenu}
      </div>
      {days.map((d, i) => (
        <div role="columnheader" key={d.getTime()} style={dayTint(d, today)} className="px-1 py-2 text-center">
          <div>{(week ? weekdayShort : weekdayLong).format(d)}</div>
          <div>
            {(i === 0 || d.getDate() === 1) && `${monthShort.format(d)} `}
            <span className={sameDay(d, today) ? 'inline-block rounded-full bg-accent px-1.5 text-accent-fg' : ''}>{d.getDate()}</span>
          </div>
        </div>
      ))}
      <div role="columnheader" className="px-3 py-2 text-right">
        Total <span className="text-fg-faint">(hours)</span>
      </div>
    </div>
  );
}

export function GroupRow({ group, grid, catalog }: { group: TallyNode; grid: CSSProperties; catalog: Catalog }) {
  return (
    <div role="row" style={grid} className="border-b border-line bg-surface text-xs font-medium text-fg-muted">
      <div role="rowheader" className="px-3 py-1.5">
        {groupLabel(group.key, catalog.clientById)}
      </div>
      {group.days.map((t, i) => (
        <div role="cell" key={i} className="py-1.5 text-center">
          {hoursFigure(t.ms)}
        </div>
      ))}
      <div role="cell" className="px-3 py-1.5 text-right">
        {hoursFigure(group.ms)}
      </div>
    </div>
  );
}

export interface TallyRowProps {
  row: TallyNode;
  rows: RowKind;
  days: Date[];
  week: boolean;
  today: Date;
  target: number;
  grid: CSSProperties;
  catalog: Catalog;
  unfolded: boolean;
  onToggle: () => void;
  onOpenDay: (day: Date) => void;
  onReview: () => void;
  onAccept: (entry: TimeEntry) => void;
}

export function TallyRow(p: TallyRowProps) {
  const label = rowLabel(p.rows, p.row.key, p.catalog);
  return (
    <>
      <div role="row" style={p.grid} className="border-b border-line">
        {/* The name has the column's whole width; the share against the target sits under it. */}
        <div role="rowheader" className="flex min-w-0 flex-col justify-center px-2 py-1">
          <button
            type="button"
            aria-expanded={p.unfolded}
            title={label.text}
            onClick={p.onToggle}
            className="flex min-w-0 items-center gap-2 text-left"
          >
            <span aria-hidden className="w-3 shrink-0 text-fg-soft">
              {p.unfolded ? '▾' : '▸'}
            </span>
            <ColourDot colour={label.colour} />
            <span className={`truncate ${label.ghost ? 'text-fg-faint' : 'text-fg-strong'}`}>{label.text}</span>
          </button>
          <span className="pl-5">
            <ShareBar ms={p.row.ms} target={p.target} colour={label.colour} />
          </span>
        </div>
        {p.row.days.map((t, i) => (
          <div role="cell" key={i} style={dayTint(p.days[i], p.today)}>
            <DayCell day={p.days[i]} tally={t} onPress={() => (p.week ? p.onOpenDay(p.days[i]) : p.onToggle())} />
          </div>
        ))}
        <div role="cell" className="flex items-center justify-end px-3">
          {hoursFigure(p.row.ms)}
          <ReviewButton node={p.row} onReview={p.onReview} />
        </div>
      </div>
      {p.unfolded &&
        (p.week
          ? p.row.children.map((c) => (
              <ChildRow key={c.key} node={c} kind={p.rows === 'project' ? 'category' : 'project'} grid={p.grid} catalog={p.catalog} />
            ))
          : p.row.entries.map((e) => (
              <EntryLine key={e.id} entry={e} rows={p.rows} catalog={p.catalog} onAccept={p.onAccept} onReview={p.onReview} />
            )))}
    </>
  );
}

function ChildRow({ node, kind, grid, catalog }: { node: TallyNode; kind: RowKind; grid: CSSProperties; catalog: Catalog }) {
  const label = rowLabel(kind, node.key, catalog);
  return (
    <div role="row" style={grid} className="border-b border-line text-xs text-fg-muted">
      <div role="rowheader" className="flex min-w-0 items-center gap-2 py-1 pr-2 pl-10" title={label.text}>
        <ColourDot colour={label.colour} size={6} />
        <span className={`truncate ${label.ghost ? 'text-fg-faint' : ''}`}>{label.text}</span>
      </div>
      {node.days.map((t, i) => (
        <div role="cell" key={i} className="py-1 text-center">
          {hoursFigure(t.ms) || '–'}
        </div>
      ))}
      <div role="cell" className="px-3 py-1 text-right">
        {hoursFigure(node.ms)}
      </div>
    </div>
  );
}

export function TotalRow({ sheet, target, grid }: { sheet: TallyNode; target: number; grid: CSSProperties }) {
  return (
    <div role="row" style={grid} className="text-sm font-medium">
      <div role="rowheader" className="flex flex-col justify-center px-3 py-2">
        <span>
          Total <span className="text-fg-faint">(hours)</span>
        </span>
        <ShareBar ms={sheet.ms} target={target} colour="var(--accent)" />
      </div>
      {sheet.days.map((t, i) => (
        <div role="cell" key={i} className="flex items-center justify-center py-2">
          <Figure ms={t.ms} reviewMs={t.reviewMs} empty="–" />
        </div>
      ))}
      <div role="cell" className="flex items-center justify-end px-3 py-2">
        <Figure ms={sheet.ms} reviewMs={sheet.reviewMs} empty="–" />
      </div>
    </div>
  );
}
