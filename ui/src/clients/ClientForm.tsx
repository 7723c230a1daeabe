// The modal form that creates or edits a client.
import { useState } from 'react';
import { errorText } from '../foundation/bridge';
import { create_client, update_client } from '../foundation/commands';
import type { Client } from '../foundation/types';
import { FormDialog } from '../shared/controls/dialogs';
import { TextField } from '../invoices/editor/fields';
import { canSubmitClient, clientPatch, fieldsOf, newClientPayload, type ClientFields } from './clientForm';

export function ClientForm({ client, onDone, onClose }: { client: Client | null; onDone: () => void; onClose: () => void }) {
  const [fields, setFields] = useState<ClientFields>(() => fieldsOf(client));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const set = (patch: Partial<ClientFields>) => setFields({ ...fields, ...patch });

  const submit = async () => {
    setSaving(true);
    try {
      if (client) await update_client(client.id, clientPatch(fields));
      else await create_client(newClientPayload(fields));
      onDone();
      onClose();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <FormDialog
      title={client ? `Edit ${client.name}` : 'New client'}
      submitLabel={saving ? 'Saving…' : client ? 'Save' : 'Create client'}
      canSubmit={!saving && canSubmitClient(fields)}
      error={error}
      onClose={onClose}
      onSubmit={() => void submit()}
    >
      <div className="flex flex-col gap-3">
        <TextField label="Name" required placeholder="e.g. Acme Corp" value={fields.name} onChange={(name) => set({ name })} />
        <TextField
          label="Billing email"
          type="email"
          placeholder="billing@example.com"
          value={fields.email}
          onChange={(email) => set({ email })}
        />
        <TextField
          label="Address"
          rows={3}
          placeholder={'1 Main St.\nSpringfield'}
          value={fields.address}
          onChange={(address) => set({ address })}
        />
        <div className="grid grid-cols-2 gap-3">
          <TextField
            label="Default hourly rate"
            type="number"
            min={0}
            step="any"
            placeholder="None"
            hint="Projects with no rate of their own bill at this"
            value={fields.defaultRate}
            onChange={(defaultRate) => set({ defaultRate })}
          />
          <TextField
            label="Currency"
            maxLength={3}
            placeholder="USD"
            value={fields.currency.toUpperCase()}
            onChange={(currency) => set({ currency })}
          />
        </div>
        <TextField
          label="Notes"
          rows={3}
          placeholder="Payment terms, contacts, anything worth remembering"
          value={fields.notes}
          onChange={(notes) => set({ notes })}
        />
      </div>
    </FormDialog>
  );
}
