// The invoice commands under the names this area reads them by; their reply
// types are the commands' own.
export {
  clear_invoice_logo as clearInvoiceLogo,
  delete_draft_invoice as deleteDraftInvoice,
  delete_void_invoice as deleteVoidInvoice,
  export_invoice_pdf as exportInvoicePdf,
  finalize_invoice as finalizeInvoice,
  get_invoice as getInvoice,
  get_invoice_logo as getInvoiceLogo,
  get_invoice_pdf as getInvoicePdf,
  get_invoice_profile as getInvoiceProfile,
  list_billable_entries as listBillableEntries,
  list_invoices as listInvoices,
  open_external as openExternal,
  quote_invoice as quoteInvoice,
  redraw_invoice_pdf as redrawInvoicePdf,
  render_invoice_preview as renderInvoicePreview,
  save_invoice_draft as saveInvoiceDraft,
  set_invoice_logo as setInvoiceLogo,
  set_invoice_paid as setInvoicePaid,
  update_invoice_profile as updateInvoiceProfile,
  void_invoice as voidInvoice,
} from '../foundation/commands';
