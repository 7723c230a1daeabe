// A stand-in for window.__hourlark in component tests: answers by command
// name, records every call and delivers events on demand.
import { vi } from 'vitest';
import { act } from '@testing-library/react';
import type { HourlarkBridge } from '../foundation/bridge';
import { DEFAULT_SETTINGS } from '../foundation/defaults';

type Answer = (args: Record<string, unknown>) => unknown;

export function installMockBridge(answers: Record<string, Answer> = {}, label: HourlarkBridge['label'] = 'main') {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const defaults: Record<string, Answer> = {
    get_settings: () => structuredClone(DEFAULT_SETTINGS),
    update_settings: (a) => a.settings,
    undo: () => null,
    storage_paths: () => ({ configFile: '/c/settings.json', dataDir: '/d', databaseFile: '/d/activity.db' }),
    activity_snapshot: () => ({ current: null, captureEnabled: false, trackingActive: false }),
    list_time_entries: () => [],
    update_status: () => ({ phase: { kind: 'idle' }, currentVersion: '0.9.12', available: null, error: null }),
    break_state: () => ({
      phase: 'idle',
      reminder: null,
      current: null,
      next: null,
      pausedUntil: null,
      snoozedUntil: null,
      stopwatch: null,
    }),
  };
  const invoke = vi.fn(async (cmd: string, args?: unknown) => {
    const answer = answers[cmd] ?? defaults[cmd];
    if (!answer) throw `${cmd} is not available yet`;
    return answer((args ?? {}) as Record<string, unknown>);
  });
  window.__hourlark = {
    label,
    invoke,
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)!.delete(handler);
    },
  };
  const emit = (event: string, payload: unknown = null) => act(() => listeners.get(event)?.forEach((h) => h(payload)));
  const calls = (cmd: string) => invoke.mock.calls.filter((c) => c[0] === cmd).map((c) => c[1] as Record<string, unknown>);
  const listenerCount = (event: string) => listeners.get(event)?.size ?? 0;
  return { invoke, emit, calls, listenerCount };
}

/** A matchMedia whose answers the test sets; width queries follow `width`. */
export function installMatchMedia(state: { width: number; light: boolean }) {
  vi.stubGlobal('matchMedia', (query: string) => {
    const max = /max-width:\s*(\d+)px/.exec(query);
    const matches = max ? state.width <= Number(max[1]) : query.includes('light') ? state.light : false;
    return { matches, media: query, addEventListener: () => {}, removeEventListener: () => {} };
  });
}
