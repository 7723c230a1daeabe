// The timesheet grid: a label column, one column per day, the totals.
import { Fragment, useState } from 'react';
import type { Category, Client, Project, TimeEntry } from '../foundation/types';
import { sameDay } from '../shared/dates';
import { clockText, durationText, hoursText } from '../shared/format';
import { isInProgress } from '../shared/entries';
import { ColourDot } from '../shared/controls/basic';
import { Tooltip } from '../shared/controls/Tooltip';
import { groupLabel, rowLabel } from './labels';
import { hoursFigure, type DayTally, type RowKind, type TallyNode } from './sheet';
import { Button } from '../shared/controls/Button';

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

const weekdayLong = new Intl.DateTimeFormat(undefined, { weekday: 'long' });
const weekdayShort = new Intl.DateTimeFormat(undefined, { weekday: 'short' });
const monthShort = new Intl.DateTimeFormat(undefined, { month: 'short' });
const isWeekend = (d: Date) => d.getDay() === 0 || d.getDay() === 6;

function ShareBar({ ms, target, colour }: { ms: number; target: number; colour: string }) {
  const share = target > 0 ? Math.min(1, ms / target) : 0;
  return (
    <span className="flex min-w-0 items-center gap-2 text-[0.6875rem] text-fg-soft">
      <span className="h-1 w-12 shrink-0 overflow-hidden rounded-full bg-surface-strong">
        <span className="block h-full" style={{ width: `${share * 100}%`, background: colour }} />
      </span>
      <span className="whitespace-nowrap">
        {hoursFigure(ms) || '0'}h / {hoursText(target)}
      </span>
    </span>
  );
}

function ReviewMark({ ms }: { ms: number }) {
  if (ms <= 0) return null;
  return <span className="text-[0.6875rem] leading-none text-review">+{hoursFigure(ms)}</span>;
}

// A figure with its review marker under it: side by side they need more than a narrow day column has.
function Figure({ ms, reviewMs, empty = '' }: { ms: number; reviewMs: number; empty?: string }) {
  return (
    <span className="inline-flex flex-col items-center leading-tight whitespace-nowrap">
      {hoursFigure(ms) || empty}
      <ReviewMark ms={reviewMs} />
    </span>
  );
}

function DayCell({ day, tally, onPress }: { day: Date; tally: DayTally; onPress: () => void }) {
  if (tally.ms <= 0) {
    return <div className={`m-0.5 h-8 rounded ${isWeekend(day) ? '' : 'bg-surface'}`} />;
  }
  const tip = tally.reviewMs > 0 ? `${durationText(tally.ms)} · ${durationText(tally.reviewMs)} to review` : durationText(tally.ms);
  return (
    <Tooltip text={tip}>
      <button
        type="button"
        onClick={onPress}
        className={`m-0.5 flex h-8 w-[calc(100%-4px)] items-center justify-center rounded text-fg-strong ${
          tally.reviewMs > 0 ? 'text-xs' : 'text-sm'
        }`}
        style={{ background: 'color-mix(in srgb, var(--accent) 30%, var(--bg-panel))' }}
      >
        <Figure ms={tally.ms} reviewMs={tally.reviewMs} />
      </button>
    </Tooltip>
  );
}

function EntryLine({
  entry,
  rows,
  catalog,
  onAccept,
  onReview,
}: {
  entry: TimeEntry;
  rows: RowKind;
  catalog: Catalog;
  onAccept: (e: TimeEntry) => void;
  onReview: () => void;
}) {
  const other = rows === 'project' ? 'category' : 'project';
  const chip = rowLabel(other, (other === 'project' ? entry.projectId : entry.categoryId) ?? 'none', catalog);
  let state: React.ReactNode;
  if (entry.status === 'approved') state = <span className="text-xs text-success">Approved</span>;
  else if (isInProgress(entry)) state = <span className="text-xs text-fg-soft">Processing</span>;
  else if (entry.categoryId)
    state = (
      <Button variant="plain" size="tiny" onClick={() => onAccept(entry)}>
        Accept
      </Button>
    );
  else
    state = (
      <Button variant="plain" size="tiny" onClick={onReview}>
        Review
      </Button>
    );
  return (
    <div className="flex items-center gap-3 px-3 py-1.5 pl-10 text-sm">
      <span className="w-16 shrink-0 text-xs text-fg-soft tabular-nums">{clockText(entry.startedAt)}</span>
      <span className="line-clamp-2 min-w-0 flex-1 text-fg">{entry.description || 'Untitled entry'}</span>
      <span
        className={`inline-flex items-center gap-1 rounded-full border border-line px-2 text-xs ${chip.ghost ? 'text-fg-faint' : 'text-fg-muted'}`}
      >
        <ColourDot colour={chip.colour} size={6} />
        {chip.text}
      </span>
      <span className="w-16 text-right text-xs tabular-nums">{durationText(entry.endedAt - entry.startedAt)}</span>
      <span className="w-20 text-right">{state}</span>
    </div>
  );
}

