// The invoice records as the program answers them.

export type InvoiceStatus = 'draft' | 'open' | 'paid' | 'void';
export type LineKind = 'time' | 'retainer' | 'manual';

export interface InvoiceSummary {
  id: string;
  number: string | null;
  clientId: string;
  clientName: string;
  status: InvoiceStatus;
  currency: string;
  issueDate: string | null;
  dueDate: string | null;
  totalCents: number;
  createdAt: number;
  issuedAt: number | null;
  paidAt: number | null;
}

export interface InvoiceLine {
  id: string;
  kind: LineKind;
  entryId: string | null;
  projectName: string;
  description: string;
  startedAt: number | null;
  endedAt: number | null;
  quantityHundredths: number;
  unit: string;
  rateCents: number;
  amountCents: number;
}

export interface Invoice extends InvoiceSummary {
  billToEmail: string | null;
  billToAddress: string | null;
  fromName: string;
  fromAddress: string;
  fromEmail: string | null;
  fromPhone: string | null;
  termsDays: number | null;
  subject: string | null;
  notes: string | null;
  paymentInstructions: string | null;
  lines: InvoiceLine[];
}

export interface BillableEntry {
  entryId: string;
  projectId: string;
  projectName: string;
  description: string;
  startedAt: number;
  endedAt: number;
  quantityHundredths: number;
  rateCents: number | null;
  amountCents: number | null;
  onThisInvoice: boolean;
}

export interface InvoiceProfile {
  name: string;
  address: string;
  email: string | null;
  phone: string | null;
  paymentInstructions: string | null;
  defaultNotes: string | null;
  defaultTermsDays: number;
  hasLogo: boolean;
  numberYear: number;
  nextNumber: number;
}

export interface LineInput {
  kind: LineKind;
  entryId?: string;
  description: string;
  quantityHundredths?: number;
  unit?: string;
  rateCents: number;
}

export interface DraftInput {
  id?: string;
  clientId: string;
  billToName: string;
  billToAddress?: string;
  billToEmail?: string;
  fromName: string;
  fromAddress: string;
  fromEmail?: string;
  fromPhone?: string;
  issueDate: string;
  termsDays: number;
  subject?: string;
  notes?: string;
  paymentInstructions?: string;
  lines: LineInput[];
}
