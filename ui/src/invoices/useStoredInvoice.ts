// A finalized invoice and its stored PDF as its page shows them: the
// invoice first, then its PDF once the invoice has been read; both read
// again by `reload` after a change.
import { useCallback } from 'react';
import { useCommand } from '../shared/useCommand';
import { getInvoice, getInvoicePdf } from './api';

export function useStoredInvoice(id: string) {
  const invoice = useCommand(() => getInvoice(id), id);
  const pdf = useCommand(() => getInvoicePdf(id), id, invoice.data !== null);
  const { retry: readInvoice } = invoice;
  const { retry: readPdf } = pdf;
  const reload = useCallback(async () => {
    await readInvoice();
    await readPdf();
  }, [readInvoice, readPdf]);
  return {
    invoice: invoice.data,
    error: invoice.error,
    // Why the stored PDF could not be read; the viewer says it instead of loading forever.
    pdf: pdf.error ? null : pdf.data,
    pdfError: pdf.error,
    reload,
  };
}
