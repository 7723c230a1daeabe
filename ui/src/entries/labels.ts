// Names and colours of the analysis groups (table rows, donut slices).
import type { Category, Client, Project } from '../foundation/types';
import { nameColours } from '../shared/colours';
import { colourOf } from '../timesheets/labels';
import type { AnalysisGroup } from './route';

export interface GroupLabel {
  text: string;
  colour: string;
}

export interface CatalogMaps {
  categoryById: Map<string, Category>;
  projectById: Map<string, Project>;
  clientById: Map<string, Client>;
}

const GHOST = 'var(--fg-ghost)';

export const GROUP_TITLES: Record<AnalysisGroup, string> = {
  category: 'Category',
  project: 'Project',
  client: 'Client',
  app: 'App',
  status: 'Status',
};

/**
 * A labeller for the keys of one answer: clients and apps take colours from
 * the set of keys the answer holds, so the same set always looks the same.
 */
export function groupLabeller(group: AnalysisGroup, keys: (string | null)[], catalog: CatalogMaps) {
  const named = nameColours(keys.filter((k): k is string => k !== null));
  return (key: string | null): GroupLabel => {
    switch (group) {
      case 'category': {
        const c = key ? catalog.categoryById.get(key) : undefined;
        return c ? { text: c.name, colour: colourOf(c) } : { text: 'Uncategorized', colour: GHOST };
      }
      case 'project': {
        const p = key ? catalog.projectById.get(key) : undefined;
        return p ? { text: p.name, colour: colourOf(p) } : { text: 'No project', colour: GHOST };
      }
      case 'client': {
        if (key === null) return { text: 'No client', colour: GHOST };
        return { text: catalog.clientById.get(key)?.name ?? 'Unknown client', colour: named.get(key) ?? GHOST };
      }
      case 'status':
        return key === 'approved' ? { text: 'Approved', colour: 'var(--accent)' } : { text: 'Pending', colour: 'var(--fg-soft)' };
      case 'app':
        return key === null ? { text: 'No app activity', colour: GHOST } : { text: key, colour: named.get(key) ?? GHOST };
    }
  };
}
