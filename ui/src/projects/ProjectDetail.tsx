import { useState } from 'react';
import { errorText } from '../foundation/bridge';
import { delete_project, update_project } from '../foundation/commands';
import { shortcutLabel } from '../foundation/platform';
import type { Project, ProjectStats } from '../foundation/types';
import { useNavigation } from '../main/navigation';
import { ColourDot, ErrorBanner, LoadingSkeleton, ProgressBar, StatCard } from '../shared/controls/basic';
import { ConfirmDialog } from '../shared/controls/dialogs';
import { Tooltip } from '../shared/controls/Tooltip';
import { countText, durationText, amountText, shortDate } from '../shared/format';
import type { useCatalog } from '../shared/useCatalog';
import { EntryReviewPanel } from '../review/EntryReviewPanel';
import { MatchedApps, RecentEntries, RuleList, TimeCharts } from './DetailSections';
import { BUDGET_WARN, budgetPercentText, budgetUsage, currencyOf, effectiveRate, isWarning } from './model';
import { useProjectDetail } from './useProjectDetail';
import { Button } from '../shared/controls/Button';

const HOUR = 3_600_000;

function statusWord(status: string | undefined): string {
  const s = status ?? 'active';
  return s.charAt(0).toUpperCase() + s.slice(1);
}

/** One project's page: its totals, budget, unbilled time, charts, recent entries, apps and rules. */
export function ProjectDetail({
  project,
  catalog,
  stats,
  onBack,
  onEdit,
  onChanged,
  onDeleted,
}: {
  project: Project;
  catalog: ReturnType<typeof useCatalog>;
  stats: ProjectStats | undefined;
  onBack: () => void;
  onEdit: () => void;
  onChanged: () => Promise<void>;
  onDeleted: () => Promise<void>;
}) {
  const nav = useNavigation();
  const { data, error, reload } = useProjectDetail(project.id);
  const [actionError, setActionError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [selected, setSelected] = useState<string | null>(null);
  const client = project.clientId ? catalog.clientById.get(project.clientId) : undefined;
  const usage = budgetUsage(project, stats, client);
  const rate = effectiveRate(project, client);
  const currency = currencyOf(client);
  const billableMs = stats?.billableMs ?? 0;

  const setStatus = async (status: string) => {
    try {
      await update_project(project.id, { status });
      setActionError(null);
      await onChanged();
    } catch (e) {
      setActionError(errorText(e));
    }
  };
  const remove = async () => {
    setConfirming(false);
    try {
      await delete_project(project.id);
      setActionError(null);
      await onDeleted();
    } catch (e) {
      setActionError(errorText(e));
    }
  };

  const line = [client?.name, project.dueDate ? `Due ${shortDate(project.dueDate)}` : undefined].filter(Boolean).join(' · ');
  const unbilled = stats?.unbilledEntries ?? 0;

  return (
    <div className="flex flex-col gap-4 px-6 pb-6">
      <div>
        <Button variant="ghost" size="bare" className="text-sm" onClick={onBack}>
          ‹ Projects
        </Button>
      </div>
      <div className="flex flex-wrap items-start gap-3">
        <div className="min-w-0 flex-1">
          <div className="flex items-center gap-2">
            <ColourDot colour={project.color ?? 'var(--fg-ghost)'} size={12} />
            <h2 className="truncate text-xl font-semibold text-fg-strong">{project.name}</h2>
            <span className="rounded-full border border-line px-2 py-0.5 text-xs text-fg-muted">{statusWord(project.status)}</span>
          </div>
          {line && <p className="mt-1 text-sm text-fg-soft">{line}</p>}
          {project.description && <p className="mt-2 text-sm text-fg">{project.description}</p>}
        </div>
        <div className="flex gap-2">
          <Button variant="plain" onClick={onEdit}>
            Edit
          </Button>
          {project.status === 'active' ? (
            <Button variant="plain" onClick={() => void setStatus('completed')}>
              Complete
            </Button>
          ) : (
            <Button variant="plain" onClick={() => void setStatus('active')}>
              Reopen
            </Button>
          )}
          {project.status !== 'archived' && (
            <Button variant="plain" onClick={() => void setStatus('archived')}>
              Archive
            </Button>
          )}
          <Tooltip text="Delete project">
            <Button variant="plain" className="text-danger" onClick={() => setConfirming(true)}>
              Delete
            </Button>
          </Tooltip>
        </div>
      </div>
      {actionError && <ErrorBanner text={actionError} />}
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <StatCard label="Total" value={durationText(stats?.totalMs ?? 0)} sub={countText(stats?.entries ?? 0, 'entry', 'entries')} />
        <StatCard label="This week" value={durationText(data?.thisWeekMs ?? 0)} />
        <StatCard
          label="Budget used"
          value={budgetPercentText(usage)}
          tone={isWarning(usage) ? 'danger' : undefined}
          sub={
            <span className="flex flex-col gap-1.5">
              <span>{usage?.label ?? 'No budget'}</span>
              {usage?.ratio != null && <ProgressBar share={usage.ratio} warnAt={BUDGET_WARN} label="Budget used" />}
            </span>
          }
        />
        <StatCard
          label="Billable"
          value={rate === null ? durationText(billableMs) : amountText((billableMs / HOUR) * rate, currency)}
          sub={rate === null ? 'No rate set' : `${durationText(billableMs)} at ${amountText(rate, currency)}/h`}
        />
      </div>
      {unbilled > 0 && (
        <div className="flex items-center gap-3 rounded-md border border-accent/40 bg-accent-soft px-3 py-2 text-sm text-fg">
          <p className="min-w-0 flex-1">
            <strong className="text-fg-strong">{durationText(stats?.unbilledMs ?? 0)} ready to invoice</strong> across {unbilled}{' '}
            {unbilled === 1 ? 'approved entry' : 'approved entries'}
            {rate !== null && ` at ${amountText(rate, currency)}/h`}
            {!project.clientId && ' · assign a client to invoice this time'}
          </p>
          {project.clientId && (
            <Button
              variant="plain"
              onClick={() =>
                nav.navigate({ name: 'invoices', compose: JSON.stringify({ clientId: project.clientId, projectId: project.id }) })
              }
            >
              Create invoice
            </Button>
          )}
        </div>
      )}
      {error ? (
        <ErrorBanner text={error} onRetry={() => void reload()} />
      ) : !data ? (
        <LoadingSkeleton />
      ) : (
        <>
          <TimeCharts project={project} data={data} categories={catalog.categoryById} />
          <div className="flex items-start gap-4">
            <div className="grid min-w-0 flex-1 grid-cols-1 gap-4 lg:grid-cols-[minmax(0,2fr)_minmax(0,1fr)]">
              <RecentEntries entries={data.entries} categories={catalog.categoryById} selected={selected} onSelect={setSelected} />
              <div className="flex flex-col gap-4">
                <MatchedApps project={project} data={data} />
                <RuleList rules={data.rules} />
              </div>
            </div>
            {selected && (
              <aside className="w-[320px] shrink-0">
                <EntryReviewPanel entryId={selected} onClose={() => setSelected(null)} />
              </aside>
            )}
          </div>
        </>
      )}
      {confirming && (
        <ConfirmDialog
          title={`Delete ${project.name}?`}
          text={`Time entries keep their time but lose this project's link. The project and its rules are removed together. Undo with ${shortcutLabel('Z')} during this app session.`}
          confirmLabel="Delete"
          onConfirm={() => void remove()}
          onCancel={() => setConfirming(false)}
        />
      )}
    </div>
  );
}
