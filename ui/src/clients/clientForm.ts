// The client form's fields, when it may be submitted, and what it sends.
import type { Client } from '../foundation/types';

export interface ClientFields {
  name: string;
  email: string;
  address: string;
  defaultRate: string;
  currency: string;
  notes: string;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function fieldsOf(client: Client | null): ClientFields {
  return {
    name: client?.name ?? '',
    email: text(client?.email),
    address: text(client?.address),
    defaultRate: typeof client?.defaultRate === 'number' ? String(client.defaultRate) : '',
    currency: text(client?.currency),
    notes: text(client?.notes),
  };
}

const rateOf = (text: string): number | null | undefined => {
  if (text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) && n >= 0 ? n : undefined;
};

export function canSubmitClient(f: ClientFields): boolean {
  const currency = f.currency.trim();
  return f.name.trim() !== '' && rateOf(f.defaultRate) !== undefined && (currency === '' || /^[A-Za-z]{3}$/.test(currency));
}

/** The record `create_client` takes: empty texts and an empty rate left out. */
export function newClientPayload(f: ClientFields): Record<string, unknown> {
  const patch = clientPatch(f);
  return Object.fromEntries(Object.entries(patch).filter(([, v]) => v !== null));
}

/** The patch `update_client` takes: an emptied field is null, so that it is cleared. */
export function clientPatch(f: ClientFields): Record<string, unknown> {
  const orNull = (v: string) => (v.trim() === '' ? null : v.trim());
  return {
    name: f.name.trim(),
    email: orNull(f.email),
    address: orNull(f.address),
    defaultRate: rateOf(f.defaultRate) ?? null,
    currency: orNull(f.currency)?.toUpperCase() ?? null,
    notes: orNull(f.notes),
  };
}
