import { durationText } from '../format';
import { Tooltip } from '../controls/Tooltip';
import type { Slice } from './model';

/** One thin bar whose parts are proportional to the slices against the larger of total and their sum. */
export function StackedBar({ slices, total = 0 }: { slices: Slice[]; total?: number }) {
  const whole = Math.max(
    total,
    slices.reduce((sum, s) => sum + s.ms, 0),
  );
  if (whole <= 0) return null;
  return (
    <div className="flex h-1.5 w-full overflow-hidden rounded-full bg-surface-strong">
      {slices.map((s) => (
        <Tooltip key={s.key} text={`${s.label}: ${durationText(s.ms)}`}>
          <div data-part={s.key} style={{ width: `${(s.ms / whole) * 100}%`, background: s.colour }} />
        </Tooltip>
      ))}
    </div>
  );
}
