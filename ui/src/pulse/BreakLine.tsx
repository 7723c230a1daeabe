import { end_break, pause_break_reminders, start_break } from '../foundation/commands';
import type { BreakState } from '../foundation/types';
import { Tooltip } from '../shared/controls/Tooltip';
import { breakLine } from './model';
import { Button } from '../shared/controls/Button';

const HOUR = 3_600_000;
const quietly = (p: Promise<unknown>) => p.catch((e) => console.error('break action failed', e));

/** The running break with its end button, or the next break with pause and "take one now". */
export function BreakLine({ state, now }: { state: BreakState; now: number }) {
  const view = breakLine(state, now);
  if (view.kind === 'onBreak')
    return (
      <div className="flex items-center gap-2">
        <span aria-hidden className="size-2 shrink-0 animate-pulse rounded-full bg-break" />
        <span className="min-w-0 flex-1 truncate text-sm text-fg">{view.text}</span>
        <Button variant="plain" size="tiny" onClick={() => void quietly(end_break())}>
          End break
        </Button>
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
            <Button variant="plain" size="tiny" onClick={() => void quietly(pause_break_reminders(null))}>
              Resume
            </Button>
          </Tooltip>
        ) : (
          <Tooltip text="Pause reminders for an hour">
            <Button variant="plain" size="tiny" onClick={() => void quietly(pause_break_reminders(now + HOUR))}>
              Pause 1h
            </Button>
          </Tooltip>
        )}
        <Button variant="plain" size="tiny" onClick={() => void quietly(start_break())}>
          Take a break now
        </Button>
      </div>
    </div>
  );
}
