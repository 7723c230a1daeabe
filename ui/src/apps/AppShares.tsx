// Under the apps timeline: the day's tracked time as a donut, and a table of
// each app's share and duration with its default category and project.
import type { Category, Project, TrackedApp } from '../foundation/types';
import { Donut } from '../shared/charts/Donut';
import { EmptyState } from '../shared/controls/basic';
import { durationText } from '../shared/format';
import { CategoryPicker, ProjectPicker } from './DefaultPickers';
import { appForName, type DayItem } from './model';
import type { UpdateApp } from './useApps';

export interface AppShareProps {
  totals: { app: string; ms: number }[];
  colours: Map<string, string>;
  items: DayItem[];
  loading: boolean;
  apps: TrackedApp[];
  categories: Category[];
  projects: Project[];
  update: UpdateApp;
}

export function AppShares(p: AppShareProps) {
  return (
    <div className="grid gap-4 md:grid-cols-[auto_1fr]">
      <div className="flex flex-col items-center gap-2 rounded-lg border border-line bg-panel p-4">
        <h3 className="self-start text-sm font-semibold text-fg-strong">Total tracked time</h3>
        <div role="figure" aria-label="Apps & Websites">
          <Donut
            size={190}
            legend={false}
            limit={Number.POSITIVE_INFINITY}
            slices={p.totals.map((t) => ({ key: t.app, label: t.app, ms: t.ms, colour: p.colours.get(t.app) ?? '' }))}
          />
        </div>
      </div>
      <div className="rounded-lg border border-line bg-panel">
        <h3 className="px-4 pt-3 text-sm font-semibold text-fg-strong">Apps & Websites</h3>
        {p.loading ? (
          <p className="px-4 py-6 text-sm text-fg-soft">Loading activity...</p>
        ) : p.totals.length === 0 ? (
          <EmptyState title="No activity tracked this day" />
        ) : (
          <ShareTable {...p} />
        )}
      </div>
    </div>
  );
}

function ShareTable({ totals, colours, items, apps, categories, projects, update }: AppShareProps) {
  const sum = totals.reduce((s, t) => s + t.ms, 0);
  return (
    <table className="w-full text-left text-sm">
      <thead className="text-xs text-fg-soft">
        <tr>
          <th className="px-4 py-2 font-medium">Share</th>
          <th className="px-4 py-2 font-medium">Application / Website · Defaults</th>
          <th className="px-4 py-2 text-right font-medium">Duration</th>
        </tr>
      </thead>
      <tbody>
        {totals.map((t) => {
          const share = sum > 0 ? Math.round((t.ms / sum) * 100) : 0;
          return (
            <tr key={t.app} className="border-t border-line">
              <td className="w-32 px-4 py-2">
                <span className="text-xs text-fg-soft">{share}%</span>
                <span className="mt-1 block h-1 rounded-full bg-surface-strong">
                  <span className="block h-full rounded-full" style={{ width: `${share}%`, background: colours.get(t.app) }} />
                </span>
              </td>
              <td className="px-4 py-2">
                <span className="mr-2 inline-block size-2 rounded-full" style={{ background: colours.get(t.app) }} />
                {t.app}
                <RowDefaults
                  app={appForName(t.app, items, apps)}
                  name={t.app}
                  categories={categories}
                  projects={projects}
                  update={update}
                />
              </td>
              <td className="px-4 py-2 text-right tabular-nums">{durationText(t.ms)}</td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

function RowDefaults({
  app,
  name,
  categories,
  projects,
  update,
}: {
  app: TrackedApp | undefined;
  name: string;
  categories: Category[];
  projects: Project[];
  update: UpdateApp;
}) {
  if (!app) return <div className="mt-1 text-xs text-fg-faint">Defaults unavailable</div>;
  return (
    <div className="mt-1 flex flex-wrap gap-2">
      <CategoryPicker app={app} categories={categories} update={update} label={`Default category for ${name}`} />
      <ProjectPicker app={app} projects={projects} update={update} label={`Default project for ${name}`} />
    </div>
  );
}
