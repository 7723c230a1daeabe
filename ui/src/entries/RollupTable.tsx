import { Fragment, useEffect, useState } from 'react';
import { entry_rollup } from '../foundation/commands';
import { ErrorBanner, LoadingSkeleton } from '../shared/controls/basic';
import { boundaryLabel, type Period } from '../shared/dates';
import { GROUP_TITLES, groupLabeller, type CatalogMaps } from './labels';
import type { AnalysisGroup, EntryQuery } from './route';
import { cellText, columnTotals, footerText, tableRows, type Metric, type Unit } from './rollup';
import { RowPreview, rowQuery } from './RowPreview';
import { useCommand } from '../shared/useCommand';

export function RollupTable({
  query,
  boundaries,
  stackBy,
  groupBy,
  metric,
  unit,
  catalog,
  version,
}: {
  query: EntryQuery;
  boundaries: number[];
  stackBy: Period;
  groupBy: AnalysisGroup;
  metric: Metric;
  unit: Unit;
  catalog: CatalogMaps;
  version: number;
}) {
  const queryKey = JSON.stringify([query, boundaries, groupBy]);
  const loaded = useCommand(() => entry_rollup(query, boundaries, groupBy), JSON.stringify([queryKey, version]));
  const [open, setOpen] = useState<string | null | undefined>(undefined);
  // A new grouping or query closes the open row.
  useEffect(() => setOpen(undefined), [queryKey]);

  if (loaded.error) return <ErrorBanner text={loaded.error} onRetry={loaded.retry} />;
  if (!loaded.data) return <LoadingSkeleton />;
  const buckets = boundaries.length - 1;
  const rows = tableRows(loaded.data, buckets);
  const totals = columnTotals(rows, buckets);
  const label = groupLabeller(
    groupBy,
    rows.map((r) => r.key),
    catalog,
  );
  const num = 'px-2 py-1.5 text-right tabular-nums';
  return (
    <div className="shape-table overflow-x-auto rounded-lg border border-line bg-surface">
      <table className="w-full text-sm">
        <thead>
          <tr className="border-b border-line text-xs text-fg-soft">
            <th className="px-3 py-2 text-left font-normal">{GROUP_TITLES[groupBy]}</th>
            {boundaries.slice(0, -1).map((b) => (
              <th key={b} className="px-2 py-2 text-right font-normal whitespace-nowrap">
                {boundaryLabel(b, stackBy)}
              </th>
            ))}
            <th className="px-3 py-2 text-right font-normal">Total</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => {
            const l = label(row.key);
            const isOpen = open === row.key;
            return (
              <Fragment key={row.key ?? '__none'}>
                <tr className="border-b border-line-soft hover:bg-surface">
                  <td className="px-3 py-1.5">
                    <button
                      type="button"
                      aria-expanded={isOpen}
                      className="flex items-center gap-2 text-left"
                      onClick={() => setOpen(isOpen ? undefined : row.key)}
                    >
                      <span aria-hidden className="w-3 text-fg-soft">
                        {isOpen ? '▾' : '▸'}
                      </span>
                      <span aria-hidden className="size-2 shrink-0 rounded-full" style={{ background: l.colour }} />
                      <span className="truncate text-fg">{l.text}</span>
                    </button>
                  </td>
                  {row.cells.map((c, i) => (
                    <td key={i} className={`${num} text-fg-muted`}>
                      {cellText(c, metric, unit, totals.cells[i].ms)}
                    </td>
                  ))}
                  <td className={`${num} px-3 text-fg-strong`}>{cellText(row.total, metric, unit, totals.total.ms)}</td>
                </tr>
                {isOpen && (
                  <tr>
                    <td colSpan={buckets + 2} className="p-0">
                      <RowPreview query={rowQuery(query, groupBy, row.key)} catalog={catalog} version={version} />
                    </td>
                  </tr>
                )}
              </Fragment>
            );
          })}
        </tbody>
        <tfoot>
          <tr className="border-t border-line text-fg-strong">
            <td className="px-3 py-2">Total</td>
            {totals.cells.map((c, i) => (
              <td key={i} className={num}>
                {footerText(c, metric, unit)}
              </td>
            ))}
            <td className={`${num} px-3`}>{footerText(totals.total, metric, unit)}</td>
          </tr>
        </tfoot>
      </table>
    </div>
  );
}
