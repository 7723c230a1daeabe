// What the main window does once it opens: says so when the page was reloaded
// after its web process stopped, and loads the opening screen's code first,
// then every other screen's behind it, so a later visit draws at once.
import { useEffect, useRef } from 'react';
import { page_restored } from '../foundation/commands';
import type { RouteName } from './routes';
import { preloadAllScreens, preloadScreen } from './screens';

export function useShellStart(routeName: RouteName, show: (text: string) => void) {
  useEffect(() => {
    page_restored().then(
      (restored) => restored && show("The window's page stopped and was reloaded"),
      () => undefined,
    );
  }, [show]);
  const openingScreen = useRef(routeName).current;
  useEffect(() => {
    let alive = true;
    void preloadScreen(openingScreen).then(() => {
      if (alive) void preloadAllScreens();
    });
    return () => {
      alive = false;
    };
  }, [openingScreen]);
}
