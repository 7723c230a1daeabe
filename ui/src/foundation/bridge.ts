// The one way the interface talks to the program: commands through invoke and
// the program's events through listen. Nothing else touches window.__hourlark.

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
] as const;
export type AppEventName = (typeof APP_EVENTS)[number];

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
export function subscribe(event: AppEventName, handler: (payload: unknown) => void): Unsubscribe {
  let active = true;
  let granted: Unsubscribe | null = null;
  const deliver = (payload: unknown) => {
    if (active) handler(payload);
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
