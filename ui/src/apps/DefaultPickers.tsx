import type { Category, Project, TrackedApp } from '../foundation/types';
import { Picker, type PickerOption } from '../shared/controls/Picker';
import type { UpdateApp } from './useApps';

const NONE: PickerOption = { value: '', label: '(None)' };

// "(None)" cannot clear a default (the app command only sets one), so it leaves the app unchanged.
export function CategoryPicker({ app, categories, update, label }: { app: TrackedApp; categories: Category[]; update: UpdateApp; label: string }) {
  const options = [NONE, ...categories.map((c) => ({ value: c.id, label: c.name, colour: c.color ?? undefined }))];
  return (
    <Picker
      look="compact"
      ariaLabel={label}
      value={app.defaultCategoryId ?? ''}
      options={options}
      disabled={app.excluded}
      onChange={(id) => id && update(app, { defaultCategoryId: id })}
    />
  );
}

export function ProjectPicker({ app, projects, update, label }: { app: TrackedApp; projects: Project[]; update: UpdateApp; label: string }) {
  if (projects.length === 0) return <span className="text-xs text-fg-faint">No projects yet</span>;
  const options = [NONE, ...projects.map((p) => ({ value: p.id, label: p.name, colour: typeof p.color === 'string' ? p.color : undefined }))];
  return (
    <Picker
      look="compact"
      ariaLabel={label}
      value={app.defaultProjectId ?? ''}
      options={options}
      disabled={app.excluded}
      onChange={(id) => id && update(app, { defaultProjectId: id })}
    />
  );
}
