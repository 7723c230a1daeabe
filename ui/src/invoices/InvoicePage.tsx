// A finalized invoice: its facts and lifecycle actions beside its stored PDF.
import { useState, type ReactNode } from 'react';
import { errorText } from '../foundation/bridge';
import { ErrorBanner } from '../shared/controls/basic';
import { ConfirmDialog } from '../shared/controls/dialogs';
import { dayKey } from '../shared/dates';
import { deleteVoidInvoice, exportInvoicePdf, redrawInvoicePdf, setInvoicePaid, voidInvoice } from './api';
import { ExportNote } from './ExportNote';
import { instantDateText, centsText, screenDateText, shownStatus, termsLabel } from './money';
import { PdfViewer } from './PdfViewer';
import { StatusChip } from './StatusChip';
import { amountDueSize } from './styles';
import { useStoredInvoice } from './useStoredInvoice';
import { Button } from '../shared/controls/Button';

type Ask = 'void' | 'delete' | null;

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex justify-between gap-3 border-t border-line py-2 text-sm">
      <dt className="text-fg-soft">{label}</dt>
      <dd className="text-right text-fg-strong">{children}</dd>
    </div>
  );
}

export function InvoicePage({ id, onBack, onChanged }: { id: string; onBack: () => void; onChanged: () => void }) {
  const stored = useStoredInvoice(id);
  const { invoice, pdf, pdfError } = stored;
  // The failure of the last action, else that of the last read.
  const [actionError, setError] = useState<string | null>(null);
  const error = actionError ?? stored.error;
  const [busy, setBusy] = useState(false);
  const [exported, setExported] = useState<string | null>(null);
  const [ask, setAsk] = useState<Ask>(null);
  const load = stored.reload;

  const act = async (work: () => Promise<unknown>, after: () => void = () => void load()) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      onChanged();
      after();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const exportPdf = async () => {
    setBusy(true);
    setError(null);
    try {
      setExported(await exportInvoicePdf(id, null));
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const status = invoice ? shownStatus(invoice, dayKey(new Date())) : null;
  const named = invoice?.number ?? 'This invoice';

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex items-center gap-3 px-6 pt-5 pb-3">
        <Button variant="ghost" size="bare" className="px-1.5 text-lg" aria-label="Back to invoices" onClick={onBack}>
          ←
        </Button>
        <h1 className="text-lg font-semibold text-fg-strong">{invoice?.number ?? 'Invoice'}</h1>
        {status && <StatusChip status={status} />}
        {invoice?.status === 'void' && (
          <Button variant="danger" className="ml-auto" disabled={busy} onClick={() => setAsk('delete')}>
            Delete invoice
          </Button>
        )}
      </header>
      <div className="flex min-h-0 flex-1 gap-4 px-6 pb-6 max-[900px]:flex-col max-[900px]:overflow-y-auto">
        <aside className="flex w-80 shrink-0 flex-col gap-3 max-[900px]:w-full">
          {error && <ErrorBanner text={error} onRetry={invoice ? undefined : () => void load()} />}
          {exported && <ExportNote text={`PDF saved to ${exported}`} path={exported} onError={setError} />}
          {invoice && (
            <>
              <div className="rounded-lg border border-line bg-surface p-4">
                <div className="text-[0.6875rem] tracking-wide text-fg-soft uppercase">Amount due</div>
                <div
                  className={`mt-1 ${amountDueSize(centsText(invoice.totalCents))} font-semibold text-fg-strong tabular-nums [overflow-wrap:anywhere]`}
                  data-testid="amount-due"
                >
                  {centsText(invoice.totalCents)}
                </div>
                <dl className="mt-3">
                  <Fact label="Bill to">{invoice.clientName}</Fact>
                  <Fact label="Issued">{invoice.issueDate ? screenDateText(invoice.issueDate) : instantDateText(invoice.createdAt)}</Fact>
                  <Fact label="Due">
                    {screenDateText(invoice.dueDate)}
                    {invoice.termsDays !== null && ` (${termsLabel(invoice.termsDays)})`}
                  </Fact>
                  {invoice.subject && <Fact label="Subject">{invoice.subject}</Fact>}
                  {invoice.paidAt !== null && <Fact label="Paid">{instantDateText(invoice.paidAt)}</Fact>}
                </dl>
              </div>
              <div className="flex flex-wrap gap-2">
                <Button variant="plain" disabled={busy} onClick={() => void exportPdf()}>
                  Export PDF
                </Button>
                {invoice.status === 'open' && (
                  <Button variant="primary" disabled={busy} onClick={() => void act(() => setInvoicePaid(id, true))}>
                    Mark paid
                  </Button>
                )}
                {invoice.status === 'paid' && (
                  <Button variant="plain" disabled={busy} onClick={() => void act(() => setInvoicePaid(id, false))}>
                    Mark unpaid
                  </Button>
                )}
                {invoice.status === 'open' && (
                  <Button variant="danger" disabled={busy} onClick={() => setAsk('void')}>
                    Void
                  </Button>
                )}
              </div>
              <p className="text-xs text-fg-soft">
                Hourlark does not send invoices or collect payment: export the PDF and send it yourself, then mark it paid here.
              </p>
            </>
          )}
        </aside>
        <section className="min-h-[420px] min-w-0 flex-1 overflow-hidden rounded-lg border border-line">
          {pdfError ? (
            <div className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center" role="alert">
              <p className="max-w-sm text-sm text-fg">{pdfError}</p>
              {invoice && invoice.status !== 'draft' && (
                <Button variant="primary" disabled={busy} onClick={() => void act(() => redrawInvoicePdf(id))}>
                  Draw the PDF again
                </Button>
              )}
            </div>
          ) : (
            <PdfViewer bytes={pdf} label={`Invoice ${invoice?.number ?? ''}`.trim()} placeholder="Loading invoice..." />
          )}
        </section>
      </div>
      {ask === 'void' && (
        <ConfirmDialog
          title="Void this invoice?"
          text={`${named} stays on record as void and its number is not reused. Its tracked time is released so it can be invoiced again.`}
          confirmLabel="Void invoice"
          onCancel={() => setAsk(null)}
          onConfirm={() => {
            setAsk(null);
            void act(() => voidInvoice(id));
          }}
        />
      )}
      {ask === 'delete' && (
        <ConfirmDialog
          title="Delete this invoice?"
          text={`${named} will be permanently removed. This cannot be undone.`}
          confirmLabel="Delete invoice"
          onCancel={() => setAsk(null)}
          onConfirm={() => {
            setAsk(null);
            void act(() => deleteVoidInvoice(id), onBack);
          }}
        />
      )}
    </div>
  );
}
