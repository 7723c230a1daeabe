import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { NavigationContext, type LeaveGuard, type Navigation } from '../main/navigation';
import type { Route } from '../main/routes';
import { addDays, dayKey } from '../shared/dates';
import { installMockBridge } from '../test/mockBridge';
import { InvoicePage } from './InvoicePage';
import { InvoiceSettingsDialog } from './InvoiceSettingsDialog';
import { InvoicesScreen } from './InvoicesScreen';
import { openPdf, type PdfDocument } from './pdfRenderer';
import { PdfViewer } from './PdfViewer';
import type { InvoiceProfile, InvoiceSummary } from './types';

vi.mock('./pdfRenderer', () => ({
  openPdf: vi.fn(async () => ({
    numPages: 2,
    destroy: async () => undefined,
    getPage: async () => ({
      getViewport: ({ scale }: { scale: number }) => ({ width: 612 * scale, height: 792 * scale }),
      render: () => ({ promise: Promise.resolve(), cancel: () => undefined }),
    }),
  })),
}));

// jsdom draws nothing; the pages only need a context to copy into.
beforeEach(() => {
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
});

const day = (offset: number) => dayKey(addDays(new Date(), offset));

const summary = (id: string, fields: Partial<InvoiceSummary>): InvoiceSummary => ({
  id,
  number: null,
  clientId: 'c1',
  clientName: 'Acme',
  status: 'draft',
  currency: 'USD',
  issueDate: null,
  dueDate: null,
  totalCents: 0,
  createdAt: Date.now(),
  issuedAt: null,
  paidAt: null,
  ...fields,
});

const profile: InvoiceProfile = {
  name: 'Studio',
  address: '1 Main St.',
  email: null,
  phone: null,
  paymentInstructions: null,
  defaultNotes: null,
  defaultTermsDays: 30,
  hasLogo: false,
  numberYear: 2026,
  nextNumber: 7,
};

const catalog = {
  list_categories: () => [],
  list_projects: () => [],
  list_clients: () => [{ id: 'c1', name: 'Acme', email: 'ap@acme.test', archivedAt: null }],
};

function showScreen(route: Route) {
  const nav: Navigation = { route, navigate: vi.fn(), replace: vi.fn(), revealTimerId: null };
  render(
    <NavigationContext.Provider value={nav}>
      <InvoicesScreen route={route} />
    </NavigationContext.Provider>,
  );
  return nav;
}

