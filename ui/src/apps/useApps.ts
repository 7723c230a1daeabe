import { useCallback, useEffect, useState } from 'react';
import { list_apps, list_categories, list_projects, update_app } from '../foundation/commands';
import type { Category, Project, TrackedApp } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';

export interface AppChange {
  defaultCategoryId?: string;
  defaultProjectId?: string;
  excluded?: boolean;
}

export type UpdateApp = (app: TrackedApp, change: AppChange) => void;

/** The tracked apps with the catalog for their default pickers, and the one way to change an app. */
export function useApps() {
  const [apps, setApps] = useState<TrackedApp[]>([]);
  const [categories, setCategories] = useState<Category[]>([]);
  const [projects, setProjects] = useState<Project[]>([]);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    let alive = true;
    Promise.all([list_apps(), list_categories(), list_projects()])
      .then(
        ([a, c, p]) => {
          if (!alive) return;
          setApps(a);
          setCategories(c);
          setProjects(p);
        },
        (e) => console.error('Failed to load apps data', e),
      )
      .finally(() => alive && setLoading(false));
    return () => {
      alive = false;
    };
  }, []);

  useAppEvent('activity-changed', () => {
    list_apps().then(setApps, (e) => console.error('Failed to refresh apps', e));
  });

  const update: UpdateApp = useCallback((app, change) => {
    update_app(
      app.id,
      change.defaultCategoryId ?? app.defaultCategoryId,
      change.defaultProjectId ?? app.defaultProjectId,
      change.excluded ?? app.excluded,
    ).then(
      (next) => setApps((list) => list.map((a) => (a.id === next.id ? next : a))),
      (e) => console.error('Failed to update app', e),
    );
  }, []);

  return { apps, categories, projects, loading, update };
}
