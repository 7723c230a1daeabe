// Saved views of the analysis screen: named routes kept in the web view's storage.
import { readStored, STORAGE_KEYS, writeStored } from '../foundation/storage';
import type { Route } from '../main/routes';

export interface SavedView {
  name: string;
  route: Route;
}

const isView = (v: unknown): v is SavedView => {
  if (typeof v !== 'object' || v === null) return false;
  const { name, route } = v as { name?: unknown; route?: unknown };
  return typeof name === 'string' && typeof route === 'object' && route !== null && (route as { name?: unknown }).name === 'entries';
};

/** The stored views; anything unreadable counts as none. */
export function readViews(): SavedView[] {
  const text = readStored(STORAGE_KEYS.entriesViews);
  if (text === null) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter(isView) : [];
  } catch {
    return [];
  }
}

export function writeViews(views: SavedView[]): void {
  writeStored(STORAGE_KEYS.entriesViews, JSON.stringify(views));
}

/** A view saved under a name already in use replaces it and moves to the end. */
export function withView(views: SavedView[], name: string, route: Route): SavedView[] {
  return [...views.filter((v) => v.name !== name), { name, route }];
}

export function withoutView(views: SavedView[], name: string): SavedView[] {
  return views.filter((v) => v.name !== name);
}
