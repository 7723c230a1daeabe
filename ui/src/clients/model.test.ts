import { describe, expect, it } from 'vitest';
import type { Client, Project } from '../foundation/types';
import type { InvoiceSummary } from '../invoices/types';
import { canSubmitClient, clientPatch, fieldsOf, newClientPayload } from './clientForm';
import { clientChoices, clientLabel, listRows, rangeSpan, rollUp, type ProjectStats } from './model';
import { makeClient, makeProject } from '../test/fixtures';

const client = (id: string, fields: Partial<Client> = {}): Client => makeClient({ id, name: id, ...fields });
const project = (id: string, clientId: string, fields: Partial<Project> = {}): Project =>
  makeProject({ id, name: id, clientId, ...fields });
const stats = (projectId: string, unbilledMs: number, lastActivity: number | null = null): ProjectStats => ({
  projectId,
  entries: 4,
  totalMs: unbilledMs * 2,
  rangeMs: unbilledMs,
  monthMs: unbilledMs,
  billableMs: unbilledMs * 2,
  billableMonthMs: unbilledMs,
  unbilledMs,
  unbilledEntries: unbilledMs > 0 ? 2 : 0,
  lastActivity,
});
const invoice = (status: InvoiceSummary['status'], totalCents: number): InvoiceSummary => ({
  id: status,
  number: null,
  clientId: 'acme',
  clientName: 'Acme',
  status,
  currency: 'USD',
  issueDate: null,
  dueDate: null,
  totalCents,
  createdAt: 0,
  issuedAt: null,
  paidAt: null,
});

describe('client roll-up', () => {
  const projects = [project('web', 'acme', { hourlyRate: 120 }), project('ops', 'acme'), project('other', 'beta')];

  it.each([
    ['the client rate fills in for a project without one', 100, 2 * 120 + 1 * 100, false],
    ['time without any rate is unpriced', null, 2 * 120, true],
  ])('%s', (_, defaultRate, amount, unpriced) => {
    const map = new Map(
      [stats('web', 7_200_000, 50), stats('ops', 3_600_000, 90), stats('other', 3_600_000, 999)].map((s) => [s.projectId, s]),
    );
    const r = rollUp(client('acme', { defaultRate }), projects, map, []);
    expect(r).toMatchObject({
      unbilledMs: 10_800_000,
      unbilledEntries: 4,
      unbilledAmount: amount,
      unpriced,
      lastActivity: 90,
      activeProjects: 2,
    });
  });

  it('counts paid invoices as invoiced but not outstanding, drafts and voids only in the count', () => {
    const r = rollUp(client('acme'), projects, new Map(), [
      invoice('open', 500),
      invoice('paid', 300),
      invoice('draft', 70),
      invoice('void', 9),
    ]);
    expect(r).toMatchObject({ invoices: 4, invoicedCents: 800, outstandingCents: 500 });
  });

  it('finds a client by a project name and orders by latest activity, then name', () => {
    const rows = ['b', 'a', 'c'].map((id, i) => ({
      client: client(id),
      rollup: rollUp(client(id), [project(`${id}-site`, id)], new Map([[`${id}-site`, stats(`${id}-site`, 1, i === 2 ? 5 : null)]]), []),
    }));
    expect(listRows(rows, '').map((r) => r.client.id)).toEqual(['c', 'a', 'b']);
    expect(listRows(rows, 'A-SITE').map((r) => r.client.id)).toEqual(['a']);
  });
});

describe('ranges and client choices', () => {
  it('starts "Last 30 days" on a Wednesday 29 days back and ends at Thursday 00:00', () => {
    const wednesday = new Date(2026, 11, 16, 15, 30);
    expect(rangeSpan('30d', wednesday)).toEqual([new Date(2026, 10, 17).getTime(), new Date(2026, 11, 17).getTime()]);
    expect(rangeSpan('week', wednesday)[0]).toBe(new Date(2026, 11, 14).getTime());
    expect(rangeSpan('all', wednesday)[0]).toBe(0);
  });

  it('offers archived clients only when chosen, and labels them', () => {
    const clients = [client('a'), client('b', { archivedAt: 5 })];
    expect(clientChoices(clients, 'a').map((c) => c.id)).toEqual(['a']);
    expect(clientChoices(clients, 'b').map((c) => c.id)).toEqual(['a', 'b']);
    expect(clientLabel(clients[1])).toBe('b (archived)');
  });
});

describe('client form', () => {
  it.each([
    ['usd', true, 'USD'],
    ['US', false, null],
    ['', true, null],
    ['E1R', false, null],
  ])('currency %j allows submitting: %s', (currency, ok, sent) => {
    const f = { ...fieldsOf(null), name: ' Acme ', currency };
    expect(canSubmitClient(f)).toBe(ok);
    if (ok) expect(newClientPayload(f).currency ?? null).toBe(sent);
  });

  it.each([
    ['', true],
    ['0', true],
    ['95.5', true],
    ['-1', false],
    ['abc', false],
  ])('rate %j allows submitting: %s', (defaultRate, ok) => expect(canSubmitClient({ ...fieldsOf(null), name: 'A', defaultRate })).toBe(ok));

  it('leaves empty fields out of a new client and clears them in an edit', () => {
    const f = { ...fieldsOf(null), name: ' Acme ', email: ' ap@acme.test ', defaultRate: '95.5', notes: '  ' };
    expect(newClientPayload(f)).toEqual({ name: 'Acme', email: 'ap@acme.test', defaultRate: 95.5 });
    expect(clientPatch(f)).toEqual({ name: 'Acme', email: 'ap@acme.test', address: null, defaultRate: 95.5, currency: null, notes: null });
  });
});
