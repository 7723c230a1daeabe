// The invoice commands with the records this area reads from them.
import * as commands from '../foundation/commands';
import type { BillableEntry, DraftInput, Invoice, InvoiceProfile, InvoiceSummary } from './types';

type Typed<T> = Promise<T>;

export const listInvoices = () => commands.list_invoices() as Typed<unknown> as Typed<InvoiceSummary[]>;
export const getInvoice = (id: string) => commands.get_invoice(id) as Typed<unknown> as Typed<Invoice>;
export const quoteInvoice = (draft: DraftInput) => commands.quote_invoice(draft) as Typed<unknown> as Typed<Invoice>;
export const saveInvoiceDraft = (draft: DraftInput) => commands.save_invoice_draft(draft) as Typed<unknown> as Typed<Invoice>;
export const finalizeInvoice = (id: string) => commands.finalize_invoice(id) as Typed<unknown> as Typed<Invoice>;
export const redrawInvoicePdf = (id: string) => commands.redraw_invoice_pdf(id) as Typed<unknown> as Typed<Invoice>;
export const exportInvoicePdf = (id: string | null, draft: DraftInput | null) =>
  commands.export_invoice_pdf(id, draft) as Typed<unknown> as Typed<string | null>;
export const listBillableEntries = (clientId: string, startMs: number, endMs: number, invoiceId: string | null) =>
  commands.list_billable_entries(clientId, startMs, endMs, invoiceId) as Typed<unknown> as Typed<BillableEntry[]>;
export const getInvoiceProfile = () => commands.get_invoice_profile() as Typed<unknown> as Typed<InvoiceProfile>;
export const updateInvoiceProfile = (profile: Record<string, unknown>) =>
  commands.update_invoice_profile(profile) as Typed<unknown> as Typed<InvoiceProfile>;
export {
  clear_invoice_logo as clearInvoiceLogo,
  delete_draft_invoice as deleteDraftInvoice,
  delete_void_invoice as deleteVoidInvoice,
  get_invoice_logo as getInvoiceLogo,
  get_invoice_pdf as getInvoicePdf,
  open_external as openExternal,
  render_invoice_preview as renderInvoicePreview,
  set_invoice_logo as setInvoiceLogo,
  set_invoice_paid as setInvoicePaid,
  void_invoice as voidInvoice,
} from '../foundation/commands';
