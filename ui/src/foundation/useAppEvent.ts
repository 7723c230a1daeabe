import { useEffect, useRef } from 'react';
import { subscribe, type AppEventName } from './bridge';

/**
 * Subscribes the calling view to one program event while it is shown. The
 * handler is always the latest one passed; only a new name resubscribes.
 */
export function useAppEvent<T = unknown>(name: AppEventName, handler: (payload: T) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => subscribe(name, (payload) => latest.current(payload as T)), [name]);
}
