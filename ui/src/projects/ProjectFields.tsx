// The project form's parts: a labelled field, the colour swatches, the client
// choice (or a new client's name), the budget and the due date.
import type { ReactNode } from 'react';
import { clientChoices } from '../clients/model';
import type { Client } from '../foundation/types';
import { NAME_PALETTE } from '../shared/colours';
import { Segmented } from '../shared/controls/basic';
import { Picker, type PickerOption } from '../shared/controls/Picker';
import type { EditorFields } from './model';
import type { SetField } from './useProjectEditor';

const NEW_CLIENT = '\u0000new';
export const input = 'w-full rounded-md border border-line-strong bg-inset px-3 py-1.5 text-sm text-fg-strong disabled:opacity-50';
const small = 'rounded-md border border-line-strong px-2.5 py-1 text-xs text-fg hover:bg-surface';

export function Field({ label, id, hint, children }: { label: string; id?: string; hint?: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      {id ? (
        <label htmlFor={id} className="text-xs text-fg-muted">
          {label}
        </label>
      ) : (
        <span className="text-xs text-fg-muted">{label}</span>
      )}
      {children}
      {hint && <div className="text-xs text-fg-faint">{hint}</div>}
    </div>
  );
}

export function ColourField({ colour, set }: { colour: string; set: SetField }) {
  return (
    <Field label="Colour">
      <div className="flex flex-wrap gap-2">
        {NAME_PALETTE.map((c) => {
          const chosen = c.toLowerCase() === colour.toLowerCase();
          return (
            <button
              key={c}
              type="button"
              aria-label={`Colour ${c}`}
              aria-pressed={chosen}
              onClick={() => set('color', c)}
              className={`rounded-full transition-all ${chosen ? 'size-6 ring-2 ring-fg-strong ring-offset-2 ring-offset-panel' : 'size-5'}`}
              style={{ background: c }}
            />
          );
        })}
      </div>
    </Field>
  );
}

export function ClientField({
  f,
  set,
  clients,
  currentClientId,
  id,
}: {
  f: EditorFields;
  set: SetField;
  clients: Client[];
  currentClientId?: string | null;
  id: string;
}) {
  const clientOptions: PickerOption[] = [
    { label: 'No client', value: '' },
    ...clientChoices(clients, currentClientId).map((c) => ({ label: c.name, value: c.id })),
    { label: '+ New client…', value: NEW_CLIENT },
  ];
  return (
    <Field label="Client" id={f.newClient === null ? undefined : id}>
      {f.newClient === null ? (
        <Picker
          ariaLabel="Client"
          value={f.clientId}
          options={clientOptions}
          onChange={(v) => (v === NEW_CLIENT ? set('newClient', '') : set('clientId', v))}
        />
      ) : (
        <div className="flex gap-2">
          <input
            id={id}
            className={input}
            placeholder="New client name"
            aria-label="New client name"
            value={f.newClient}
            onChange={(e) => set('newClient', e.target.value)}
          />
          <button type="button" className={small} onClick={() => set('newClient', null)}>
            Cancel
          </button>
        </div>
      )}
    </Field>
  );
}

export function BudgetFields({ f, set, id }: { f: EditorFields; set: SetField; id: string }) {
  return (
    <div className="grid grid-cols-[auto_1fr_auto] items-end gap-4">
      <Field label="Budget">
        <Segmented
          name="Budget"
          value={f.budgetKind}
          onChange={(v) => set('budgetKind', v)}
          options={[
            { label: 'None', value: 'none' },
            { label: 'Hours', value: 'hours' },
            { label: 'Amount', value: 'amount' },
          ]}
        />
      </Field>
      <Field label={f.budgetKind === 'amount' ? 'Amount' : 'Hours'} id={id}>
        <input
          id={id}
          type="number"
          min={0}
          step="any"
          className={input}
          disabled={f.budgetKind === 'none'}
          value={f.budgetValue}
          onChange={(e) => set('budgetValue', e.target.value)}
        />
      </Field>
      <Field label="Per">
        <Segmented
          name="Per"
          value={f.budgetPeriod}
          disabled={f.budgetKind === 'none'}
          onChange={(v) => set('budgetPeriod', v)}
          options={[
            { label: 'Total', value: 'total' },
            { label: 'Month', value: 'monthly' },
          ]}
        />
      </Field>
    </div>
  );
}

export function DueDateField({ f, set, id }: { f: EditorFields; set: SetField; id: string }) {
  return (
    <Field label="Due date" id={id}>
      <div className="flex items-center gap-3">
        <input
          id={id}
          type="date"
          className={`${input} w-48`}
          disabled={f.noDueDate}
          data-empty={f.dueDate === '' || undefined}
          value={f.dueDate}
          onChange={(e) => set('dueDate', e.target.value)}
        />
        <label className="flex shrink-0 items-center gap-2 text-sm text-fg">
          <input type="checkbox" checked={f.noDueDate} onChange={(e) => set('noDueDate', e.target.checked)} />
          No due date
        </label>
      </div>
    </Field>
  );
}
