import { useSecondClock } from '../foundation/hooks';
import type { BreakState } from '../foundation/types';
import { countdownText } from '../shared/breakText';
import { Tooltip } from '../shared/controls/Tooltip';
import { Icon } from './Icon';
import type { TrackingView } from './useTracking';

type Tone = 'break' | 'tracking' | 'idle' | 'problem';

/** The pill's text and dot, in order of precedence: a running break, what keeps capture from recording, tracking, outside hours, paused. */
export function statusPill(tracking: TrackingView, breaks: BreakState, now: number): { text: string; tone: Tone } {
  const current = breaks.current;
  if (current && current.endedAt == null) {
    const left = current.startedAt + current.plannedMs - now;
    return {
      text: left > 0 ? `On ${current.label.toLowerCase()} · ${countdownText(left)}` : `${current.label} is over`,
      tone: 'break',
    };
  }
  if (tracking.problem) return { text: tracking.problem.charAt(0).toUpperCase() + tracking.problem.slice(1), tone: 'problem' };
  if (tracking.trackingActive)
    return { text: tracking.currentApp ? `Tracking · ${tracking.currentApp}` : 'Tracking active', tone: 'tracking' };
  if (tracking.captureEnabled) return { text: 'Outside tracking hours', tone: 'idle' };
  return { text: 'Tracking paused', tone: 'idle' };
}

/** Only a running break's countdown reads the clock; every other text stays until the state changes. */
export const pillClockTicks = (breaks: BreakState) => breaks.current != null && breaks.current.endedAt == null;

export function toggleTooltip(tracking: TrackingView): string {
  if (tracking.trackingActive) return 'Pause tracking';
  return tracking.captureEnabled ? 'Start tracking' : 'Resume tracking';
}

const DOTS: Record<Tone, string> = {
  break: 'bg-break animate-recording',
  tracking: 'bg-accent animate-recording',
  idle: 'bg-fg-ghost',
  problem: 'bg-danger',
};

export function StatusPill({
  tracking,
  breaks,
  collapsed,
  onToggle,
}: {
  tracking: TrackingView;
  breaks: BreakState;
  collapsed: boolean;
  onToggle: () => void;
}) {
  const now = useSecondClock(pillClockTicks(breaks));
  const { text, tone } = statusPill(tracking, breaks, now);
  const tip = toggleTooltip(tracking);
  return (
    <div className={`flex items-center gap-2 rounded-lg border border-line bg-surface ${collapsed ? 'flex-col p-1.5' : 'px-2.5 py-1.5'}`}>
      <Tooltip text={text} side="right">
        <span role="status" aria-label={text} className="flex min-w-0 flex-1 items-center gap-2">
          <span data-testid="status-dot" className={`size-2 shrink-0 rounded-full ${DOTS[tone]}`} />
          {/* The rail is narrow: a longer state wraps to a second line rather than losing its end. */}
          {!collapsed && <span className="line-clamp-2 text-xs leading-snug break-words text-fg-muted">{text}</span>}
        </span>
      </Tooltip>
      <Tooltip text={tip} side="right">
        <button
          type="button"
          aria-label={tip}
          onClick={onToggle}
          className="rounded p-1 text-fg-soft hover:bg-surface-strong hover:text-fg-strong"
        >
          <Icon name={tracking.trackingActive ? 'pause' : 'play'} size={14} />
        </button>
      </Tooltip>
    </div>
  );
}
