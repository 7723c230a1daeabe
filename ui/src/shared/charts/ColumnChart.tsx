import { useLayoutEffect, useRef, useState } from 'react';
import { durationText, hoursShort } from '../format';
import { columnTicks, labelStride } from './model';

const HOUR = 3_600_000;
// The gap-1 between columns and between labels.
const GAP_PX = 4;

/** How many columns one label needs, measured in the label row's own font; follows the row's width. */
function useLabelStride(columns: Column[]): [React.RefObject<HTMLDivElement | null>, number] {
  const row = useRef<HTMLDivElement>(null);
  const [widths, setWidths] = useState({ widest: 0, row: 0 });
  const labels = columns.map((c) => c.label).join('\n');
  useLayoutEffect(() => {
    const el = row.current;
    const context = el && typeof ResizeObserver !== 'undefined' ? document.createElement('canvas').getContext('2d') : null;
    if (!el || !context) return;
    const measure = () => {
      const style = getComputedStyle(el);
      context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const widest = Math.max(0, ...labels.split('\n').map((l) => context.measureText(l).width));
      setWidths((w) => (w.widest === widest && w.row === el.clientWidth ? w : { widest, row: el.clientWidth }));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [labels]);
  return [row, labelStride(columns.length, widths.widest, widths.row, GAP_PX)];
}

export interface ColumnSeries {
  key: string;
  label: string;
  colour: string;
}

export interface Column {
  label: string;
  /** Time per series key. */
  values: Record<string, number>;
}

/** One stacked column per bucket, with an hour scale from the tallest column. */
export function ColumnChart({ columns, series, height = 180 }: { columns: Column[]; series: ColumnSeries[]; height?: number }) {
  const [hover, setHover] = useState<{ col: number; key: string } | null>(null);
  const sums = columns.map((c) => series.reduce((sum, s) => sum + (c.values[s.key] ?? 0), 0));
  const ticks = columnTicks(Math.max(0, ...sums) / HOUR);
  const topMs = ticks[ticks.length - 1] * HOUR;
  const [labelRow, every] = useLabelStride(columns);
  const hovered = hover ? columns[hover.col] : null;
  const hoveredSeries = hover ? series.find((s) => s.key === hover.key) : null;
  return (
    <div className="text-[0.625rem] text-fg-soft">
      <div className="flex" style={{ height }}>
        <div className="relative w-10 shrink-0">
          {ticks.map((t) => (
            <div key={t} className="absolute right-1 -translate-y-1/2" style={{ top: `${(1 - (t * HOUR) / topMs) * 100}%` }}>
              {hoursShort(t * HOUR, '0')}
            </div>
          ))}
        </div>
        <div className="relative flex flex-1 items-end gap-1 border-b border-line">
          {ticks.map((t) => (
            <div key={t} className="absolute inset-x-0 border-t border-line-soft" style={{ top: `${(1 - (t * HOUR) / topMs) * 100}%` }} />
          ))}
          {columns.map((c, i) => (
            <div key={i} className="relative flex h-full flex-1 flex-col-reverse">
              {series.map((s) => {
                const ms = c.values[s.key] ?? 0;
                if (ms <= 0) return null;
                return (
                  <div
                    key={s.key}
                    data-part={`${i}:${s.key}`}
                    onMouseEnter={() => setHover({ col: i, key: s.key })}
                    onMouseLeave={() => setHover(null)}
                    style={{ height: `${(ms / topMs) * 100}%`, background: s.colour }}
                  />
                );
              })}
            </div>
          ))}
        </div>
      </div>
      {/* A label may reach over its unlabelled neighbours: it is centred on its own column. */}
      <div ref={labelRow} className="ml-10 flex gap-1">
        {columns.map((c, i) => (
          <div key={i} className="flex min-w-0 flex-1 justify-center whitespace-nowrap">
            {i % every === 0 ? c.label : ''}
          </div>
        ))}
      </div>
      {hovered && hoveredSeries && (
        <div role="status" className="mt-1 text-fg">
          {hovered.label} · {hoveredSeries.label}: {durationText(hovered.values[hoveredSeries.key] ?? 0)}
        </div>
      )}
      {series.length >= 2 && (
        <div className="mt-2 flex flex-wrap gap-3">
          {series.map((s) => (
            <span key={s.key} className="flex items-center gap-1">
              <span className="size-2 rounded-full" style={{ background: s.colour }} />
              {s.label}
            </span>
          ))}
        </div>
      )}
    </div>
  );
}
