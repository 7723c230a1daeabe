import { SearchInput } from '../shared/controls/SearchInput';
import { useMemo, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { FilterPicker } from '../shared/controls/Picker';
import { Tooltip } from '../shared/controls/Tooltip';
import { EmptyState, LoadingSkeleton, StatCard } from '../shared/controls/basic';
import { ConfirmDialog } from '../shared/controls/dialogs';
import { dayKey } from '../shared/dates';
import { deleteDraftInvoice } from './api';
import { instantDateText, centsText, screenDateText, shownStatus, STATUS_LABELS, STATUS_ORDER, type ShownStatus } from './money';
import { StatusChip } from './StatusChip';
import { headCell } from './styles';
import type { InvoiceSummary } from './types';
import { Button } from '../shared/controls/Button';

export interface ShownInvoice extends InvoiceSummary {
  shown: ShownStatus;
}

/** The invoices a search and a status filter leave, in the list's order. */
export function filterInvoices(list: ShownInvoice[], search: string, status: ShownStatus | ''): ShownInvoice[] {
  const needle = search.trim().toLowerCase();
  return list.filter(
    (i) =>
      (status === '' || i.shown === status) &&
      (needle === '' || (i.number ?? 'draft').toLowerCase().includes(needle) || i.clientName.toLowerCase().includes(needle)),
  );
}

/** Sums of the totals per shown status. */
export function statusTotals(list: ShownInvoice[]): Record<ShownStatus, number> {
  const sums: Record<ShownStatus, number> = { draft: 0, open: 0, overdue: 0, paid: 0, void: 0 };
  for (const i of list) sums[i.shown] += i.totalCents;
  return sums;
}

const MOVE_SLOP_PX = 4;

export function InvoiceList({
  invoices,
  onOpen,
  onNew,
  onSettings,
  onError,
  onChanged,
}: {
  invoices: InvoiceSummary[] | null;
  onOpen: (id: string) => void;
  onNew: () => void;
  onSettings: () => void;
  onError: (text: string) => void;
  onChanged: () => void;
}) {
  const [search, setSearch] = useState('');
  const [status, setStatus] = useState<ShownStatus | ''>('');
  const [deleting, setDeleting] = useState<ShownInvoice | null>(null);
  const pressedAt = useRef<{ x: number; y: number } | null>(null);
  const today = dayKey(new Date());
  const shown = useMemo(() => (invoices ?? []).map((i) => ({ ...i, shown: shownStatus(i, today) })), [invoices, today]);
  const rows = filterInvoices(shown, search, status);
  const totals = statusTotals(shown);

  const openRow = (id: string, x: number, y: number) => {
    const start = pressedAt.current;
    if (start && Math.hypot(x - start.x, y - start.y) > MOVE_SLOP_PX) return;
    onOpen(id);
  };
  const confirmDelete = async () => {
    const draft = deleting;
    setDeleting(null);
    if (!draft) return;
    try {
      await deleteDraftInvoice(draft.id);
    } catch (e) {
      onError(errorText(e));
    }
    onChanged();
  };

  return (
    <div className="flex flex-col gap-4 px-6 pb-6">
      <div className="flex flex-wrap items-center gap-2">
        <SearchInput label="Search invoices" placeholder="Search invoices..." value={search} onChange={setSearch} />
        <FilterPicker<ShownStatus | ''>
          name="All statuses"
          value={status}
          onChange={setStatus}
          options={STATUS_ORDER.map((s) => ({ label: STATUS_LABELS[s], value: s }))}
        />
        <div className="ml-auto flex gap-2">
          <Button variant="plain" onClick={onSettings}>
            Invoice settings
          </Button>
          <Button variant="primary" onClick={onNew}>
            + New invoice
          </Button>
        </div>
      </div>
      <div className="grid grid-cols-3 gap-3">
        <StatCard label="Open" value={centsText(totals.open)} />
        {/* Nothing is overdue at zero, so it does not warn then. */}
        <StatCard label="Overdue" value={centsText(totals.overdue)} tone={totals.overdue > 0 ? 'danger' : undefined} />
        <StatCard label="Paid" value={centsText(totals.paid)} />
      </div>
      {invoices === null ? (
        <LoadingSkeleton />
      ) : invoices.length === 0 ? (
        <EmptyState
          title="No invoices yet"
          hint="Create your first invoice from tracked time, or start from scratch with a retainer or manual line."
          action={
            <Button variant="primary" onClick={onNew}>
              + New invoice
            </Button>
          }
        />
      ) : rows.length === 0 ? (
        <EmptyState title="No invoices match" />
      ) : (
        <div className="overflow-hidden rounded-lg border border-line">
          <table className="w-full text-sm">
            <thead className="bg-surface">
              <tr>
                <th className={headCell}>Invoice</th>
                <th className={headCell}>Client</th>
                <th className={headCell}>Issue date</th>
                <th className={headCell}>Due date</th>
                <th className={`${headCell} text-right`}>Amount</th>
                <th className={headCell}>Status</th>
                <th className={headCell}>
                  <span className="sr-only">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {rows.map((i) => (
                <tr
                  key={i.id}
                  data-testid="invoice-row"
                  className="cursor-pointer border-t border-line hover:bg-surface"
                  onMouseDown={(e) => (pressedAt.current = { x: e.clientX, y: e.clientY })}
                  onClick={(e) => openRow(i.id, e.clientX, e.clientY)}
                >
                  <td className="px-3 py-2 font-medium text-fg-strong">{i.number ?? 'Draft'}</td>
                  <td className="px-3 py-2 text-fg">{i.clientName}</td>
                  <td className="px-3 py-2 text-fg-muted">{i.issueDate ? screenDateText(i.issueDate) : instantDateText(i.createdAt)}</td>
                  <td className="px-3 py-2 text-fg-muted">{screenDateText(i.dueDate)}</td>
                  <td className="px-3 py-2 text-right text-fg-strong tabular-nums">{centsText(i.totalCents)}</td>
                  <td className="px-3 py-2">
                    <StatusChip status={i.shown} />
                  </td>
                  <td className="w-10 px-3 py-2 text-right">
                    {i.status === 'draft' && (
                      <Tooltip text="Delete draft">
                        <Button
                          variant="remove"
                          size="bare"
                          className="px-1.5"
                          aria-label={`Delete draft invoice for ${i.clientName}`}
                          onClick={(e) => {
                            e.stopPropagation();
                            setDeleting(i);
                          }}
                        >
                          ✕
                        </Button>
                      </Tooltip>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {deleting && (
        <ConfirmDialog
          title="Delete this draft?"
          text="The draft is removed and its tracked time is released so it can be invoiced again."
          confirmLabel="Delete draft"
          onConfirm={() => void confirmDelete()}
          onCancel={() => setDeleting(null)}
        />
      )}
    </div>
  );
}
