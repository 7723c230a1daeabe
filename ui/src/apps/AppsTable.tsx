import { SearchInput } from '../shared/controls/SearchInput';
import { useState } from 'react';
import type { Category, Project, TrackedApp } from '../foundation/types';
import { Tooltip } from '../shared/controls/Tooltip';
import { CategoryPicker, ProjectPicker } from './DefaultPickers';
import { filterApps, type StatusFilter, type TypeFilter } from './model';
import type { UpdateApp } from './useApps';

function FilterButtons<V extends string>({ options, value, onChange }: { options: [string, V][]; value: V; onChange: (v: V) => void }) {
  return (
    <div className="inline-flex gap-1">
      {options.map(([label, v]) => (
        <button
          key={v}
          type="button"
          aria-pressed={v === value}
          onClick={() => onChange(v)}
          className={`rounded-md px-2.5 py-1 text-xs ${v === value ? 'bg-accent text-accent-fg' : 'border border-line text-fg-soft hover:bg-surface'}`}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

function AppRow({
  app,
  categories,
  projects,
  update,
}: {
  app: TrackedApp;
  categories: Category[];
  projects: Project[];
  update: UpdateApp;
}) {
  const name = app.displayName || app.identifier;
  return (
    <tr className={`border-t border-line ${app.excluded ? 'opacity-50' : ''}`}>
      <td className="px-3 py-2">
        <div className="flex items-center gap-2">
          <span
            aria-hidden
            className="flex size-7 items-center justify-center rounded-md bg-surface-strong text-xs font-semibold text-fg-strong"
          >
            {(app.displayName.charAt(0) || '?').toUpperCase()}
          </span>
          <span className="min-w-0">
            <span className="block truncate text-sm text-fg-strong">{name}</span>
            <span className="text-[10px] tracking-wide text-fg-faint uppercase">{app.kind}</span>
          </span>
        </div>
      </td>
      <td className="max-w-48 px-3 py-2">
        <Tooltip text={app.identifier}>
          <span tabIndex={0} className="block truncate font-mono text-xs text-fg-soft">
            {app.identifier}
          </span>
        </Tooltip>
      </td>
      <td className="px-3 py-2">
        <CategoryPicker app={app} categories={categories} update={update} label="Default category" />
      </td>
      <td className="px-3 py-2">
        <ProjectPicker app={app} projects={projects} update={update} label="Default project" />
      </td>
      <td className="px-3 py-2">
        <button
          type="button"
          aria-label={`Tracking ${name}`}
          onClick={() => update(app, { excluded: !app.excluded })}
          className={`rounded-md px-2.5 py-1 text-xs ${app.excluded ? 'bg-surface-strong text-fg-soft' : 'bg-accent text-accent-fg'}`}
        >
          {app.excluded ? 'Excluded' : 'Tracked'}
        </button>
      </td>
    </tr>
  );
}

/** Every tracked app and site with search, type and status filters, defaults and the tracking switch. */
export function AppsTable({
  apps,
  categories,
  projects,
  loading,
  update,
}: {
  apps: TrackedApp[];
  categories: Category[];
  projects: Project[];
  loading: boolean;
  update: UpdateApp;
}) {
  const [search, setSearch] = useState('');
  const [type, setType] = useState<TypeFilter>('all');
  const [status, setStatus] = useState<StatusFilter>('all');
  const rows = filterApps(apps, type, status, search);
  const message = loading
    ? 'Loading applications...'
    : rows.length === 0
      ? search.trim()
        ? 'No applications matching query'
        : 'No applications recorded yet.'
      : null;
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-3">
        <SearchInput
          label="Search apps"
          placeholder="Search by app name or app ID..."
          value={search}
          onChange={setSearch}
          className="min-w-56 flex-1"
        />
        <FilterButtons
          options={[
            ['All Types', 'all'],
            ['Apps', 'app'],
            ['Websites', 'site'],
          ]}
          value={type}
          onChange={setType}
        />
        <FilterButtons
          options={[
            ['All Status', 'all'],
            ['Tracked', 'active'],
            ['Excluded', 'excluded'],
          ]}
          value={status}
          onChange={setStatus}
        />
      </div>
      <div className="overflow-x-auto rounded-lg border border-line bg-panel">
        <table className="w-full text-left">
          <thead className="text-xs text-fg-soft">
            <tr>
              <th className="px-3 py-2 font-medium">Application / Website</th>
              <th className="px-3 py-2 font-medium">Identifier</th>
              <th className="px-3 py-2 font-medium">Default Category</th>
              <th className="px-3 py-2 font-medium">Default Project</th>
              <th className="px-3 py-2 font-medium">Tracking</th>
            </tr>
          </thead>
          <tbody>
            {message ? (
              <tr className="border-t border-line">
                <td colSpan={5} className="px-3 py-6 text-center text-sm text-fg-soft">
                  {message}
                </td>
              </tr>
            ) : (
              rows.map((a) => <AppRow key={a.id} app={a} categories={categories} projects={projects} update={update} />)
            )}
          </tbody>
        </table>
      </div>
    </div>
  );
}
