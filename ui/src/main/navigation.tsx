import { createContext, useContext, useEffect } from 'react';
import type { Route } from './routes';

export interface Navigation {
  route: Route;
  navigate: (route: Route) => void;
  /** Replaces the current history entry: screens keep their own state in the route. */
  replace: (route: Route) => void;
  /** The stopwatch an "open-timer" event asked to reveal. */
  revealTimerId: string | null;
  /** Puts the screen's leave guard in place (null removes it). */
  setLeaveGuard?: (guard: LeaveGuard | null) => void;
}

/**
 * Asked before the main window leaves the current screen (the sidebar, back
 * and forward, any navigation): true holds the navigation, and the screen
 * calls `proceed` once the user agrees to leave.
 */
export type LeaveGuard = (proceed: () => void) => boolean;

export const NavigationContext = createContext<Navigation | null>(null);

export function useNavigation(): Navigation {
  const value = useContext(NavigationContext);
  if (!value) throw new Error('useNavigation needs the main window');
  return value;
}

/** Keeps `guard` in place while the calling screen is shown. */
export function useLeaveGuard(guard: LeaveGuard) {
  const set = useContext(NavigationContext)?.setLeaveGuard;
  useEffect(() => {
    if (!set) return;
    set(guard);
    return () => set(null);
  }, [set, guard]);
}
