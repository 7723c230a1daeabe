// Shown confidence against accepted share, drawn by hand in SVG with a table for screen readers.
import { useState } from 'react';
import type { CalibrationBin } from '../foundation/types';
import { countText, percentText } from '../shared/format';

// The chart's drawing: 300 × 190 with the plot from 34 to 290 across and 10 to 162 down.
const W = 300;
const H = 190;
const LEFT = 34;
const RIGHT = 290;
const TOP = 10;
const BOTTOM = 162;
const px = (v: number) => LEFT + v * (RIGHT - LEFT);
const py = (v: number) => BOTTOM - v * (BOTTOM - TOP);
const TICKS = [0, 0.25, 0.5, 0.75, 1];

/** Shown confidence against how often it was accepted, one dot per tenth of the range. */
export function CalibrationChart({ bins }: { bins: CalibrationBin[] }) {
  const [hovered, setHovered] = useState<number | null>(null);
  const largest = Math.max(1, ...bins.map((b) => b.count));
  const tip = hovered === null ? undefined : bins[hovered];
  return (
    <div className="relative w-full max-w-[420px] shrink-0" onMouseLeave={() => setHovered(null)}>
      <svg
        viewBox={`0 0 ${W} ${H}`}
        role="img"
        aria-label="Calibration: displayed confidence against actual accept rate"
        className="block h-auto w-full"
      >
        {TICKS.map((t) => (
          <g key={t}>
            <line x1={LEFT} x2={RIGHT} y1={py(t)} y2={py(t)} stroke="var(--line)" />
            <text x={LEFT - 4} y={py(t) + 3} textAnchor="end" fontSize={8.5} fill="var(--fg-soft)">
              {percentText(t)}
            </text>
            <text x={px(t)} y={BOTTOM + 11} textAnchor="middle" fontSize={8.5} fill="var(--fg-soft)">
              {percentText(t)}
            </text>
          </g>
        ))}
        <line x1={px(0)} y1={py(0)} x2={px(1)} y2={py(1)} stroke="var(--fg-faint)" strokeDasharray="4 3" />
        <text x={px(0.2)} y={py(0.08)} fontSize={8} fill="var(--fg-faint)" transform={`rotate(-30.7 ${px(0.2)} ${py(0.08)})`}>
          perfect calibration
        </text>
        <text x={(LEFT + RIGHT) / 2} y={H - 3} textAnchor="middle" fontSize={9} fill="var(--fg-muted)">
          Shown confidence
        </text>
        <text
          x={9}
          y={(TOP + BOTTOM) / 2}
          textAnchor="middle"
          fontSize={9}
          fill="var(--fg-muted)"
          transform={`rotate(-90 9 ${(TOP + BOTTOM) / 2})`}
        >
          Accepted
        </text>
        {bins.map((b, i) => {
          const x = px(b.predicted);
          const y = py(b.actual);
          const faded = hovered !== null && hovered !== i;
          return (
            <g key={b.lo} data-bin={b.lo}>
              <circle cx={x} cy={y} r={4 + 5 * Math.sqrt(b.count / largest)} fill="var(--accent)" fillOpacity={faded ? 0.35 : 0.9} />
              <circle cx={x} cy={y} r={12} fill="transparent" onMouseEnter={() => setHovered(i)} />
            </g>
          );
        })}
      </svg>
      {tip && (
        <div
          role="tooltip"
          className="pointer-events-none absolute z-10 -translate-x-1/2 -translate-y-full rounded-md border border-line-strong bg-panel px-2 py-1 text-xs whitespace-nowrap text-fg shadow-lg"
          style={{ left: `${(px(tip.predicted) / W) * 100}%`, top: `calc(${(py(tip.actual) / H) * 100}% - 14px)` }}
        >
          <div className="font-medium text-fg-strong">
            Shown {percentText(tip.lo)}–{percentText(tip.hi)}
          </div>
          <div className="text-fg-soft">
            {countText(tip.count, 'suggestion')} · {percentText(tip.actual)} accepted
          </div>
        </div>
      )}
      <table className="sr-only">
        <caption>Calibration by shown confidence</caption>
        <thead>
          <tr>
            <th>Shown</th>
            <th>Suggestions</th>
            <th>Average shown</th>
            <th>Accepted</th>
          </tr>
        </thead>
        <tbody>
          {bins.map((b) => (
            <tr key={b.lo}>
              <td>
                {percentText(b.lo)}–{percentText(b.hi)}
              </td>
              <td>{b.count}</td>
              <td>{percentText(b.predicted)}</td>
              <td>{percentText(b.actual)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
