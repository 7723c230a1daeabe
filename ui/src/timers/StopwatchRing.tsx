import { Tooltip } from '../shared/controls/Tooltip';

const HOUR = 3_600_000;
const RADIUS = 44.5;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

/** The round start/pause button; its arc fills once per hour of the stopwatch. */
export function StopwatchRing({ elapsed, running, toggle }: { elapsed: number; running: boolean; toggle: () => void }) {
  const intoHour = ((elapsed % HOUR) + HOUR) % HOUR;
  const minutes = Math.floor(intoHour / 60_000);
  return (
    <Tooltip text={running ? 'Pause' : 'Start'}>
      <button
        type="button"
        onClick={toggle}
        aria-label={running ? 'Pause tracking' : 'Start tracking'}
        className="h-24 w-24 shrink-0 rounded-full focus-visible:outline-2 focus-visible:outline-accent-text"
      >
        <svg viewBox="0 0 96 96" role="img" aria-label={`${minutes} minutes into this tracker's current hour`}>
          <circle cx="48" cy="48" r={RADIUS} fill="none" strokeWidth="7" className="stroke-line" />
          <circle
            cx="48"
            cy="48"
            r={RADIUS}
            fill="none"
            strokeWidth="7"
            strokeLinecap="round"
            strokeDasharray={`${(intoHour / HOUR) * CIRCUMFERENCE} ${CIRCUMFERENCE}`}
            transform="rotate(-90 48 48)"
            className={running ? 'stroke-accent' : 'stroke-fg-faint'}
          />
          {running ? (
            <g className="fill-accent">
              <rect x="38" y="36" width="7" height="24" rx="1.5" />
              <rect x="51" y="36" width="7" height="24" rx="1.5" />
            </g>
          ) : (
            <path d="M41 35 L62 48 L41 61 Z" className="fill-fg-soft" />
          )}
        </svg>
      </button>
    </Tooltip>
  );
}
