import { useState } from 'react';
import { durationText } from '../format';
import { Tooltip } from '../controls/Tooltip';
import { arcPath, donutSlices, type FoldedSlice, type Slice } from './model';
import { StackedBar } from './StackedBar';

const pct = (part: number, whole: number) => (whole > 0 ? Math.round((part / whole) * 100) : 0);

export function Donut({
  slices,
  size = 132,
  legend = true,
  limit = 6,
  foldSingle = false,
  ordered = false,
  emptyText = 'No time yet',
}: {
  slices: Slice[];
  size?: number;
  legend?: boolean;
  limit?: number;
  foldSingle?: boolean;
  /** Keep the slices in the given order instead of largest first. */
  ordered?: boolean;
  emptyText?: string;
}) {
  const shown = donutSlices(slices, limit, foldSingle, ordered);
  const total = shown.reduce((sum, s) => sum + s.ms, 0);
  const [highlight, setHighlight] = useState<string | null>(null);
  const [otherOpen, setOtherOpen] = useState(false);
  const ring = 14;
  const r = size / 2 - 17 / 2 - 1;
  const c = size / 2;
  const gap = shown.length >= 2 ? 2 / r : 0;
  const lit = legend ? shown.find((s) => s.key === highlight) : undefined;

  let angle = 0;
  const arcs = shown.map((s) => {
    const sweep = (s.ms / total) * Math.PI * 2;
    const a0 = angle + gap / 2;
    const a1 = angle + sweep - gap / 2;
    angle += sweep;
    return { s, a0, a1, full: shown.length === 1 };
  });

  return (
    <div className="flex items-center gap-5">
      <div className="relative shrink-0" style={{ width: size, height: size }}>
        <svg width={size} height={size} viewBox={`0 0 ${size} ${size}`} role="img" aria-label="Time by share">
          <circle cx={c} cy={c} r={r} fill="none" stroke="var(--bg-surface-2)" strokeWidth={ring} />
          {arcs.map(({ s, a0, a1, full }) => (
            <Tooltip key={s.key} text={`${s.label}: ${durationText(s.ms)} (${pct(s.ms, total)}%)`}>
              {full ? (
                <circle
                  data-slice={s.key}
                  cx={c}
                  cy={c}
                  r={r}
                  fill="none"
                  stroke={s.colour}
                  strokeWidth={highlight === s.key ? 17 : ring}
                  onMouseEnter={() => setHighlight(s.key)}
                  onMouseLeave={() => setHighlight(null)}
                />
              ) : (
                <path
                  data-slice={s.key}
                  d={arcPath(c, c, r, a0, Math.max(a0 + 0.001, a1))}
                  fill="none"
                  stroke={s.colour}
                  strokeWidth={highlight === s.key ? 17 : ring}
                  onMouseEnter={() => setHighlight(s.key)}
                  onMouseLeave={() => setHighlight(null)}
                />
              )}
            </Tooltip>
          ))}
        </svg>
        <div className="pointer-events-none absolute inset-0 flex flex-col items-center justify-center text-center">
          {total === 0 ? (
            <>
              <div className="text-lg text-fg-strong">–</div>
              <div className="text-[0.625rem] text-fg-soft">{emptyText}</div>
            </>
          ) : lit ? (
            <>
              <div className="text-base font-semibold text-fg-strong">{durationText(lit.ms)}</div>
              <div className="text-[0.625rem] text-fg-soft">{pct(lit.ms, total)}%</div>
            </>
          ) : (
            <>
              <div className="text-base font-semibold text-fg-strong">{durationText(total)}</div>
              <div className="text-[0.625rem] text-fg-soft">total</div>
            </>
          )}
        </div>
      </div>
      {legend && total > 0 && (
        <ul className="min-w-0 flex-1 space-y-1 text-xs">
          {shown.map((s: FoldedSlice) => (
            <li key={s.key} onMouseEnter={() => setHighlight(s.key)} onMouseLeave={() => setHighlight(null)}>
              <button
                type="button"
                className="flex w-full items-center gap-2 text-left"
                disabled={!s.folded}
                aria-expanded={s.folded ? otherOpen : undefined}
                onClick={() => setOtherOpen((o) => !o)}
              >
                <span className="size-2 shrink-0 rounded-full" style={{ background: s.colour }} />
                <span className="truncate text-fg">{s.label}</span>
                <span className="ml-auto shrink-0 whitespace-nowrap text-fg-soft">{durationText(s.ms)}</span>
              </button>
              {s.folded && otherOpen && (
                <div className="mt-1 ml-4 space-y-1">
                  <StackedBar slices={s.folded} />
                  {s.folded.map((f) => (
                    <div key={f.key} className="flex gap-2 text-fg-soft">
                      <span className="truncate">{f.label}</span>
                      <span className="ml-auto">{pct(f.ms, s.ms)}%</span>
                    </div>
                  ))}
                </div>
              )}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
