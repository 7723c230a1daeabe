import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { list_categories, list_clients, list_projects } from '../foundation/commands';
import type { Category, Client, Project } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';

const byId = <T extends { id: string }>(items: T[]) => new Map(items.map((i) => [i.id, i]));

/** Categories, projects and clients with maps by id; reloads on every "entries-changed". */
export function useCatalog() {
  const [categories, setCategories] = useState<Category[]>([]);
  const [projects, setProjects] = useState<Project[]>([]);
  const [clients, setClients] = useState<Client[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [loaded, setLoaded] = useState(false);
  const generation = useRef(0);

  const reload = useCallback(async () => {
    const mine = ++generation.current;
    try {
      const [c, p, cl] = await Promise.all([list_categories(), list_projects(), list_clients()]);
      if (mine !== generation.current) return;
      setCategories(c);
      setProjects(p);
      setClients(cl);
      setError(null);
    } catch (e) {
      if (mine === generation.current) setError(errorText(e));
    } finally {
      if (mine === generation.current) setLoaded(true);
    }
  }, []);

  useEffect(() => {
    void reload();
    return () => {
      generation.current++;
    };
  }, [reload]);
  useAppEvent('entries-changed', () => void reload());

  return useMemo(
    () => ({
      categories,
      projects,
      clients,
      categoryById: byId(categories),
      projectById: byId(projects),
      clientById: byId(clients),
      error,
      /** Set once the first load has answered, successfully or not. */
      loaded,
      reload,
    }),
    [categories, projects, clients, error, loaded, reload],
  );
}