describe('invoice list', () => {
  it('marks an open invoice due yesterday Overdue and counts it only in the Overdue total', async () => {
    installMockBridge({
      ...catalog,
      list_invoices: () => [
        summary('i1', { number: 'INV-2026-0001', status: 'open', dueDate: day(-1), totalCents: 10_000, clientName: 'Late Ltd' }),
        summary('i2', { number: 'INV-2026-0002', status: 'open', dueDate: day(0), totalCents: 2_500 }),
        summary('i3', { number: 'INV-2026-0003', status: 'paid', dueDate: day(-9), totalCents: 700 }),
        summary('i4', { totalCents: 99 }),
      ],
    });
    showScreen({ name: 'invoices' });
    const late = (await screen.findByText('Late Ltd')).closest('tr')!;
    expect(within(late).getByText('Overdue')).toBeTruthy();
    const total = (label: string) => screen.getAllByText(label).find((e) => e.closest('.shape-cell'))!.parentElement!;
    expect(total('Overdue')).toHaveTextContent('$100.00');
    expect(total('Open')).toHaveTextContent('$25.00');
    expect(total('Paid')).toHaveTextContent('$7.00');

    fireEvent.change(screen.getByLabelText('Search invoices'), { target: { value: 'DRAFT' } });
    expect(screen.getAllByTestId('invoice-row')).toHaveLength(1);
    expect(screen.getByRole('button', { name: 'Delete draft invoice for Acme' })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Search invoices'), { target: { value: 'nobody' } });
    expect(screen.getByText('No invoices match')).toBeTruthy();
  });

  it.each([
    ['due yesterday warns', -1, '$40.00', true],
    ['due today is not overdue at $0.00', 0, '$0.00', false],
  ])('the Overdue total: %s', async (_name, dueIn, shown, warns) => {
    installMockBridge({
      ...catalog,
      list_invoices: () => [summary('i1', { number: 'INV-2026-0001', status: 'open', dueDate: day(dueIn), totalCents: 4_000 })],
    });
    showScreen({ name: 'invoices' });
    await screen.findByText('INV-2026-0001');
    const total = screen.getAllByText('Overdue').find((e) => e.closest('.shape-cell'))!.parentElement!;
    expect(total).toHaveTextContent(shown);
    expect(total.querySelector('.text-danger') !== null).toBe(warns);
  });
});

describe('invoice editor', () => {
  it('holds back an unfinished line, then quotes and renders once 400 ms after the last key', async () => {
    const bridge = installMockBridge({
      ...catalog,
      list_invoices: () => [],
      get_invoice_profile: () => profile,
      list_billable_entries: () => [],
      quote_invoice: (a) => {
        const draft = a.draft as { lines: unknown[] };
        return { ...summary('', {}), totalCents: 1500, lines: draft.lines.map((_, i) => ({ id: String(i), amountCents: 1500 })) };
      },
      render_invoice_preview: () => new Uint8Array([37, 80, 68, 70]),
    });
    showScreen({ name: 'invoices', compose: JSON.stringify({ clientId: 'c1' }) });
    fireEvent.click(await screen.findByRole('button', { name: '+ Manual item' }));
    const line = screen.getByRole('group', { name: 'Item line' });
    fireEvent.change(within(line).getByLabelText('Description'), { target: { value: 'Setup' } });
    fireEvent.change(within(line).getByLabelText('Quantity'), { target: { value: '1,5' } });
    fireEvent.change(within(line).getByLabelText('Rate'), { target: { value: '10' } });
    expect(within(line).getByText('Enter a quantity above 0')).toBeTruthy();
    expect(screen.getByText('Finish the highlighted line items to preview.')).toBeTruthy();
    const save = screen.getByRole('button', { name: 'Save draft' });
    expect(save).toBeDisabled();
    expect(save).toHaveAttribute('title', 'Finish the draft before saving');

    for (const typed of ['1', '1.', '1.5']) fireEvent.change(within(line).getByLabelText('Quantity'), { target: { value: typed } });
    expect(bridge.calls('quote_invoice')).toHaveLength(0);
    await waitFor(() => expect(bridge.calls('render_invoice_preview')).toHaveLength(1));
    expect(bridge.calls('quote_invoice')).toHaveLength(1);
    expect(bridge.calls('quote_invoice')[0]).toMatchObject({ draft: { lines: [{ quantityHundredths: 150, rateCents: 1000 }] } });
    expect(await screen.findByTestId('amount-due')).toHaveTextContent('$15.00');
    expect(save).toBeEnabled();
  });
});

describe('invoice editor lines', () => {
  const quoted = (a: Record<string, unknown>) => {
    const draft = a.draft as { lines: { quantityHundredths?: number; rateCents: number }[] };
    if (draft.lines.some((l) => l.rateCents === 4_200))
      throw 'A time entry is no longer available to invoice (it may be on another invoice or changed)';
    const amounts = draft.lines.map((l) => ((l.quantityHundredths ?? 100) * l.rateCents) / 100);
    return {
      ...summary('', {}),
      totalCents: amounts.reduce((x, y) => x + y, 0),
      lines: amounts.map((amountCents, i) => ({ id: String(i), amountCents })),
    };
  };

  it('drops the last total when a line is refused, and says why at the lines', async () => {
    installMockBridge({
      ...catalog,
      list_invoices: () => [],
      get_invoice_profile: () => profile,
      list_billable_entries: () => [],
      quote_invoice: quoted,
      render_invoice_preview: () => new Uint8Array([37, 80, 68, 70]),
    });
    showScreen({ name: 'invoices', compose: JSON.stringify({ clientId: 'c1' }) });
    fireEvent.click(await screen.findByRole('button', { name: '+ Manual item' }));
    const line = screen.getByRole('group', { name: 'Item line' });
    fireEvent.change(within(line).getByLabelText('Description'), { target: { value: 'Setup' } });
    fireEvent.change(within(line).getByLabelText('Rate'), { target: { value: '100' } });
    expect(await screen.findByTestId('amount-due')).toHaveTextContent('$100.00');

    fireEvent.change(within(line).getByLabelText('Quantity'), { target: { value: '10000000' } });
    expect(within(line).getByText('A line amount can be at most $999,999,999.99')).toBeTruthy();
    expect(screen.queryByTestId('amount-due')).toBeNull();
    expect(within(line).getByTestId('line-amount')).toHaveTextContent('-');

    fireEvent.change(within(line).getByLabelText('Quantity'), { target: { value: '1' } });
    expect(await screen.findByTestId('amount-due')).toHaveTextContent('$100.00');
    fireEvent.change(within(line).getByLabelText('Rate'), { target: { value: '42' } });
    expect(await screen.findByRole('alert')).toHaveTextContent('A time entry is no longer available to invoice');
    expect(screen.queryByTestId('amount-due')).toBeNull();
  });

  it('opens tracked time from a project on that project, with its time already on the draft listed', async () => {
    const billable = (entryId: string, projectId: string, projectName: string) => ({
      entryId,
      projectId,
      projectName,
      description: `Work ${entryId}`,
      startedAt: Date.now() - 7_200_000,
      endedAt: Date.now() - 3_600_000,
      quantityHundredths: 100,
      rateCents: 10_000,
      amountCents: 10_000,
      onThisInvoice: false,
    });
    installMockBridge({
      ...catalog,
      list_projects: () => [
        { id: 'p1', name: 'Website', clientId: 'c1' },
        { id: 'p2', name: 'Branding', clientId: 'c1' },
      ],
      list_invoices: () => [],
      get_invoice_profile: () => profile,
      list_billable_entries: () => [billable('e1', 'p1', 'Website'), billable('e2', 'p1', 'Website'), billable('e3', 'p2', 'Branding')],
      quote_invoice: quoted,
      render_invoice_preview: () => new Uint8Array([37, 80, 68, 70]),
    });
    showScreen({ name: 'invoices', compose: JSON.stringify({ clientId: 'c1', projectId: 'p1' }) });
    expect(await screen.findAllByRole('group', { name: 'Tracked time line' })).toHaveLength(2);
    fireEvent.click(screen.getByRole('button', { name: '+ Tracked time' }));
    const dialog = await screen.findByRole('dialog', { name: 'Add tracked time' });
    // The project's own time is all on the draft already: its name, and nothing waiting.
    expect(await within(dialog).findByText(/No approved billable time is waiting/)).toBeInTheDocument();
    expect(within(dialog).getByRole('combobox', { name: 'All projects' })).toHaveTextContent('Website');
    expect(within(dialog).queryAllByTestId('tracked-entry')).toHaveLength(0);

    fireEvent.click(within(dialog).getByRole('combobox', { name: 'All projects' }));
    fireEvent.click(within(dialog).getByRole('option', { name: 'All projects' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add 1 entry' }));
    expect(await screen.findAllByRole('group', { name: 'Tracked time line' })).toHaveLength(3);
  });

  it('says why "+ Tracked time" is off without a client', async () => {
    installMockBridge({ ...catalog, list_invoices: () => [], get_invoice_profile: () => profile, list_billable_entries: () => [] });
    showScreen({ name: 'invoices', compose: JSON.stringify({}) });
    expect(await screen.findByRole('button', { name: '+ Tracked time' })).toBeDisabled();
    fireEvent.mouseEnter(screen.getByTestId('tracked-time-needs-client'));
    expect(await screen.findByRole('tooltip')).toHaveTextContent('Select a client first');
  });
});

describe('leaving the editor', () => {
  const editorBridge = (saved: { id: string } | null = null) =>
    installMockBridge({
      ...catalog,
      list_invoices: () => (saved ? [summary(saved.id, { status: 'draft' })] : []),
      get_invoice_profile: () => profile,
      list_billable_entries: () => [],
      quote_invoice: () => ({ ...summary('', {}), totalCents: 1000, lines: [{ id: '0', amountCents: 1000 }] }),
      render_invoice_preview: () => new Uint8Array([37, 80, 68, 70]),
      save_invoice_draft: (a) => {
        saved = { id: 'd1' };
        return { ...summary('d1', { status: 'draft' }), ...(a.draft as object), id: 'd1', lines: [] };
      },
    });

  it('asks before any navigation throws unsaved edits away, and carries it out on Discard', async () => {
    editorBridge();
    let guard: LeaveGuard | null = null;
    const route: Route = { name: 'invoices', compose: JSON.stringify({ clientId: 'c1' }) };
    const nav: Navigation = {
      route,
      navigate: vi.fn(),
      replace: vi.fn(),
      revealTimerId: null,
      setLeaveGuard: (g) => {
        guard = g;
      },
    };
    render(
      <NavigationContext.Provider value={nav}>
        <InvoicesScreen route={route} />
      </NavigationContext.Provider>,
    );
    await screen.findByRole('button', { name: '+ Manual item' });
    const proceed = vi.fn();
    expect(guard!(proceed)).toBe(false);
    fireEvent.change(screen.getByLabelText('Subject'), { target: { value: 'March work' } });
    expect(guard!(proceed)).toBe(true);
    const ask = await screen.findByRole('alertdialog');
    expect(ask).toHaveTextContent('Discard changes?');
    fireEvent.click(within(ask).getByRole('button', { name: 'Cancel' }));
    expect(proceed).not.toHaveBeenCalled();
    expect(guard!(proceed)).toBe(true);
    fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Discard' }));
    expect(proceed).toHaveBeenCalledTimes(1);
  });

  it('keeps the editor on the first save of a new draft, so "Draft saved." stays', async () => {
    editorBridge();
    const compose: Route = { name: 'invoices', compose: JSON.stringify({ clientId: 'c1' }) };
    const nav: Navigation = { route: compose, navigate: vi.fn(), replace: vi.fn(), revealTimerId: null };
    const view = (route: Route) => (
      <NavigationContext.Provider value={{ ...nav, route }}>
        <InvoicesScreen route={route} />
      </NavigationContext.Provider>
    );
    const { rerender } = render(view(compose));
    fireEvent.click(await screen.findByRole('button', { name: '+ Manual item' }));
    const line = screen.getByRole('group', { name: 'Item line' });
    fireEvent.change(within(line).getByLabelText('Description'), { target: { value: 'Setup' } });
    fireEvent.change(within(line).getByLabelText('Quantity'), { target: { value: '1' } });
    fireEvent.change(within(line).getByLabelText('Rate'), { target: { value: '10' } });
    const subject = screen.getByLabelText('Subject');
    fireEvent.change(subject, { target: { value: 'March work' } });
    const save = screen.getByRole('button', { name: 'Save draft' });
    await waitFor(() => expect(save).toBeEnabled());
    fireEvent.click(save);
    await screen.findByText('Draft saved.');
    await waitFor(() => expect(nav.replace).toHaveBeenCalledWith({ name: 'invoices', invoiceId: 'd1' }));
    rerender(view({ name: 'invoices', invoiceId: 'd1' }));
    expect(await screen.findByText('Draft saved.')).toBeInTheDocument();
    expect(screen.getByLabelText('Subject')).toBe(subject);
  });
});

describe('invoice settings', () => {
  it.each([
    ['42', 'INV-2026-0042', true],
    ['0', 'Enter a number from 1 to 99999', false],
    ['100000', 'Enter a number from 1 to 99999', false],
  ])('next number %s hints %s; Save enabled: %s', async (typed, hint, enabled) => {
    installMockBridge({ get_invoice_profile: () => profile });
    render(<InvoiceSettingsDialog onSaved={() => undefined} onClose={() => undefined} />);
    const field = await screen.findByLabelText('Next invoice number (2026)');
    fireEvent.change(field, { target: { value: typed } });
    expect(screen.getByText(hint)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Save' }).hasAttribute('disabled')).toBe(!enabled);
  });
});

describe('PDF viewer', () => {
  it('counts the pages and zooms in steps up to 200%', async () => {
    render(<PdfViewer bytes={new Uint8Array([1])} label="Invoice INV-1" />);
    expect(await screen.findByText('2 pages')).toBeTruthy();
    expect(screen.getByRole('img', { name: 'Page 2 of 2' })).toBeTruthy();
    const zoomIn = screen.getByRole('button', { name: 'Zoom in' });
    for (const shown of ['125%', '150%', '200%']) {
      await act(async () => fireEvent.click(zoomIn));
      expect(screen.getByText(shown)).toBeTruthy();
    }
    expect(zoomIn).toBeDisabled();
  });

  it('draws the other pages once the first is drawn, which has the renderer to itself', async () => {
    let finishFirst = () => {};
    const asked: number[] = [];
    vi.mocked(openPdf).mockResolvedValueOnce({
      numPages: 2,
      destroy: async () => undefined,
      getPage: async (n: number) => {
        asked.push(n);
        return {
          getViewport: ({ scale }: { scale: number }) => ({ width: 612 * scale, height: 792 * scale }),
          render: () => ({
            promise: n === 1 ? new Promise<void>((done) => (finishFirst = done)) : Promise.resolve(),
            cancel: () => undefined,
          }),
        };
      },
    } as unknown as PdfDocument);
    render(<PdfViewer bytes={new Uint8Array([1])} label="Invoice INV-1" />);
    await screen.findByText('2 pages');
    await waitFor(() => expect(asked).toEqual([1]));
    await act(async () => {});
    expect(asked).toEqual([1]);
    await act(async () => finishFirst());
    await waitFor(() => expect(asked).toEqual([1, 2]));
  });
});

describe('invoice page', () => {
  it('says when an issued invoice has lost its PDF and draws it again on request', async () => {
    let stored: Uint8Array | null = null;
    const issued = {
      ...summary('i1', { number: 'INV-2026-0001', status: 'open', issueDate: day(-3), dueDate: day(27), totalCents: 1500 }),
      subject: null,
      termsDays: 30,
      paidAt: null,
      lines: [],
    };
    const bridge = installMockBridge({
      get_invoice: () => issued,
      get_invoice_pdf: () => {
        if (!stored) throw 'The PDF of this invoice is missing. It can be drawn again from the stored invoice.';
        return stored;
      },
      redraw_invoice_pdf: () => {
        stored = new Uint8Array([1]);
        return issued;
      },
    });
    render(<InvoicePage id="i1" onBack={() => undefined} onChanged={() => undefined} />);
    expect(await screen.findByRole('alert')).toHaveTextContent('The PDF of this invoice is missing');
    fireEvent.click(screen.getByRole('button', { name: 'Draw the PDF again' }));
    await waitFor(() => expect(screen.queryByText(/PDF of this invoice is missing/)).not.toBeInTheDocument());
    expect(bridge.calls('redraw_invoice_pdf')).toEqual([{ id: 'i1' }]);
  });
});
