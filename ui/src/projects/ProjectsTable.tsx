import { memo, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { Client, Project, ProjectStats } from '../foundation/types';
import { ColourDot, EmptyState } from '../shared/controls/basic';
import { Tooltip } from '../shared/controls/Tooltip';
import { durationText, relativeText, shortDate } from '../shared/format';
import { useScrollBand } from '../shared/useScrollBand';
import { BudgetCell } from './BudgetCell';
import { budgetUsage, drawnRows, isOverdue, UNMEASURED_VIEW, type ProjectTab } from './model';
import { Button } from '../shared/controls/Button';

const head = 'px-3 py-2 text-left text-[0.6875rem] font-medium tracking-wide text-fg-soft uppercase';
const cell = 'truncate px-3 py-2 align-middle';
const COLUMNS = 7;

// Every row has the height of one with a budget bar, so that where a row lies
// never depends on which rows are drawn; both heights are measured once drawn.
const GUESS = { head: 33, row: 44 };

/** One project's row; drawn again only when its project, statistics or client change. */
const ProjectRow = memo(function ProjectRow({
  project: p,
  stats: s,
  client,
  index,
  now,
  onOpen,
}: {
  project: Project;
  stats: ProjectStats | undefined;
  client: Client | undefined;
  index: number;
  now: number;
  onOpen: (project: Project) => void;
}) {
  return (
    <tr
      data-testid="project-row"
      aria-rowindex={index + 2}
      tabIndex={0}
      onClick={() => onOpen(p)}
      onKeyDown={(e) => e.key === 'Enter' && onOpen(p)}
      className="h-11 cursor-pointer border-b border-line-soft hover:bg-surface"
    >
      <td className={cell}>
        <span className="flex items-center gap-2 font-medium text-fg-strong">
          <ColourDot colour={p.color ?? 'var(--fg-ghost)'} />
          <span className="truncate">{p.name}</span>
        </span>
      </td>
      <td className={`${cell} text-fg-muted`} title={client?.name}>
        {client?.name ?? '–'}
      </td>
      <td className={`${cell} text-fg-muted`}>{s?.lastActivity ? relativeText(s.lastActivity, now) : '–'}</td>
      <td className={`${cell} ${isOverdue(p, now) ? 'font-semibold text-danger' : 'text-fg-muted'}`}>
        {p.dueDate ? shortDate(p.dueDate, now) : '–'}
      </td>
      <td className={`${cell} text-fg tabular-nums`}>{durationText(s?.rangeMs ?? 0)}</td>
      <td className={`${cell} text-xs`}>
        <BudgetCell usage={budgetUsage(p, s, client)} projectName={p.name} />
      </td>
      <td className={`${cell} text-fg-faint`}>›</td>
    </tr>
  );
});

/** Stands for the rows left out above or below the view. */
function Spacer({ height }: { height: number }) {
  if (height <= 0) return null;
  return (
    <tr aria-hidden>
      <td colSpan={COLUMNS} className="p-0" style={{ height }} />
    </tr>
  );
}

/**
 * The table of projects. Hundreds of projects would cost a long first draw, so
 * only the rows in view (and some above and below) are drawn; spacers keep the
 * scroll height of the rest. The fixed layout takes the columns' widths from
 * the header, so they never change with the rows drawn.
 */
export const ProjectsTable = memo(function ProjectsTable({
  rows,
  stats,
  clients,
  rangeLabel,
  onOpen,
}: {
  rows: Project[];
  stats: Map<string, ProjectStats>;
  clients: Map<string, Client>;
  rangeLabel: string;
  onOpen: (project: Project) => void;
}) {
  const table = useRef<HTMLTableElement>(null);
  const [band] = useScrollBand(table);
  const [sizes, setSizes] = useState(GUESS);
  // One "now" per answer, so that rows already drawn stay as they are while the table scrolls.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const now = useMemo(() => Date.now(), [rows, stats]);
  useLayoutEffect(() => {
    const t = table.current;
    const headPx = t?.tHead?.getBoundingClientRect().height ?? 0;
    const rowPx = t?.querySelector('[data-testid=project-row]')?.getBoundingClientRect().height ?? 0;
    if (headPx > 0 && rowPx > 0) setSizes((s) => (s.head === headPx && s.row === rowPx ? s : { head: headPx, row: rowPx }));
  }, [band]);
  const view = band ? { from: band.from - sizes.head, to: band.to - sizes.head } : UNMEASURED_VIEW;
  const drawn = drawnRows(rows.length, view, sizes.row);

  return (
    <table ref={table} aria-rowcount={rows.length + 1} className="w-full table-fixed border-collapse text-sm">
      <thead className="border-b border-line">
        <tr aria-rowindex={1}>
          <th className={head}>Project</th>
          <th className={`${head} w-[14%]`}>Client</th>
          <th className={`${head} w-[16%]`}>Last activity</th>
          <th className={`${head} w-[11%]`}>Due</th>
          <th className={`${head} w-[12%]`}>
            <Tooltip text={rangeLabel}>
              <span>Time</span>
            </Tooltip>
          </th>
          <th className={`${head} w-[16%]`}>Budget</th>
          <th className={`${head} w-8`} aria-label="Open" />
        </tr>
      </thead>
      <tbody>
        <Spacer height={drawn.above} />
        {rows.slice(drawn.first, drawn.end).map((p, i) => (
          <ProjectRow
            key={p.id}
            project={p}
            stats={stats.get(p.id)}
            client={p.clientId ? clients.get(p.clientId) : undefined}
            index={drawn.first + i}
            now={now}
            onOpen={onOpen}
          />
        ))}
        <Spacer height={drawn.below} />
      </tbody>
    </table>
  );
});

/** What the table says when it has no rows. */
export function ProjectsEmpty({
  catalogEmpty,
  filtered,
  tab,
  onNew,
}: {
  catalogEmpty: boolean;
  filtered: boolean;
  tab: ProjectTab;
  onNew: () => void;
}) {
  if (catalogEmpty)
    return (
      <EmptyState
        title="Create your first project"
        hint="Projects say which work time belongs to. Add hints like a folder or repo and Hourlark assigns matching time for you."
        action={
          <Button variant="primary" className="mt-1" onClick={onNew}>
            + New project
          </Button>
        }
      />
    );
  return <EmptyState title={filtered ? 'No projects match' : `No ${tab} projects`} />;
}
