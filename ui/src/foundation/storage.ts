// The web view's local storage keys, shared by the program's three windows.
// Every access ignores storage errors: a failed write only loses a preference.

export const STORAGE_KEYS = {
  theme: 'hourlark.theme',
  shape: 'hourlark.shape',
  sidebarCollapsed: 'hourlark.sidebarCollapsed',
  timesheetColumns: 'hourlark.timesheet.columns',
  entriesViews: 'hourlark.entries.views',
  aiBannerDismissed: 'hourlark.aiBannerDismissed',
} as const;
export type StorageKey = (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS];

export function readStored(key: StorageKey): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: StorageKey, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // storage full or denied: the preference lives on in memory only
  }
}
