import { Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { page_restored } from '../foundation/commands';
import { useBreakStateValue, useMediaQuery, useUpdateStatus } from '../foundation/hooks';
import { isMac } from '../foundation/platform';
import { SettingsProvider } from '../foundation/settings';
import { readStored, STORAGE_KEYS, writeStored } from '../foundation/storage';
import { useAppEvent } from '../foundation/useAppEvent';
import { ErrorBanner } from '../shared/controls/basic';
import { Tooltip } from '../shared/controls/Tooltip';
import { bucketOf, dayKey } from '../shared/dates';
import { Icon } from './Icon';
import { NavigationContext, type LeaveGuard, type Navigation } from './navigation';
import * as history from './routes';
import { preloadAllScreens, preloadScreen, SCREENS } from './screens';
import { Sidebar } from './Sidebar';
import { StatusPill } from './StatusPill';
import { Toast, ToastContext, useToast } from './Toast';
import { usePendingCount, useTracking } from './useTracking';
import { useWindowKeys } from './useUndoKeys';
import { pressTitleBar, useWindowFrame, WindowButtons } from './WindowControls';
import { buttonLayout } from './windowFrame';
import { Button } from '../shared/controls/Button';

export const NARROW_QUERY = '(max-width: 959px)';

/** The stored choice, else collapsed on narrow windows. */
function useSidebarCollapsed(): [boolean, (c: boolean) => void] {
  const narrow = useMediaQuery(NARROW_QUERY);
  const [stored, setStored] = useState(() => readStored(STORAGE_KEYS.sidebarCollapsed));
  const collapsed = stored === null ? narrow : stored === '1';
  const set = (c: boolean) => {
    const word = c ? '1' : '0';
    writeStored(STORAGE_KEYS.sidebarCollapsed, word);
    setStored(word);
  };
  return [collapsed, set];
}

function TitleBar({
  canBack,
  canForward,
  onBack,
  onForward,
  collapsed,
  onToggleSidebar,
}: {
  canBack: boolean;
  canForward: boolean;
  onBack: () => void;
  onForward: () => void;
  collapsed: boolean;
  onToggleSidebar: () => void;
}) {
  const sidebarTip = collapsed ? 'Expand sidebar' : 'Collapse sidebar';
  // Where the shell leaves the title bar to the page, this bar is the window's only one: it moves the
  // window and carries the window buttons where the desktop puts them.
  const frame = useWindowFrame();
  const buttons = frame?.pageTitleBar ? buttonLayout(frame.layout) : { start: [], end: [] };
  const maximized = frame?.maximized ?? false;
  return (
    <div
      data-testid="title-bar"
      onMouseDown={frame?.pageTitleBar ? pressTitleBar : undefined}
      className={`relative flex h-10 shrink-0 items-center gap-1 border-b border-line bg-bar px-2 ${isMac ? 'pl-[84px]' : ''}`}
    >
      {buttons.start.length > 0 && (
        <div className="relative z-10 mr-2">
          <WindowButtons buttons={buttons.start} maximized={maximized} />
        </div>
      )}
      <Tooltip text={sidebarTip}>
        <Button variant="ghost" size="icon" aria-label={sidebarTip} onClick={onToggleSidebar}>
          <Icon name="sidebar" />
        </Button>
      </Tooltip>
      <Tooltip text="Back">
        <Button variant="ghost" size="icon" aria-label="Back" disabled={!canBack} onClick={onBack}>
          <Icon name="back" />
        </Button>
      </Tooltip>
      <Tooltip text="Forward">
        <Button variant="ghost" size="icon" aria-label="Forward" disabled={!canForward} onClick={onForward}>
          <Icon name="forward" />
        </Button>
      </Tooltip>
      <div className="pointer-events-none absolute inset-x-0 text-center text-xs font-semibold tracking-wide text-fg-muted">Hourlark</div>
      {buttons.end.length > 0 && (
        <div className="relative z-10 ml-auto">
          <WindowButtons buttons={buttons.end} maximized={maximized} />
        </div>
      )}
    </div>
  );
}

/** Stands in for a screen whose code is still on its way: the bare canvas, nothing that flashes. */
function ScreenLoading() {
  return <div className="h-full" aria-busy="true" />;
}

function MainShell() {
  const [h, setH] = useState(() => history.initialHistory(Date.now(), history.routeFromFragment(window.location.hash)));
  const [calendarMount, setCalendarMount] = useState(0);
  const [revealTimerId, setRevealTimerId] = useState<string | null>(null);
  const [settingsReveal, setSettingsReveal] = useState(0);
  const [collapsed, setCollapsed] = useSidebarCollapsed();
  const tracking = useTracking();
  const pending = usePendingCount();
  // The pill keeps its own clock: a tick every second must not draw the screen again.
  const breaks = useBreakStateValue();
  const update = useUpdateStatus();
  const { toast, show } = useToast();

  const route = history.currentRoute(h);
  // A screen with unsaved work may hold a navigation until the user agrees to leave.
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
  // The address keeps the route, so a page reloaded in place (after its web process stopped) comes back to it.
  useEffect(() => {
    window.history.replaceState(null, '', history.routeFragment(route));
  }, [route]);
  useEffect(() => {
    page_restored().then(
      (restored) => restored && show("The window's page stopped and was reloaded"),
      () => undefined,
    );
  }, [show]);
  // The opening screen's code first, then every other screen's behind it, so a later visit draws at once.
  const openingScreen = useRef(route.name).current;
  useEffect(() => {
    let alive = true;
    void preloadScreen(openingScreen).then(() => {
      if (alive) void preloadAllScreens();
    });
    return () => {
      alive = false;
    };
  }, [openingScreen]);
  const replace = useCallback((r: history.Route) => setH((cur) => history.replace(cur, r)), []);
  const openSettings = useCallback(() => navigate({ name: 'settings' }), [navigate]);
  const undoError = useWindowKeys(show, openSettings);

  useAppEvent('open-review', () => {
    navigate({ name: 'calendar', scale: 'day', date: dayKey(bucketOf(Date.now())), review: true });
    setCalendarMount((n) => n + 1);
  });
  useAppEvent('open-timer', (id) => {
    setRevealTimerId(id);
    navigate({ name: 'timers' });
  });
  useAppEvent('open-break-settings', () => navigate({ name: 'settings', section: 'notifications' }));

  const openUpdates = () => {
    const reveal = settingsReveal + 1;
    setSettingsReveal(reveal);
    navigate({ name: 'settings', section: 'updates', reveal });
  };

  const nav: Navigation = useMemo(
    () => ({ route, navigate, replace, revealTimerId, setLeaveGuard }),
    [route, navigate, replace, revealTimerId, setLeaveGuard],
  );
  const Screen = SCREENS[route.name];

  return (
    <NavigationContext.Provider value={nav}>
      <div className="flex h-full flex-col">
        <TitleBar
          canBack={h.cursor > 0}
          canForward={h.cursor < h.routes.length - 1}
          onBack={() => leaveThen(() => setH((cur) => history.step(cur, -1)))}
          onForward={() => leaveThen(() => setH((cur) => history.step(cur, 1)))}
          collapsed={collapsed}
          onToggleSidebar={() => setCollapsed(!collapsed)}
        />
        {undoError && (
          <div className="px-3 pt-2">
            <ErrorBanner text={undoError} />
          </div>
        )}
        <div className="flex min-h-0 flex-1">
          <Sidebar
            collapsed={collapsed}
            current={route.name}
            onNavigate={(name) => navigate({ name })}
            pendingCount={pending}
            updateVersion={update?.available?.version ?? null}
            onUpdate={openUpdates}
            settingsActive={route.name === 'settings'}
            onSettings={openSettings}
            footer={<StatusPill tracking={tracking} breaks={breaks} collapsed={collapsed} onToggle={tracking.toggle} />}
          />
          <main className="min-w-0 flex-1 overflow-hidden" data-route={route.name}>
            <ToastContext.Provider value={show}>
              <Suspense fallback={<ScreenLoading />}>
                <Screen key={route.name === 'calendar' ? `calendar-${calendarMount}` : route.name} route={route} />
              </Suspense>
            </ToastContext.Provider>
          </main>
        </div>
        {toast && <Toast key={toast.id} text={toast.text} />}
      </div>
    </NavigationContext.Provider>
  );
}

export function MainWindow() {
  return (
    <SettingsProvider>
      <MainShell />
    </SettingsProvider>
  );
}
