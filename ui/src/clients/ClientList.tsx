import { SearchInput } from '../shared/controls/SearchInput';
import { Tooltip } from '../shared/controls/Tooltip';
import { EmptyState, StatCard, Tabs } from '../shared/controls/basic';
import { Picker } from '../shared/controls/Picker';
import { durationText, amountText, relativeText } from '../shared/format';
import { centsText } from '../invoices/money';
import { headCell } from '../invoices/styles';
import type { Client } from '../foundation/types';
import { listRows, RANGES, rangeLabel, type RangeValue, type Rollup } from './model';
import { Button } from '../shared/controls/Button';

export type ClientTab = 'active' | 'archived';

export interface ClientRow {
  client: Client;
  rollup: Rollup;
}

export const currencyOf = (client: Client) => (typeof client.currency === 'string' && client.currency ? client.currency : 'USD');
export const rateText = (client: Client) =>
  typeof client.defaultRate === 'number' ? `${amountText(client.defaultRate, currencyOf(client))}/h` : null;

export function ClientList({
  rows,
  tab,
  range,
  search,
  onSearch,
  onTab,
  onRange,
  onOpen,
  onNew,
}: {
  rows: ClientRow[];
  tab: ClientTab;
  range: RangeValue;
  search: string;
  onSearch: (text: string) => void;
  onTab: (tab: ClientTab) => void;
  onRange: (range: RangeValue) => void;
  onOpen: (id: string) => void;
  onNew: () => void;
}) {
  const inTab = rows.filter((r) => !!r.client.archivedAt === (tab === 'archived'));
  const archived = rows.filter((r) => r.client.archivedAt).length;
  const shown = listRows(inTab, search);
  const sum = (pick: (r: Rollup) => number) => inTab.reduce((s, r) => s + pick(r.rollup), 0);
  const unbilled = sum((r) => r.unbilledMs);
  const outstanding = sum((r) => r.outstandingCents);

  return (
    <div className="flex flex-col gap-4 px-6 pb-6">
      <Tabs<ClientTab>
        value={tab}
        onChange={onTab}
        tabs={[
          { label: 'Active', value: 'active', count: rows.length - archived },
          { label: 'Archived', value: 'archived', count: archived },
        ]}
      />
      <div className="grid grid-cols-4 gap-3">
        <StatCard label={tab === 'active' ? 'Active clients' : 'Archived clients'} value={inTab.length} />
        <StatCard label="Time tracked" value={durationText(sum((r) => r.rangeMs))} sub={rangeLabel(range)} />
        <StatCard
          label="Ready to invoice"
          value={durationText(unbilled)}
          sub="Approved billable time"
          tone={unbilled > 0 ? 'accent' : undefined}
        />
        <StatCard label="Outstanding" value={centsText(outstanding)} sub="Open invoices" tone={outstanding > 0 ? 'review' : undefined} />
      </div>
      <div className="flex items-center gap-2">
        <SearchInput label="Search clients" placeholder="Search clients" value={search} onChange={onSearch} />
        <Picker<RangeValue> look="filter" ariaLabel="Time range" value={range} options={RANGES} onChange={onRange} />
      </div>
      {rows.length === 0 ? (
        <EmptyState
          title="Add your first client"
          hint="Clients own the projects you bill. Give one a default rate and currency and its projects fall back to it."
          action={
            <Button variant="primary" onClick={onNew}>
              + New client
            </Button>
          }
        />
      ) : shown.length === 0 ? (
        <EmptyState title={search.trim() ? 'No clients match' : `No ${tab} clients`} />
      ) : (
        <div className="overflow-hidden rounded-lg border border-line">
          <table className="w-full text-sm">
            <thead className="bg-surface">
              <tr>
                {['Client', 'Projects', 'Last activity', 'Time', 'Unbilled', 'Invoiced', 'Rate'].map((h) => (
                  <th key={h} className={headCell}>
                    {h}
                  </th>
                ))}
                <th className={headCell}>
                  <span className="sr-only">Open</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {shown.map(({ client, rollup }) => (
                <tr
                  key={client.id}
                  data-testid="client-row"
                  className="cursor-pointer border-t border-line hover:bg-surface"
                  onClick={() => onOpen(client.id)}
                >
                  <td className="px-3 py-2">
                    <div className="font-medium text-fg-strong">{client.name}</div>
                    {typeof client.email === 'string' && client.email && <div className="text-xs text-fg-soft">{client.email}</div>}
                  </td>
                  <td className="px-3 py-2 text-fg">
                    <Tooltip text={`${rollup.activeProjects} active project${rollup.activeProjects === 1 ? '' : 's'}`}>
                      <span tabIndex={0}>{rollup.projects.length}</span>
                    </Tooltip>
                  </td>
                  <td className="px-3 py-2 text-fg-muted">{rollup.lastActivity ? relativeText(rollup.lastActivity) : '–'}</td>
                  <td className="px-3 py-2 whitespace-nowrap text-fg tabular-nums">{durationText(rollup.rangeMs)}</td>
                  <td className="px-3 py-2 whitespace-nowrap tabular-nums">
                    {rollup.unbilledMs > 0 ? (
                      <>
                        <div className="text-accent-text">{durationText(rollup.unbilledMs)}</div>
                        {rollup.unbilledAmount > 0 && (
                          <div className="text-xs text-fg-soft">{amountText(rollup.unbilledAmount, currencyOf(client))}</div>
                        )}
                      </>
                    ) : (
                      '–'
                    )}
                  </td>
                  <td className="px-3 py-2 whitespace-nowrap tabular-nums">
                    {rollup.invoices > 0 ? (
                      <>
                        <div className="text-fg">{centsText(rollup.invoicedCents)}</div>
                        {rollup.outstandingCents > 0 && <div className="text-xs text-review">{centsText(rollup.outstandingCents)} due</div>}
                      </>
                    ) : (
                      '–'
                    )}
                  </td>
                  <td className="px-3 py-2 text-fg-muted">{rateText(client) ?? '–'}</td>
                  <td className="px-3 py-2 text-fg-faint">›</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}
