import { useEffect, useRef } from 'react';
import { subscribe, type AppEventName, type AppEvents } from './bridge';

/**
 * Subscribes the calling view to one program event while it is shown. The
 * handler is always the latest one passed; only a new name resubscribes.
 */
export function useAppEvent<E extends AppEventName>(name: E, handler: (payload: AppEvents[E]) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => subscribe(name, (payload) => latest.current(payload)), [name]);
}
