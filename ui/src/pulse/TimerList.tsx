import { open_main_window } from '../foundation/commands';
import { Tooltip } from '../shared/controls/Tooltip';
import { elapsedMs, stopwatchClock } from '../timers/clock';
import type { Stopwatches } from '../timers/useStopwatches';
import { listedTimers } from './model';
import { Button } from '../shared/controls/Button';

/** The stopwatches, running ones first, each with a button to pause or resume it. */
export function TimerList({ stopwatches }: { stopwatches: Stopwatches }) {
  const { shown, more } = listedTimers(stopwatches.timers);
  if (shown.length === 0) return null;
  return (
    <div className="flex flex-col gap-1.5">
      <div className="flex text-[0.6875rem] tracking-wide text-fg-soft uppercase">
        Timers
        {more > 0 && <span className="ml-auto normal-case">+{more} more</span>}
      </div>
      {shown.map((t) => {
        const running = t.startedAt !== null;
        const action = `${running ? 'Pause' : 'Resume'} ${t.label}`;
        return (
          <div key={t.id} className="flex items-center gap-2 text-sm">
            <span aria-hidden className={`size-2 shrink-0 rounded-full ${running ? 'animate-pulse bg-accent' : 'bg-fg-ghost'}`} />
            <button
              type="button"
              aria-label={`Show ${t.label} in Stopwatches`}
              onClick={() => void open_main_window(false, t.id).catch((e) => console.error('Failed to open the main window', e))}
              className="min-w-0 flex-1 truncate text-left text-fg hover:underline"
            >
              {t.label}
            </button>
            <span className={`tabular-nums ${running ? 'text-accent-text' : 'text-fg-muted'}`}>
              {stopwatchClock(elapsedMs(t, stopwatches.now))}
            </span>
            <Tooltip text={action}>
              <Button
                variant="plain"
                size="bare"
                className="flex size-6 items-center justify-center text-[0.625rem]"
                aria-label={action}
                onClick={() => (running ? stopwatches.pause(t.id) : stopwatches.start(t.id))}
              >
                {running ? '❚❚' : '▶'}
              </Button>
            </Tooltip>
          </div>
        );
      })}
    </div>
  );
}
