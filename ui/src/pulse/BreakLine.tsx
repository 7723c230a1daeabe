import { end_break, pause_break_reminders, start_break } from '../foundation/commands';
import type { BreakState } from '../foundation/types';
import { Tooltip } from '../shared/controls/Tooltip';
import { breakLine } from './model';

const HOUR = 3_600_000;
const button = 'rounded-md border border-line px-2 py-0.5 text-xs text-fg hover:bg-surface';
const quietly = (p: Promise<unknown>) => p.catch((e) => console.error('break action failed', e));

/** The running break with its end button, or the next break with pause and "take one now". */
export function BreakLine({ state, now }: { state: BreakState; now: number }) {
  const view = breakLine(state, now);
  if (view.kind === 'onBreak')
    return (
      <div className="flex items-center gap-2">
        <span aria-hidden className="size-2 shrink-0 animate-pulse rounded-full bg-break" />
        <span className="min-w-0 flex-1 truncate text-sm text-fg">{view.text}</span>
        <button type="button" className={button} onClick={() => void quietly(end_break())}>
          End break
        </button>
      </div>
    );
  return (
    <div className="flex flex-col gap-2">
      <div>
        <div className="text-[0.6875rem] tracking-wide text-fg-soft uppercase">Break</div>
        <div className="truncate text-sm text-fg">{view.text}</div>
      </div>
      <div className="flex gap-2">
        {view.paused ? (
          <Tooltip text="Turn reminders back on">
            <button type="button" className={button} onClick={() => void quietly(pause_break_reminders(null))}>
              Resume
            </button>
          </Tooltip>
        ) : (
          <Tooltip text="Pause reminders for an hour">
            <button type="button" className={button} onClick={() => void quietly(pause_break_reminders(now + HOUR))}>
              Pause 1h
            </button>
          </Tooltip>
        )}
        <button type="button" className={button} onClick={() => void quietly(start_break())}>
          Take a break now
        </button>
      </div>
    </div>
  );
}
