import { dismiss_stopwatch_reminder, expand_break_reminder, pause_timer } from '../foundation/commands';
import type { BreakInfo, BreakReminder, StopwatchReminderState } from '../foundation/types';
import { lengthText } from '../shared/breakText';
import { Tooltip } from '../shared/controls/Tooltip';
import { act } from './act';
import { isScheduled, welcomeText } from './model';
import { Button } from '../shared/controls/Button';

export function StopwatchReminderCard({ stopwatch, now }: { stopwatch: StopwatchReminderState; now: number }) {
  return (
    <>
      <div className="flex items-center gap-2 text-sm text-fg-strong">
        <span aria-hidden className="size-2 shrink-0 rounded-full bg-review" />
        <span>
          {stopwatch.label} has run {lengthText(now - stopwatch.startedAt)}
        </span>
      </div>
      <div className="mt-3 flex gap-1.5">
        <Button variant="plain" size="xs" onClick={() => act(() => pause_timer(stopwatch.id))}>
          Pause
        </Button>
        <Button variant="plain" size="xs" onClick={() => act(() => dismiss_stopwatch_reminder(stopwatch.id, stopwatch.startedAt))}>
          Keep going
        </Button>
      </div>
    </>
  );
}

export function Nudge({ reminder }: { reminder: BreakReminder }) {
  return (
    <Tooltip text="Show the break reminder">
      <button
        type="button"
        onClick={() => act(expand_break_reminder)}
        className="flex h-[34px] w-[190px] items-center gap-2 rounded-full border border-line-strong bg-panel px-3 text-xs"
      >
        <span aria-hidden className="size-2 shrink-0 animate-pulse rounded-full bg-review" />
        <span className="min-w-0 flex-1 truncate text-left text-fg-strong">{isScheduled(reminder) ? reminder.label : 'Break'} due</span>
        <span className="text-accent-text">Open</span>
      </button>
    </Tooltip>
  );
}

export function WelcomeCard({ current }: { current: BreakInfo }) {
  const resumed = current.resumedTimers ?? [];
  return (
    <>
      <div className="flex items-center gap-2 text-sm font-medium text-fg-strong">
        <span aria-hidden className="size-2 shrink-0 rounded-full bg-success" />
        {welcomeText(current)}
      </div>
      {current.note && <div className="mt-1 text-xs text-fg">{current.note}</div>}
      {resumed.length > 0 && <div className="mt-1 text-xs text-fg-soft">Resumed {resumed.join(', ')}</div>}
    </>
  );
}
