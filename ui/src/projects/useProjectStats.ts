import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { discover_projects, dismiss_project_suggestion, project_stats } from '../foundation/commands';
import type { ProjectCandidate, ProjectStats } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';
import { daysBefore, statsBounds, SUGGESTION_DAYS, type ProjectRange } from './model';

/**
 * The table's statistics by project and the discovered suggestions, loaded
 * together for the range; a failed load keeps the last good answer.
 */
export function useProjectStats(range: ProjectRange) {
  const [stats, setStats] = useState<Map<string, ProjectStats>>(new Map());
  const [suggestions, setSuggestions] = useState<ProjectCandidate[]>([]);
  const [hidden, setHidden] = useState<Set<string>>(new Set());
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const generation = useRef(0);

  const reload = useCallback(async () => {
    const mine = ++generation.current;
    const now = Date.now();
    const b = statsBounds(range, now);
    try {
      const [rows, found] = await Promise.all([
        project_stats(b.rangeStart, b.rangeEnd, b.monthStart),
        discover_projects(daysBefore(now, SUGGESTION_DAYS)),
      ]);
      if (mine !== generation.current) return;
      setStats(new Map(rows.map((r) => [r.projectId, r])));
      setSuggestions(found);
      setHidden(new Set());
      setError(null);
    } catch (e) {
      if (mine === generation.current) setError(errorText(e));
    } finally {
      if (mine === generation.current) setLoaded(true);
    }
  }, [range]);

  useEffect(() => {
    void reload();
  }, [reload]);
  useEffect(
    () => () => {
      generation.current++;
    },
    [],
  );
  useAppEvent('entries-changed', () => void reload());

  const dismiss = useCallback((key: string) => {
    setHidden((h) => new Set(h).add(key));
    dismiss_project_suggestion(key).catch((e) => setError(errorText(e)));
  }, []);

  const shown = suggestions.filter((s) => !hidden.has(s.key));
  return { stats, suggestions: shown, loaded, error, reload, dismiss };
}
