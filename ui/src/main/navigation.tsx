import { createContext, useContext } from 'react';
import type { Route } from './routes';

export interface Navigation {
  route: Route;
  navigate: (route: Route) => void;
  /** Replaces the current history entry: screens keep their own state in the route. */
  replace: (route: Route) => void;
  /** The stopwatch an "open-timer" event asked to reveal. */
  revealTimerId: string | null;
}

export const NavigationContext = createContext<Navigation | null>(null);

export function useNavigation(): Navigation {
  const value = useContext(NavigationContext);
  if (!value) throw new Error('useNavigation needs the main window');
  return value;
}
