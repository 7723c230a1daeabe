import { SearchInput } from '../shared/controls/SearchInput';
import { useCallback, useMemo, useState } from 'react';
import { clientLabel } from '../clients/model';
import type { Project } from '../foundation/types';
import { useNavigation } from '../main/navigation';
import type { ScreenProps } from '../main/screens';
import { ErrorBanner, LoadingSkeleton, PageHeader, Tabs } from '../shared/controls/basic';
import { Picker, type PickerOption } from '../shared/controls/Picker';
import { useCatalog } from '../shared/useCatalog';
import { ImportCsvButton } from './ImportCsvButton';
import { RANGES, rangeOf, tabCounts, tableRows, tabOf, TABS, type EditorPreset, type ProjectRange, type ProjectTab } from './model';
import { ProjectDetail } from './ProjectDetail';
import { ProjectEditor } from './ProjectEditor';
import { ProjectsEmpty, ProjectsTable } from './ProjectsTable';
import { SuggestionBanner } from './SuggestionBanner';
import { useProjectStats } from './useProjectStats';
import { Button } from '../shared/controls/Button';

type EditorState = { project: Project | null; preset: EditorPreset } | null;

/** "Projects": the table of one status with its range, suggestions and import; or one project's page. */
export function ProjectsScreen({ route }: ScreenProps) {
  const nav = useNavigation();
  const tab = tabOf(route.tab);
  const range = rangeOf(route.range);
  const catalog = useCatalog();
  const table = useProjectStats(range);
  const [editor, setEditor] = useState<EditorState>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const [clientFilter, setClientFilter] = useState('');

  const reloadAll = async () => {
    await Promise.all([catalog.reload(), table.reload()]);
  };
  const toTable = () => nav.navigate({ name: 'projects', tab, range });
  const { navigate } = nav;
  const open = useCallback((p: Project) => navigate({ name: 'projects', tab, range, projectId: p.id }), [navigate, tab, range]);
  const setTab = (t: ProjectTab) => nav.replace({ ...route, tab: t });
  const setRange = (r: ProjectRange) => nav.replace({ ...route, range: r });
  const newProject = (preset: EditorPreset = {}) => setEditor({ project: null, preset });

  const detail = typeof route.projectId === 'string' ? catalog.projectById.get(route.projectId) : undefined;
  const counts = tabCounts(catalog.projects);
  const rows = useMemo(
    () => tableRows(catalog.projects, table.stats, catalog.clientById, { tab, client: clientFilter, search }),
    [catalog.projects, table.stats, catalog.clientById, tab, clientFilter, search],
  );
  const error = table.error ?? catalog.error;
  const clientOptions: PickerOption[] = [
    { label: 'All clients', value: '' },
    { label: 'No client', value: 'none' },
    ...catalog.clients.map((c) => ({ label: clientLabel(c), value: c.id })),
  ];

  return (
    <div className="flex h-full flex-col overflow-auto">
      <PageHeader
        title="Projects"
        crumb={detail?.name}
        // A project's page has its own way back and its own actions: the list's buttons stay with the list.
        actions={
          !detail && (
            <>
              <ImportCsvButton onImported={reloadAll} onNotice={setNotice} />
              <Button variant="primary" onClick={() => newProject()}>
                + New project
              </Button>
            </>
          )
        }
      />
      {notice && (
        <div role="status" className="mx-6 mb-3 flex items-center gap-3 rounded-md border border-line bg-surface px-3 py-2 text-sm text-fg">
          <span className="min-w-0 flex-1">{notice}</span>
          <Button variant="ghost" size="bare" aria-label="Dismiss" onClick={() => setNotice(null)}>
            ✕
          </Button>
        </div>
      )}
      {detail ? (
        <ProjectDetail
          key={detail.id}
          project={detail}
          catalog={catalog}
          stats={table.stats.get(detail.id)}
          onBack={toTable}
          onEdit={() => setEditor({ project: detail, preset: {} })}
          onChanged={reloadAll}
          onDeleted={async () => {
            await reloadAll();
            toTable();
          }}
        />
      ) : (
        <div className="flex flex-col gap-3 px-6 pb-6">
          <div aria-label="Project status">
            <Tabs value={tab} onChange={setTab} tabs={TABS.map((t) => ({ ...t, count: counts[t.value] }))} />
          </div>
          {error && <ErrorBanner text={error} onRetry={() => void reloadAll()} />}
          {tab === 'active' &&
            table.suggestions.map((s) => (
              <SuggestionBanner
                key={s.key}
                suggestion={s}
                onCreate={() => newProject({ name: s.name, aiHints: s.evidence.join(', ') })}
                onDismiss={() => table.dismiss(s.key)}
              />
            ))}
          <div className="flex flex-wrap items-center gap-2">
            <SearchInput label="Search projects" placeholder="Search projects" value={search} onChange={setSearch} />
            <span className="ml-2 text-xs text-fg-soft">Client</span>
            <Picker look="filter" ariaLabel="Client" value={clientFilter} onChange={setClientFilter} options={clientOptions} />
            <span className="ml-auto" />
            <Picker look="filter" ariaLabel="Time range" value={range} onChange={setRange} options={RANGES} />
          </div>
          {!table.loaded || !catalog.loaded ? (
            <LoadingSkeleton />
          ) : rows.length === 0 ? (
            <ProjectsEmpty
              catalogEmpty={catalog.projects.length === 0}
              filtered={search.trim() !== '' || clientFilter !== ''}
              tab={tab}
              onNew={() => newProject()}
            />
          ) : (
            <ProjectsTable
              rows={rows}
              stats={table.stats}
              clients={catalog.clientById}
              rangeLabel={RANGES.find((r) => r.value === range)!.label}
              onOpen={open}
            />
          )}
        </div>
      )}
      {editor && (
        <ProjectEditor
          project={editor.project}
          preset={editor.preset}
          projects={catalog.projects}
          clients={catalog.clients}
          onClose={() => setEditor(null)}
          onSaved={async () => {
            setEditor(null);
            await reloadAll();
          }}
        />
      )}
    </div>
  );
}
