import { StackedBar } from '../shared/charts/StackedBar';
import { durationText, hoursText } from '../shared/format';
import { MAX_LEGEND, type TodayTotals } from './model';

const R = 29;
const CIRCUMFERENCE = 2 * Math.PI * R;

/** Today's worked time against the daily target, as a ring and a breakdown by category. */
export function TodayRing({ totals, targetMs }: { totals: TodayTotals; targetMs: number }) {
  const { percent, ratio, workedMs, remainingMs, slices } = totals;
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center gap-4">
        <svg role="img" aria-label={`${percent}% of today's target`} viewBox="0 0 64 64" className="size-16 shrink-0">
          <circle cx="32" cy="32" r={R} fill="none" stroke="var(--line)" strokeWidth="6" />
          {percent > 0 && (
            <circle
              cx="32"
              cy="32"
              r={R}
              fill="none"
              stroke="var(--accent)"
              strokeWidth="6"
              strokeLinecap="round"
              strokeDasharray={`${Math.min(1, ratio) * CIRCUMFERENCE} ${CIRCUMFERENCE}`}
              transform="rotate(-90 32 32)"
            />
          )}
          <text x="32" y="36" textAnchor="middle" className="fill-fg-strong text-[12px] font-semibold">
            {percent}%
          </text>
        </svg>
        <div className="min-w-0">
          <div className="text-[0.6875rem] tracking-wide text-fg-soft uppercase">Today</div>
          <div className="text-xl font-semibold text-fg-strong">{durationText(workedMs)}</div>
          <div className="text-xs text-fg-soft">
            of {hoursText(targetMs)} target · {remainingMs > 0 ? `${durationText(remainingMs)} to go` : 'target reached'}
          </div>
        </div>
      </div>
      {slices.length > 0 ? (
        <>
          <StackedBar slices={slices} />
          <ul className="grid grid-cols-2 gap-x-3 gap-y-1 text-xs">
            {slices.slice(0, MAX_LEGEND).map((s) => (
              <li key={s.key} className="flex min-w-0 items-center gap-1.5">
                <span aria-hidden className="size-2 shrink-0 rounded-sm" style={{ background: s.colour }} />
                <span className="truncate text-fg">{s.label}</span>
                <span className="ml-auto shrink-0 whitespace-nowrap text-fg-soft">{durationText(s.ms)}</span>
              </li>
            ))}
          </ul>
        </>
      ) : (
        <p className="text-xs text-fg-soft">Nothing tracked yet today</p>
      )}
    </div>
  );
}
