// The main window's history and the navigation that screens reach through
// NavigationContext. A screen with unsaved work may hold any navigation (the
// sidebar, back, forward, a program request) until the user agrees to leave.
// The address keeps the route, so a page reloaded in place comes back to it.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { LeaveGuard } from './navigation';
import * as history from './routes';

export function useShellNavigation() {
  const [h, setH] = useState(() => history.initialHistory(Date.now(), history.routeFromFragment(window.location.hash)));
  const route = history.currentRoute(h);
  const leaveGuard = useRef<LeaveGuard | null>(null);
  const setLeaveGuard = useCallback((g: LeaveGuard | null) => {
    leaveGuard.current = g;
  }, []);
  const leaveThen = useCallback((go: () => void) => {
    const guard = leaveGuard.current;
    if (guard && guard(go)) return;
    go();
  }, []);
  const navigate = useCallback((r: history.Route) => leaveThen(() => setH((cur) => history.navigate(cur, r))), [leaveThen]);
  const replace = useCallback((r: history.Route) => setH((cur) => history.replace(cur, r)), []);
  const step = (n: 1 | -1) => leaveThen(() => setH((cur) => history.step(cur, n)));
  useEffect(() => {
    window.history.replaceState(null, '', history.routeFragment(route));
  }, [route]);

  return {
    route,
    navigate,
    replace,
    setLeaveGuard,
    canBack: h.cursor > 0,
    canForward: h.cursor < h.routes.length - 1,
    back: () => step(-1),
    forward: () => step(1),
  };
}
