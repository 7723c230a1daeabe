import { useMemo } from 'react';
import { list_categories, list_clients, list_projects } from '../foundation/commands';
import type { Category, Client, Project } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';
import { useCommand } from './useCommand';

const byId = <T extends { id: string }>(items: T[]) => new Map(items.map((i) => [i.id, i]));
const NONE = { categories: [] as Category[], projects: [] as Project[], clients: [] as Client[] };

async function readCatalog() {
  const [categories, projects, clients] = await Promise.all([list_categories(), list_projects(), list_clients()]);
  return { categories, projects, clients };
}

/** Categories, projects and clients with maps by id; reloads on every "entries-changed". */
export function useCatalog() {
  const catalog = useCommand(readCatalog, 'catalog');
  useAppEvent('entries-changed', () => void catalog.retry());
  const { data, error, loaded, retry: reload } = catalog;

  return useMemo(() => {
    const { categories, projects, clients } = data ?? NONE;
    return {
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
    };
  }, [data, error, loaded, reload]);
}
