import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { discover_projects, dismiss_project_suggestion, project_stats } from '../foundation/commands';
import type { ProjectStats } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';
import { useCommand } from '../shared/useCommand';
import { daysBefore, statsBounds, SUGGESTION_DAYS, type ProjectRange } from './model';

async function readStats(range: ProjectRange) {
  const now = Date.now();
  const b = statsBounds(range, now);
  const [rows, found] = await Promise.all([
    project_stats(b.rangeStart, b.rangeEnd, b.monthStart),
    discover_projects(daysBefore(now, SUGGESTION_DAYS)),
  ]);
  return { stats: new Map<string, ProjectStats>(rows.map((r) => [r.projectId, r])), suggestions: found };
}

const EMPTY = new Map<string, ProjectStats>();

/**
 * The table's statistics by project and the discovered suggestions, loaded
 * together for the range; a failed load keeps the last good answer.
 */
export function useProjectStats(range: ProjectRange) {
  const loaded = useCommand(() => readStats(range), range);
  const { data, loaded: answered, retry: reload } = loaded;
  const [hidden, setHidden] = useState<Set<string>>(new Set());
  const [dismissError, setDismissError] = useState<string | null>(null);
  // A fresh answer shows every suggestion again, as the program found them, and clears a dismissal's failure.
  useEffect(() => {
    setHidden(new Set());
    setDismissError(null);
  }, [data]);
  useAppEvent('entries-changed', () => void reload());

  const dismiss = useCallback((key: string) => {
    setHidden((h) => new Set(h).add(key));
    dismiss_project_suggestion(key).catch((e) => setDismissError(errorText(e)));
  }, []);

  const shown = (data?.suggestions ?? []).filter((s) => !hidden.has(s.key));
  return { stats: data?.stats ?? EMPTY, suggestions: shown, loaded: answered, error: dismissError ?? loaded.error, reload, dismiss };
}
