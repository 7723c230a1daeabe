// The one way the interface talks to the program: commands through invoke and
// the program's events through listen. Nothing else touches window.__hourlark.

import type { ActivitySnapshot, ActivityTick, AiStatus, BreakState, EnergySummary, Settings, Timer, UpdateStatus } from './types';

export type WindowLabel = 'main' | 'pulse' | 'reminder' | (string & {});
export type CommandArgs = Record<string, unknown> | Uint8Array;
type Unsubscribe = () => void;

export interface HourlarkBridge {
  label: WindowLabel;
  invoke(cmd: string, args?: CommandArgs): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Unsubscribe | Promise<Unsubscribe>;
}

declare global {
  interface Window {
    __hourlark?: HourlarkBridge;
  }
}

/** Every program event's payload, by the event's name. */
export interface AppEvents {
  /** Today's activity after a change. */
  'activity-changed': ActivitySnapshot;
  /** The capture loop's second. */
  'activity-tick': ActivityTick;
  'settings-changed': Settings;
  'entries-changed': null;
  /** The whole stopwatch list. */
  'timers-changed': Timer[];
  'suggestion-ready': { entryId: string };
  'ai-status-changed': AiStatus;
  'energy-changed': EnergySummary;
  'open-review': null;
  /** The stopwatch to show. */
  'open-timer': string;
  'update-status': UpdateStatus;
  'open-break-settings': null;
  'break-state-changed': BreakState;
}
export type AppEventName = keyof AppEvents;

export const APP_EVENTS = [
  'activity-changed',
  'activity-tick',
  'settings-changed',
  'entries-changed',
  'timers-changed',
  'suggestion-ready',
  'ai-status-changed',
  'energy-changed',
  'open-review',
  'open-timer',
  'update-status',
  'open-break-settings',
  'break-state-changed',
] as const satisfies readonly AppEventName[];

function host(): HourlarkBridge {
  const bridge = window.__hourlark;
  if (!bridge) throw new Error('The connection to Hourlark is missing');
  return bridge;
}

/** The label of the window the page runs in; "main" when the bridge is missing. */
export function windowLabel(): WindowLabel {
  return window.__hourlark?.label ?? 'main';
}

/** Calls a command; resolves with its decoded reply, rejects with the program's error text. */
export async function invoke<T>(cmd: string, args?: CommandArgs): Promise<T> {
  return (await host().invoke(cmd, args ?? {})) as T;
}

/** Turns any rejection into a text to show. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

const REMOVE_RETRY_MS = 50;
const REMOVE_RETRIES = 20;

function removeWithRetry(unsubscribe: Unsubscribe, attemptsLeft = REMOVE_RETRIES): void {
  try {
    unsubscribe();
  } catch {
    if (attemptsLeft > 0) setTimeout(() => removeWithRetry(unsubscribe, attemptsLeft - 1), REMOVE_RETRY_MS);
  }
}

/**
 * Subscribes to one program event and returns the function that ends the
 * subscription. A subscription still being granted when it is ended is
 * removed as soon as it is granted; payloads after the end are dropped.
 */
export function subscribe<E extends AppEventName>(event: E, handler: (payload: AppEvents[E]) => void): Unsubscribe {
  let active = true;
  let granted: Unsubscribe | null = null;
  const deliver = (payload: unknown) => {
    if (active) handler(payload as AppEvents[E]);
  };
  const grant = (unsubscribe: Unsubscribe) => {
    if (active) granted = unsubscribe;
    else removeWithRetry(unsubscribe);
  };
  const fail = (error: unknown) => console.error(`Could not listen to ${event}`, error);
  try {
    const result = host().listen(event, deliver);
    if (result instanceof Promise) result.then(grant, fail);
    else grant(result);
  } catch (error) {
    fail(error);
  }
  return () => {
    if (!active) return;
    active = false;
    if (granted) removeWithRetry(granted);
  };
}
