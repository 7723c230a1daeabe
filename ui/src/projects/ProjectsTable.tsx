import { memo } from 'react';
import type { Client, Project, ProjectStats } from '../foundation/types';
import { ColourDot, EmptyState } from '../shared/controls/basic';
import { Tooltip } from '../shared/controls/Tooltip';
import { durationText, relativeText, shortDate } from '../shared/format';
import { BudgetCell } from './BudgetCell';
import { budgetUsage, isOverdue, type ProjectTab } from './model';
import { Button } from '../shared/controls/Button';

const head = 'px-3 py-2 text-left text-[0.6875rem] font-medium tracking-wide text-fg-soft uppercase';
const cell = 'px-3 py-2 align-middle';

/** The table's rows; drawn again only when what they show changes. */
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
  const now = Date.now();
  return (
    <table className="w-full border-collapse text-sm">
      <thead className="border-b border-line">
        <tr>
          <th className={head}>Project</th>
          <th className={head}>Client</th>
          <th className={head}>Last activity</th>
          <th className={head}>Due</th>
          <th className={head}>
            <Tooltip text={rangeLabel}>
              <span>Time</span>
            </Tooltip>
          </th>
          <th className={head}>Budget</th>
          <th className={`${head} w-6`} aria-label="Open" />
        </tr>
      </thead>
      <tbody>
        {rows.map((p) => {
          const s = stats.get(p.id);
          const client = p.clientId ? clients.get(p.clientId) : undefined;
          return (
            <tr
              key={p.id}
              data-testid="project-row"
              tabIndex={0}
              onClick={() => onOpen(p)}
              onKeyDown={(e) => e.key === 'Enter' && onOpen(p)}
              className="cursor-pointer border-b border-line-soft hover:bg-surface"
            >
              <td className={cell}>
                <span className="flex items-center gap-2 font-medium text-fg-strong">
                  <ColourDot colour={p.color ?? 'var(--fg-ghost)'} />
                  <span className="truncate">{p.name}</span>
                </span>
              </td>
              <td className={`${cell} text-fg-muted`}>{client?.name ?? '–'}</td>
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
        })}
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
