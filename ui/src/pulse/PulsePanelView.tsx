import { useEffect, useRef } from 'react';
import { hide_pulse_panel, open_main_window, resize_pulse_panel } from '../foundation/commands';
import { useBreakStateValue } from '../foundation/hooks';
import { isPrimaryShortcut, shortcutLabel } from '../foundation/platform';
import { useSettings } from '../foundation/settings';
import { useWindowFocus } from '../settings/useWindowFocus';
import { isReviewable, runningEntry } from '../shared/entries';
import { dailyTarget } from '../shared/tracking';
import { useCatalog } from '../shared/useCatalog';
import { useStopwatches } from '../timers/useStopwatches';
import { BreakLine } from './BreakLine';
import { LiveStatus } from './LiveStatus';
import { liveLine, todayTotals } from './model';
import { TimerList } from './TimerList';
import { TodayRing } from './TodayRing';
import { usePulseData } from './usePulseData';
import { Button } from '../shared/controls/Button';

const logged = (p: Promise<unknown>) => void p.catch((e) => console.error('pulse action failed', e));
const openMain = (review: boolean) => logged(open_main_window(review, null));

/** Reports the panel's height whenever it changes, once everything it shows has loaded. */
function useReportedHeight(ready: boolean) {
  const ref = useRef<HTMLDivElement>(null);
  const sent = useRef<number | null>(null);
  useEffect(() => {
    const el = ref.current;
    if (!ready || !el) return;
    const report = () => {
      const height = Math.ceil(el.getBoundingClientRect().height);
      if (height === sent.current) return;
      sent.current = height;
      logged(resize_pulse_panel(height));
    };
    report();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(report);
    observer.observe(el);
    return () => observer.disconnect();
  }, [ready]);
  return ref;
}

/** The panel under the status item: capture status, today against the target, breaks, stopwatches, review count. */
export function PulsePanelView() {
  const { settings } = useSettings();
  const catalog = useCatalog();
  const stopwatches = useStopwatches();
  const now = stopwatches.now;
  const breaks = useBreakStateValue();
  const { live, entries, loaded, error, reloadEntries } = usePulseData(now);
  useWindowFocus(() => {
    void catalog.reload();
    void reloadEntries();
  });

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        logged(hide_pulse_panel());
      } else if (isPrimaryShortcut(e) && e.key.toLowerCase() === 'o') {
        e.preventDefault();
        openMain(false);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const ready = (live !== null || error !== null) && loaded && !stopwatches.loading;
  const ref = useReportedHeight(ready);

  const running = runningEntry(entries, now);
  const line = liveLine(live, running, { categories: catalog.categoryById, projects: catalog.projectById }, settings.trackingHours, now);
  const target = dailyTarget(settings);
  const totals = todayTotals(entries, catalog.categoryById, target, now);
  const toReview = entries.filter(isReviewable).length;
  const section = 'border-t border-line px-4 py-3';

  return (
    <div ref={ref} data-testid="pulse-panel" className="w-[320px] overflow-hidden rounded-xl border border-line-strong bg-panel shadow-xl">
      <div className="px-4 py-3">
        <LiveStatus line={line} live={live} />
      </div>
      <div className={section}>
        <TodayRing totals={totals} targetMs={target} />
      </div>
      <div className={section}>
        <BreakLine state={breaks} now={now} />
      </div>
      {stopwatches.timers.length > 0 && (
        <div className={section}>
          <TimerList stopwatches={stopwatches} />
        </div>
      )}
      {error && <div className="border-t border-line px-4 py-2 text-xs text-danger">{error}</div>}
      <div className="flex items-center gap-2 border-t border-line bg-surface px-4 py-2.5 text-xs">
        {toReview > 0 ? (
          <Button variant="link" size="bare" className="font-medium" onClick={() => openMain(true)}>
            {toReview} to review →
          </Button>
        ) : (
          <span className="text-fg-soft">{entries.length > 0 ? 'All caught up ✓' : 'Nothing to review'}</span>
        )}
        <Button variant="plain" size="xs" className="ml-auto" onClick={() => openMain(false)}>
          Open Hourlark <span className="ml-1 text-fg-faint">{shortcutLabel('O')}</span>
        </Button>
      </div>
    </div>
  );
}
