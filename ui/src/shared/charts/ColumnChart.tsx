import { useState } from 'react';
import { durationText, hoursShort } from '../format';
import { columnTicks, labelEvery } from './model';

const HOUR = 3_600_000;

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
  const every = labelEvery(columns.length);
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
      <div className="ml-10 flex gap-1">
        {columns.map((c, i) => (
          <div key={i} className="flex-1 truncate text-center">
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
