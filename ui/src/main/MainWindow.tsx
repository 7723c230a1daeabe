// The main window: title bar, sidebar with the status pill, and the current
// screen, over the history, the program's requests and the toast.
import { Suspense, useCallback, useMemo } from 'react';
import { useBreakStateValue, useUpdateStatus } from '../foundation/hooks';
import { SettingsProvider } from '../foundation/settings';
import { ErrorBanner } from '../shared/controls/basic';
import { NavigationContext, type Navigation } from './navigation';
import { SCREENS } from './screens';
import { Sidebar } from './Sidebar';
import { StatusPill } from './StatusPill';
import { TitleBar } from './TitleBar';
import { Toast, ToastContext, useToast } from './Toast';
import { useProgramRequests } from './useProgramRequests';
import { useShellNavigation } from './useShellNavigation';
import { useShellStart } from './useShellStart';
import { useSidebarCollapsed } from './useSidebarCollapsed';
import { usePendingCount, useTracking } from './useTracking';
import { useWindowKeys } from './useUndoKeys';

/** Stands in for a screen whose code is still on its way: the bare canvas, nothing that flashes. */
function ScreenLoading() {
  return <div className="h-full" aria-busy="true" />;
}

function MainShell() {
  const { route, navigate, replace, setLeaveGuard, canBack, canForward, back, forward } = useShellNavigation();
  const [collapsed, setCollapsed] = useSidebarCollapsed();
  const tracking = useTracking();
  const pending = usePendingCount();
  // The pill keeps its own clock: a tick every second must not draw the screen again.
  const breaks = useBreakStateValue();
  const update = useUpdateStatus();
  const { toast, show } = useToast();
  useShellStart(route.name, show);
  const { calendarMount, revealTimerId, openUpdates } = useProgramRequests(navigate);
  const openSettings = useCallback(() => navigate({ name: 'settings' }), [navigate]);
  const undoError = useWindowKeys(show, openSettings);

  const nav: Navigation = useMemo(
    () => ({ route, navigate, replace, revealTimerId, setLeaveGuard }),
    [route, navigate, replace, revealTimerId, setLeaveGuard],
  );
  const Screen = SCREENS[route.name];

  return (
    <NavigationContext.Provider value={nav}>
      <div className="flex h-full flex-col">
        <TitleBar
          canBack={canBack}
          canForward={canForward}
          onBack={back}
          onForward={forward}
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
