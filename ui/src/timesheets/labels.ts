// Names and colours of the sheet's rows, groups and chips from the catalog.
import type { Category, Client, Project } from '../foundation/types';
import type { RowKind } from './sheet';

export interface Label {
  text: string;
  colour: string;
  ghost: boolean;
}

const GHOST = 'var(--fg-ghost)';
/** A catalog item's own colour, or the fallback when it has none. */
export const colourOf = (item: { color?: string | null }, fallback = 'var(--accent)') => item.color || fallback;

export function rowLabel(
  kind: RowKind,
  key: string,
  catalog: { projectById: Map<string, Project>; categoryById: Map<string, Category> },
): Label {
  const item = kind === 'project' ? catalog.projectById.get(key) : catalog.categoryById.get(key);
  if (key === 'none') return { text: kind === 'project' ? 'No project' : 'Uncategorized', colour: GHOST, ghost: true };
  if (!item) return { text: kind === 'project' ? 'Unknown project' : 'Unknown category', colour: GHOST, ghost: true };
  return { text: item.name, colour: colourOf(item), ghost: false };
}

export function groupLabel(key: string, clients: Map<string, Client>): string {
  if (key === 'none') return 'No client';
  return clients.get(key)?.name ?? 'Unknown client';
}
