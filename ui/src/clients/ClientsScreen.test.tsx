import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { NavigationContext, type Navigation } from '../main/navigation';
import type { Route } from '../main/routes';
import { installMockBridge } from '../test/mockBridge';
import { ClientsScreen } from './ClientsScreen';

const client = (id: string, name: string, fields: Record<string, unknown> = {}) => ({
  id,
  name,
  email: null,
  address: null,
  defaultRate: null,
  currency: null,
  notes: null,
  archivedAt: null,
  ...fields,
});

function setUp(route: Route) {
  const bridge = installMockBridge({
    list_categories: () => [],
    list_clients: () => [client('c1', 'Acme', { email: 'ap@acme.test' }), client('c2', 'Beta')],
    list_projects: () => [
      { id: 'p1', name: 'Website', clientId: 'c1', status: 'active', color: '#75a4e5', hourlyRate: null },
      { id: 'p2', name: 'Billing', clientId: 'c2', status: 'active', color: '#75a4e5', hourlyRate: null },
    ],
    project_stats: () => [
      { projectId: 'p1', totalMs: 7_200_000, rangeMs: 3_600_000, unbilledMs: 3_600_000, unbilledEntries: 1, lastActivity: 5 },
    ],
    list_invoices: () => [
      {
        id: 'i1',
        number: 'INV-2026-0001',
        clientId: 'c1',
        clientName: 'Acme',
        status: 'paid',
        currency: 'USD',
        issueDate: null,
        dueDate: null,
        totalCents: 12_345,
        createdAt: 1,
        issuedAt: 1,
        paidAt: 2,
      },
    ],
    update_client: (a) => client(a.id as string, 'Acme'),
  });
  const nav: Navigation = { route, navigate: vi.fn(), replace: vi.fn(), revealTimerId: null };
  render(
    <NavigationContext.Provider value={nav}>
      <ClientsScreen route={route} />
    </NavigationContext.Provider>,
  );
  return { bridge, nav };
}

describe('clients screen', () => {
  it('lists the client of a project found by name', async () => {
    setUp({ name: 'clients' });
    expect(await screen.findAllByTestId('client-row')).toHaveLength(2);
    fireEvent.change(screen.getByLabelText('Search clients'), { target: { value: 'websi' } });
    expect(screen.getAllByTestId('client-row').map((r) => r.textContent)).toEqual([expect.stringContaining('Acme')]);
  });

  it('offers Archive but not Delete for a client with invoices, and shows unpriced ready time', async () => {
    const { bridge, nav } = setUp({ name: 'clients', clientId: 'c1' });
    expect(await screen.findByText(/1 entry · some unpriced/)).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent(/^Clients\s*\/ Acme$/);
    expect(screen.getByRole('button', { name: 'Delete' })).toBeDisabled();
    fireEvent.click(screen.getByRole('button', { name: 'Archive' }));
    await vi.waitFor(() => expect(bridge.calls('update_client')).toEqual([{ id: 'c1', patch: { archived: true } }]));
    fireEvent.click(screen.getByRole('button', { name: 'Create invoice' }));
    expect(nav.navigate).toHaveBeenCalledWith({ name: 'invoices', compose: JSON.stringify({ clientId: 'c1' }) });
  });
});
