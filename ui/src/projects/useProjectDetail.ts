import { entry_rollup, project_rules, query_time_entries } from '../foundation/commands';
import type { ProjectRule, RollupRow, TimeEntry } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';
import { addDays } from '../shared/dates';
import { useCommand } from '../shared/useCommand';
import { CHART_WEEKS, MATCHED_APPS, RECENT_ENTRIES, weekBoundaries } from './model';

export interface ProjectDetailData {
  categories: RollupRow[];
  weeks: RollupRow[];
  weekStarts: number[];
  apps: RollupRow[];
  entries: TimeEntry[];
  rules: ProjectRule[];
  thisWeekMs: number;
}

async function readDetail(projectId: string): Promise<ProjectDetailData> {
  const now = Date.now();
  const filter = { startMs: 0, endMs: addDays(new Date(now), 1).getTime(), projectId };
  const bounds = [filter.startMs, filter.endMs];
  const weekStarts = weekBoundaries(now);
  const weekly = { ...filter, startMs: weekStarts[0], endMs: weekStarts[CHART_WEEKS] };
  const [categories, weeks, apps, entries, rules] = await Promise.all([
    entry_rollup(filter, bounds, 'category'),
    entry_rollup(weekly, weekStarts, 'none'),
    entry_rollup(filter, bounds, 'app'),
    query_time_entries(filter, RECENT_ENTRIES),
    project_rules(projectId),
  ]);
  const thisWeekMs = weeks.find((w) => w.bucket === CHART_WEEKS - 1)?.ms ?? 0;
  const topApps = [...apps].sort((a, b) => b.ms - a.ms).slice(0, MATCHED_APPS);
  return { categories, weeks, weekStarts, apps: topApps, entries, rules, thisWeekMs };
}

/** The five reads behind one project's page, issued and awaited together. */
export function useProjectDetail(projectId: string) {
  const { data, error, retry: reload } = useCommand(() => readDetail(projectId), projectId);
  useAppEvent('entries-changed', () => void reload());
  return { data, error, reload };
}
