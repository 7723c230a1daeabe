// The timesheet grid's small figures: a share of the target, hours with the
// time still to review under them, a day's cell and a row's review button.
import { Tooltip } from '../shared/controls/Tooltip';
import { durationText, hoursText } from '../shared/format';
import { isWeekend } from './sheetLayout';
import { hoursFigure, type DayTally, type TallyNode } from './sheet';

export function ShareBar({ ms, target, colour }: { ms: number; target: number; colour: string }) {
  const share = target > 0 ? Math.min(1, ms / target) : 0;
  return (
    <span className="flex min-w-0 items-center gap-2 text-[0.6875rem] text-fg-soft">
      <span className="h-1 w-12 shrink-0 overflow-hidden rounded-full bg-surface-strong">
        <span className="block h-full" style={{ width: `${share * 100}%`, background: colour }} />
      </span>
      <span className="whitespace-nowrap">
        {hoursFigure(ms) || '0'}h / {hoursText(target)}
      </span>
    </span>
  );
}

function ReviewMark({ ms }: { ms: number }) {
  if (ms <= 0) return null;
  return <span className="text-[0.6875rem] leading-none text-review">+{hoursFigure(ms)}</span>;
}

// A figure with its review marker under it: side by side they need more than a narrow day column has.
export function Figure({ ms, reviewMs, empty = '' }: { ms: number; reviewMs: number; empty?: string }) {
  return (
    <span className="inline-flex flex-col items-center leading-tight whitespace-nowrap">
      {hoursFigure(ms) || empty}
      <ReviewMark ms={reviewMs} />
    </span>
  );
}

export function DayCell({ day, tally, onPress }: { day: Date; tally: DayTally; onPress: () => void }) {
  if (tally.ms <= 0) {
    return <div className={`m-0.5 h-8 rounded ${isWeekend(day) ? '' : 'bg-surface'}`} />;
  }
  const tip = tally.reviewMs > 0 ? `${durationText(tally.ms)} · ${durationText(tally.reviewMs)} to review` : durationText(tally.ms);
  return (
    <Tooltip text={tip}>
      <button
        type="button"
        onClick={onPress}
        className={`m-0.5 flex h-8 w-[calc(100%-4px)] items-center justify-center rounded text-fg-strong ${
          tally.reviewMs > 0 ? 'text-xs' : 'text-sm'
        }`}
        style={{ background: 'color-mix(in srgb, var(--accent) 30%, var(--bg-panel))' }}
      >
        <Figure ms={tally.ms} reviewMs={tally.reviewMs} />
      </button>
    </Tooltip>
  );
}

export function ReviewButton({ node, onReview }: { node: TallyNode; onReview: () => void }) {
  if (node.reviewIds.size === 0) return null;
  return (
    <Tooltip text={`${durationText(node.reviewMs)} across ${node.reviewIds.size} entries waiting on review`}>
      <button
        type="button"
        onClick={onReview}
        className="ml-2 inline-flex items-center gap-1 rounded border border-line px-1.5 text-xs text-review"
      >
        +{hoursFigure(node.reviewMs)} Review
        <span className="rounded-full bg-review px-1.5 text-[0.625rem] text-canvas">{node.reviewIds.size}</span>
      </button>
    </Tooltip>
  );
}
