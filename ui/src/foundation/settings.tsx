import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { applyAppearance, LIGHT_SCHEME_QUERY } from './appearance';
import { errorText } from './bridge';
import { get_settings, storage_paths, update_settings } from './commands';
import { DEFAULT_SETTINGS } from './defaults';
import { useAppEvent } from './useAppEvent';
import type { Settings, StoragePaths } from './types';

export type SettingsPatch = Partial<Settings>;

export interface SettingsContextValue {
  settings: Settings;
  storage: StoragePaths | null;
  error: string | null;
  update: (patch: SettingsPatch) => Promise<void>;
}

const SettingsContext = createContext<SettingsContextValue | null>(null);

/** Holds the program's settings for one window and keeps the page's appearance in step. */
export function SettingsProvider({ children }: { children: ReactNode }) {
  const [settings, setSettings] = useState<Settings>(DEFAULT_SETTINGS);
  const [storage, setStorage] = useState<StoragePaths | null>(null);
  const [error, setError] = useState<string | null>(null);
  // The latest record, so that two quick updates merge over each other.
  const latest = useRef(settings);

  const keep = useCallback((next: Settings) => {
    latest.current = next;
    setSettings(next);
    applyAppearance(next);
  }, []);

  useEffect(() => {
    let alive = true;
    get_settings().then(
      (s) => alive && keep(s),
      (e) => alive && setError(errorText(e)),
    );
    storage_paths().then(
      (p) => alive && setStorage(p),
      (e) => alive && setError(errorText(e)),
    );
    return () => {
      alive = false;
    };
  }, [keep]);

  useAppEvent('settings-changed', (payload) => {
    keep(payload);
    setError(null);
  });

  const followsSystem = settings.theme === 'system';
  useEffect(() => {
    if (!followsSystem || !window.matchMedia) return;
    const list = window.matchMedia(LIGHT_SCHEME_QUERY);
    const changed = () => applyAppearance(latest.current);
    list.addEventListener('change', changed);
    return () => list.removeEventListener('change', changed);
  }, [followsSystem]);

  const update = useCallback(
    async (patch: SettingsPatch) => {
      const merged = { ...latest.current, ...patch };
      keep(merged);
      try {
        keep(await update_settings(merged));
        setError(null);
      } catch (e) {
        setError(errorText(e));
      }
    },
    [keep],
  );

  const value = useMemo(() => ({ settings, storage, error, update }), [settings, storage, error, update]);
  return <SettingsContext.Provider value={value}>{children}</SettingsContext.Provider>;
}

export function useSettings(): SettingsContextValue {
  const value = useContext(SettingsContext);
  if (!value) throw new Error('useSettings needs a SettingsProvider');
  return value;
}
