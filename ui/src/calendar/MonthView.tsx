// The month as a grid of weeks: each day's total, a bar of its categories and
// how many entries still need review.
import { StackedBar } from '../shared/charts/StackedBar';
import { Tooltip } from '../shared/controls/Tooltip';
import { sameDay } from '../shared/dates';
import { hoursShort } from '../shared/format';
import type { MonthCell } from './model';

const longDate = new Intl.DateTimeFormat(undefined, { weekday: 'long', month: 'long', day: 'numeric' });
const weekday = new Intl.DateTimeFormat(undefined, { weekday: 'short' });

export function MonthView({
  cells,
  month,
  now,
  ready,
  loading,
  onOpenDay,
}: {
  cells: MonthCell[];
  month: number;
  now: number;
  /** False until the month's totals have come: its days are loading, not empty. */
  ready: boolean;
  /** The month is being rebuilt; what is shown stays until the new totals come. */
  loading: boolean;
  onOpenDay: (day: Date) => void;
}) {
  const weeks = Math.max(1, Math.ceil(cells.length / 7));
  const today = new Date(now - 5 * 3_600_000);
  const total = (ms: number) => (!ready ? 'loading' : ms > 0 ? hoursShort(ms) : 'nothing tracked');
  return (
    <div className="relative flex min-h-0 flex-1 flex-col overflow-auto" data-testid="month-view" aria-busy={loading || !ready}>
      {(loading || !ready) && (
        <span role="status" className="pointer-events-none absolute top-1 right-2 z-10 text-[0.6875rem] text-fg-soft">
          Loading…
        </span>
      )}
      <div className="grid grid-cols-7 border-b border-line text-center text-[0.6875rem] text-fg-soft">
        {cells.slice(0, 7).map((c) => (
          <div key={c.day.getTime()} className="py-1.5">
            {weekday.format(c.day)}
          </div>
        ))}
      </div>
      <div className="grid flex-1 grid-cols-7" style={{ gridTemplateRows: `repeat(${weeks}, minmax(84px, 1fr))`, minHeight: 420 }}>
        {cells.map((c) => {
          const other = c.day.getMonth() !== month;
          const isToday = sameDay(c.day, today);
          const future = c.day.getTime() > now;
          const name = `${longDate.format(c.day)}: ${total(c.ms)}${c.pending > 0 ? `, ${c.pending} to review` : ''}`;
          return (
            <button
              key={c.day.getTime()}
              type="button"
              aria-label={name}
              onClick={() => onOpenDay(c.day)}
              className={`@container flex min-w-0 flex-col gap-1 border-r border-b border-line-soft p-1.5 text-left hover:bg-surface ${other ? 'opacity-45' : ''} ${ready ? '' : 'text-fg-faint'}`}
            >
              <span className="flex items-center gap-1 text-xs">
                <span
                  className={
                    isToday
                      ? 'flex size-5 items-center justify-center rounded-full bg-accent font-semibold text-accent-fg'
                      : 'text-fg-muted'
                  }
                >
                  {c.day.getDate()}
                </span>
                {!future && c.pending > 0 && (
                  <Tooltip text={`${c.pending} to review`}>
                    <span className="ml-auto rounded-full bg-review/20 px-1.5 text-[0.625rem] text-review">
                      {c.pending}
                      <span className="hidden @[7.5rem]:inline"> to review</span>
                    </span>
                  </Tooltip>
                )}
              </span>
              <span className="text-sm text-fg-strong">{hoursShort(c.ms, '')}</span>
              <span className="mt-auto">
                <StackedBar slices={c.slices} />
              </span>
            </button>
          );
        })}
      </div>
    </div>
  );
}
