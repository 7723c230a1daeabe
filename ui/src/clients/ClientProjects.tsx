// The client page's projects: attach one from another client or none, and
// each assigned project's status, time, ready time and a detach action.
import { update_project } from '../foundation/commands';
import type { Client, Project } from '../foundation/types';
import { headCell } from '../invoices/styles';
import { useNavigation } from '../main/navigation';
import { TABS } from '../projects/model';
import { Button } from '../shared/controls/Button';
import { ColourDot, EmptyState } from '../shared/controls/basic';
import { Picker } from '../shared/controls/Picker';
import { Tooltip } from '../shared/controls/Tooltip';
import { durationText, relativeText, shortDate } from '../shared/format';
import { Section } from './ClientSection';
import type { ProjectStats, Rollup } from './model';

/** A project's status as the projects screen words it ("Active", not "active"). */
const statusLabel = (status: unknown) => TABS.find((t) => t.value === status)?.label ?? String(status ?? '');
const dueText = (p: Project) => (typeof p.dueDate === 'number' ? ` · Due ${shortDate(p.dueDate)}` : '');

export function ClientProjects({
  client,
  rollup,
  clients,
  projects,
  stats,
  act,
}: {
  client: Client;
  rollup: Rollup;
  clients: Client[];
  projects: Project[];
  stats: Map<string, ProjectStats>;
  /** Runs a change and reloads the page, or shows why it failed. */
  act: (work: () => Promise<unknown>) => Promise<void>;
}) {
  const nav = useNavigation();
  const archived = !!client.archivedAt;
  const attachable = projects.filter((p) => p.clientId !== client.id);
  const clientName = (id: unknown) => clients.find((c) => c.id === id)?.name;
  const own = [...rollup.projects].sort((a, b) => (stats.get(b.id)?.lastActivity ?? 0) - (stats.get(a.id)?.lastActivity ?? 0));
  return (
    <Section
      title="Projects"
      action={
        <Picker<string>
          look="compact"
          ariaLabel="Attach a project"
          placeholder="+ Attach project"
          value=""
          disabled={archived || attachable.length === 0}
          options={attachable.map((p) => {
            const owner = clientName(p.clientId);
            return { value: p.id, label: owner ? `${p.name} (now ${owner})` : p.name };
          })}
          onChange={(id) => void act(() => update_project(id, { clientId: client.id }))}
        />
      }
    >
      {own.length === 0 ? (
        <EmptyState
          title="No projects assigned"
          hint={
            archived
              ? 'Restore this client to attach projects.'
              : 'Attach an existing project. A project has one client, set here or when you edit the project.'
          }
        />
      ) : (
        <div className="overflow-hidden rounded-lg border border-line">
          <table className="w-full text-sm">
            <thead className="bg-surface">
              <tr>
                {['Project', 'Status', 'Time', 'Ready'].map((h) => (
                  <th key={h} className={headCell}>
                    {h}
                  </th>
                ))}
                <th className={headCell}>
                  <span className="sr-only">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {own.map((p) => {
                const s = stats.get(p.id);
                return (
                  <tr key={p.id} className="border-t border-line">
                    <td className="px-3 py-2">
                      <button
                        type="button"
                        className="flex items-center gap-2 text-left text-fg-strong hover:underline"
                        onClick={() => nav.navigate({ name: 'projects', projectId: p.id })}
                      >
                        <ColourDot colour={typeof p.color === 'string' ? p.color : '#888888'} />
                        {p.name}
                      </button>
                      <div className="text-xs text-fg-soft">
                        {s?.lastActivity ? `Active ${relativeText(s.lastActivity)}` : 'No activity yet'}
                        {dueText(p)}
                      </div>
                    </td>
                    <td className="px-3 py-2 text-fg-muted">{statusLabel(p.status)}</td>
                    <td className="px-3 py-2 tabular-nums">{durationText(s?.totalMs ?? 0)}</td>
                    <td className={`px-3 py-2 tabular-nums ${s && s.unbilledMs > 0 ? 'text-accent-text' : 'text-fg-faint'}`}>
                      {s && s.unbilledMs > 0 ? durationText(s.unbilledMs) : '–'}
                    </td>
                    <td className="px-3 py-2 text-right">
                      <Tooltip text={`Remove ${p.name} from ${client.name}`}>
                        <Button
                          variant="remove"
                          size="bare"
                          className="text-xs"
                          onClick={() => void act(() => update_project(p.id, { clientId: null }))}
                        >
                          Detach
                        </Button>
                      </Tooltip>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
    </Section>
  );
}
