import type { Category, Project, TrackedApp } from '../foundation/types';
import { Picker, type PickerOption } from '../shared/controls/Picker';
import type { UpdateApp } from './useApps';

const NONE: PickerOption = { value: '', label: '(None)' };
const colourOf = (item: Category | Project) => (typeof item.color === 'string' ? item.color : undefined);

type Field = 'defaultCategoryId' | 'defaultProjectId';

// "(None)" cannot clear a default (the app command only sets one), so it leaves the app unchanged.
function DefaultPicker({
  app,
  field,
  items,
  update,
  label,
}: {
  app: TrackedApp;
  field: Field;
  items: (Category | Project)[];
  update: UpdateApp;
  label: string;
}) {
  const options = [NONE, ...items.map((i) => ({ value: i.id, label: i.name, colour: colourOf(i) }))];
  return (
    <Picker
      look="compact"
      ariaLabel={label}
      value={app[field] ?? ''}
      options={options}
      disabled={app.excluded}
      onChange={(id) => id && update(app, { [field]: id })}
    />
  );
}

export function CategoryPicker({
  app,
  categories,
  update,
  label,
}: {
  app: TrackedApp;
  categories: Category[];
  update: UpdateApp;
  label: string;
}) {
  return <DefaultPicker app={app} field="defaultCategoryId" items={categories} update={update} label={label} />;
}

export function ProjectPicker({
  app,
  projects,
  update,
  label,
}: {
  app: TrackedApp;
  projects: Project[];
  update: UpdateApp;
  label: string;
}) {
  if (projects.length === 0) return <span className="text-xs text-fg-faint">No projects yet</span>;
  return <DefaultPicker app={app} field="defaultProjectId" items={projects} update={update} label={label} />;
}
