import type { Category, Client, Project } from '../foundation/types';
import { FilterPicker, type PickerOption } from '../shared/controls/Picker';
import { colourOf } from '../timesheets/labels';
import { hasFilters, type AnalysisFilters } from './route';
import { SearchField } from './SearchField';
import { Button } from '../shared/controls/Button';

const STATUS: PickerOption[] = [
  { label: 'Pending', value: 'pending' },
  { label: 'Approved', value: 'approved' },
];
const BILLABLE: PickerOption[] = [
  { label: 'Billable', value: 'true' },
  { label: 'Not billable', value: 'false' },
];

export function FilterRow({
  filters,
  categories,
  projects,
  clients,
  apps,
  onChange,
}: {
  filters: AnalysisFilters;
  categories: Category[];
  projects: Project[];
  clients: Client[];
  /** The range's apps, most time first. */
  apps: string[];
  onChange: (filters: AnalysisFilters) => void;
}) {
  const set = (patch: AnalysisFilters) => onChange({ ...filters, ...patch });
  const text = (v: string) => v || undefined;
  const appNames = filters.app && !apps.includes(filters.app) ? [filters.app, ...apps] : apps;
  return (
    <div className="flex flex-wrap items-center gap-2 px-6 pb-3">
      <FilterPicker
        name="Category"
        value={filters.categoryId ?? ''}
        options={[
          { label: 'Uncategorized', value: 'none' },
          ...categories.map((c) => ({ label: c.name, value: c.id, colour: colourOf(c) })),
        ]}
        onChange={(v) => set({ categoryId: text(v) })}
      />
      {projects.length > 0 && (
        <FilterPicker
          name="Project"
          value={filters.projectId ?? ''}
          options={[{ label: 'No project', value: 'none' }, ...projects.map((p) => ({ label: p.name, value: p.id, colour: colourOf(p) }))]}
          onChange={(v) => set({ projectId: text(v) })}
        />
      )}
      <FilterPicker
        name="Client"
        value={filters.clientId ?? ''}
        options={[{ label: 'No client', value: 'none' }, ...clients.map((c) => ({ label: c.name, value: c.id }))]}
        onChange={(v) => set({ clientId: text(v) })}
      />
      <FilterPicker
        name="App"
        value={filters.app ?? ''}
        options={appNames.map((a) => ({ label: a, value: a }))}
        onChange={(v) => set({ app: text(v) })}
      />
      <FilterPicker name="Status" value={filters.status ?? ''} options={STATUS} onChange={(v) => set({ status: text(v) })} />
      <FilterPicker
        name="Billable"
        value={filters.billable === undefined ? '' : String(filters.billable)}
        options={BILLABLE}
        onChange={(v) => set({ billable: v === '' ? undefined : v === 'true' })}
      />
      <SearchField value={filters.search} onCommit={(search) => set({ search })} />
      {hasFilters(filters) && (
        <Button variant="link" size="sm" onClick={() => onChange({})}>
          Clear filters
        </Button>
      )}
    </div>
  );
}