export function SheetGrid(p: GridProps) {
  const [open, setOpen] = useState<Set<string>>(new Set());
  const toggle = (key: string) =>
    setOpen((s) => {
      const next = new Set(s);
      if (!next.delete(key)) next.add(key);
      return next;
    });
  const week = p.scale === 'week';
  const columns = `17rem repeat(${p.days.length}, minmax(3.5rem, 1fr)) ${week ? '13rem' : '16rem'}`;
  const grid = { display: 'grid', gridTemplateColumns: columns } as const;
  const tint = (d: Date) =>
    sameDay(d, p.today)
      ? { background: 'color-mix(in srgb, var(--accent) 7%, transparent)' }
      : isWeekend(d)
        ? { backgroundImage: 'repeating-linear-gradient(135deg, var(--line) 0 1px, transparent 1px 6px)' }
        : undefined;
  const other: RowKind = p.rows === 'project' ? 'category' : 'project';

  const reviewButton = (n: TallyNode) =>
    n.reviewIds.size > 0 && (
      <Tooltip text={`${durationText(n.reviewMs)} across ${n.reviewIds.size} entries waiting on review`}>
        <button
          type="button"
          onClick={p.onReview}
          className="ml-2 inline-flex items-center gap-1 rounded border border-line px-1.5 text-xs text-review"
        >
          +{hoursFigure(n.reviewMs)} Review
          <span className="rounded-full bg-review px-1.5 text-[0.625rem] text-canvas">{n.reviewIds.size}</span>
        </button>
      </Tooltip>
    );

  return (
    <div className="overflow-x-auto">
      <div role="table" aria-label="Timesheet" style={{ minWidth: week ? 860 : 640 }} className="text-sm">
        <div role="row" style={grid} className="border-b border-line text-xs text-fg-soft">
          <div role="columnheader" className="px-3 py-2">
            {p.rowsMenu}
          </div>
          {p.days.map((d, i) => (
            <div role="columnheader" key={d.getTime()} style={tint(d)} className="px-1 py-2 text-center">
              <div>{(week ? weekdayShort : weekdayLong).format(d)}</div>
              <div>
                {(i === 0 || d.getDate() === 1) && `${monthShort.format(d)} `}
                <span className={sameDay(d, p.today) ? 'inline-block rounded-full bg-accent px-1.5 text-accent-fg' : ''}>
                  {d.getDate()}
                </span>
              </div>
            </div>
          ))}
          <div role="columnheader" className="px-3 py-2 text-right">
            Total <span className="text-fg-faint">(hours)</span>
          </div>
        </div>
        {p.sheet.children.length === 0 && <div role="row">{p.empty}</div>}
        {p.sheet.children.map((group) => (
          <Fragment key={group.key}>
            {group.key !== 'all' && (
              <div role="row" style={grid} className="border-b border-line bg-surface text-xs font-medium text-fg-muted">
                <div role="rowheader" className="px-3 py-1.5">
                  {groupLabel(group.key, p.catalog.clientById)}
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
            )}
            {group.children.map((row) => {
              const id = `${group.key}/${row.key}`;
              const label = rowLabel(p.rows, row.key, p.catalog);
              const unfolded = open.has(id);
              return (
                <Fragment key={id}>
                  <div role="row" style={grid} className="border-b border-line">
                    {/* The name has the column's whole width; the share against the target sits under it. */}
                    <div role="rowheader" className="flex min-w-0 flex-col justify-center px-2 py-1">
                      <button
                        type="button"
                        aria-expanded={unfolded}
                        title={label.text}
                        onClick={() => toggle(id)}
                        className="flex min-w-0 items-center gap-2 text-left"
                      >
                        <span aria-hidden className="w-3 shrink-0 text-fg-soft">
                          {unfolded ? '▾' : '▸'}
                        </span>
                        <ColourDot colour={label.colour} />
                        <span className={`truncate ${label.ghost ? 'text-fg-faint' : 'text-fg-strong'}`}>{label.text}</span>
                      </button>
                      <span className="pl-5">
                        <ShareBar ms={row.ms} target={p.target} colour={label.colour} />
                      </span>
                    </div>
                    {row.days.map((t, i) => (
                      <div role="cell" key={i} style={tint(p.days[i])}>
                        <DayCell day={p.days[i]} tally={t} onPress={() => (week ? p.onOpenDay(p.days[i]) : toggle(id))} />
                      </div>
                    ))}
                    <div role="cell" className="flex items-center justify-end px-3">
                      {hoursFigure(row.ms)}
                      {reviewButton(row)}
                    </div>
                  </div>
                  {unfolded &&
                    (week
                      ? row.children.map((c) => {
                          const cl = rowLabel(other, c.key, p.catalog);
                          return (
                            <div role="row" key={c.key} style={grid} className="border-b border-line text-xs text-fg-muted">
                              <div role="rowheader" className="flex min-w-0 items-center gap-2 py-1 pr-2 pl-10" title={cl.text}>
                                <ColourDot colour={cl.colour} size={6} />
                                <span className={`truncate ${cl.ghost ? 'text-fg-faint' : ''}`}>{cl.text}</span>
                              </div>
                              {c.days.map((t, i) => (
                                <div role="cell" key={i} className="py-1 text-center">
                                  {hoursFigure(t.ms) || '–'}
                                </div>
                              ))}
                              <div role="cell" className="px-3 py-1 text-right">
                                {hoursFigure(c.ms)}
                              </div>
                            </div>
                          );
                        })
                      : row.entries.map((e) => (
                          <EntryLine key={e.id} entry={e} rows={p.rows} catalog={p.catalog} onAccept={p.onAccept} onReview={p.onReview} />
                        )))}
                </Fragment>
              );
            })}
          </Fragment>
        ))}
        <div role="row" style={grid} className="text-sm font-medium">
          <div role="rowheader" className="flex flex-col justify-center px-3 py-2">
            <span>
              Total <span className="text-fg-faint">(hours)</span>
            </span>
            <ShareBar ms={p.sheet.ms} target={p.target} colour="var(--accent)" />
          </div>
          {p.sheet.days.map((t, i) => (
            <div role="cell" key={i} className="flex items-center justify-center py-2">
              <Figure ms={t.ms} reviewMs={t.reviewMs} empty="–" />
            </div>
          ))}
          <div role="cell" className="flex items-center justify-end px-3 py-2">
            <Figure ms={p.sheet.ms} reviewMs={p.sheet.reviewMs} empty="–" />
          </div>
        </div>
      </div>
    </div>
  );
}
