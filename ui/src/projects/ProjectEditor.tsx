import { useId, useState, type ReactNode } from 'react';
import { clientChoices } from '../clients/model';
import { errorText } from '../foundation/bridge';
import { create_client, create_project, update_project } from '../foundation/commands';
import type { Client, Project } from '../foundation/types';
import { NAME_PALETTE } from '../shared/colours';
import { Segmented } from '../shared/controls/basic';
import { FormDialog } from '../shared/controls/dialogs';
import { Picker, type PickerOption } from '../shared/controls/Picker';
import { HintPreviewRows } from './HintPreviewRows';
import { canSubmit, initialFields, newProjectPayload, projectValues, type EditorFields, type EditorPreset } from './model';
import { useHintPreview } from './useHintPreview';
import { Button } from '../shared/controls/Button';
import { inputClass } from '../shared/controls/inputs';

const NEW_CLIENT = '\u0000new';
const input = inputClass('field', false, 'w-full');

function Field({ label, id, hint, children }: { label: string; id?: string; hint?: string; children: ReactNode }) {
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

/** The form that creates a project or changes one; the AI hints are previewed while typing. */
export function ProjectEditor({
  project,
  preset,
  projects,
  clients,
  onClose,
  onSaved,
}: {
  project: Project | null;
  preset: EditorPreset;
  projects: Project[];
  clients: Client[];
  onClose: () => void;
  onSaved: () => Promise<void>;
}) {
  const [f, setF] = useState<EditorFields>(() => initialFields(project, preset, projects));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const preview = useHintPreview(f.aiHints);
  const ids = useId();
  const set = <K extends keyof EditorFields>(key: K, value: EditorFields[K]) => setF((old) => ({ ...old, [key]: value }));

  const clientOptions: PickerOption[] = [
    { label: 'No client', value: '' },
    ...clientChoices(clients, project?.clientId).map((c) => ({ label: c.name, value: c.id })),
    { label: '+ New client…', value: NEW_CLIENT },
  ];
  const selectedClient = clients.find((c) => c.id === f.clientId);

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      let clientId: string | null = f.clientId || null;
      if (f.newClient !== null) clientId = (await create_client({ name: f.newClient.trim() })).id;
      const values = projectValues(f, clientId);
      if (project) await update_project(project.id, values);
      else await create_project(newProjectPayload(values));
      await onSaved();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };

  const submitLabel = saving ? 'Saving…' : project ? 'Save' : 'Create project';
  return (
    <FormDialog
      title={project ? `Edit ${project.name}` : 'New project'}
      submitLabel={submitLabel}
      canSubmit={canSubmit(f, saving)}
      onSubmit={() => void save()}
      onClose={onClose}
      error={error}
      width="lg"
    >
      <div className="flex flex-col gap-4">
        <Field label="Name" id={`${ids}name`}>
          <input
            id={`${ids}name`}
            className={input}
            value={f.name}
            placeholder="e.g. Hourlark"
            onChange={(e) => set('name', e.target.value)}
          />
        </Field>
        <Field label="Colour">
          <div className="flex flex-wrap gap-2">
            {NAME_PALETTE.map((c) => {
              const chosen = c.toLowerCase() === f.color.toLowerCase();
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
        <Field label="Client" id={f.newClient === null ? undefined : `${ids}client`}>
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
                id={`${ids}client`}
                className={input}
                placeholder="New client name"
                aria-label="New client name"
                value={f.newClient}
                onChange={(e) => set('newClient', e.target.value)}
              />
              <Button variant="plain" size="xs" onClick={() => set('newClient', null)}>
                Cancel
              </Button>
            </div>
          )}
        </Field>
        <Field label="Description" id={`${ids}description`}>
          <input id={`${ids}description`} className={input} value={f.description} onChange={(e) => set('description', e.target.value)} />
        </Field>
        <Field
          label="AI hints"
          id={`${ids}hints`}
          hint="Keywords, folders, repos, and domains, separated by commas. Each becomes a rule that assigns matching time to this project."
        >
          <textarea
            id={`${ids}hints`}
            rows={2}
            className={input}
            value={f.aiHints}
            placeholder="~/Code/hourlark, github.com/acme/hourlark, hourlark.app"
            onChange={(e) => set('aiHints', e.target.value)}
          />
        </Field>
        <HintPreviewRows preview={preview} />
        <div className="grid grid-cols-2 gap-4">
          <Field label="Hourly rate" id={`${ids}rate`} hint="Falls back to the client's rate">
            <input
              id={`${ids}rate`}
              type="number"
              min={0}
              step="any"
              className={input}
              value={f.hourlyRate}
              placeholder={selectedClient?.defaultRate != null ? String(selectedClient.defaultRate) : 'None'}
              onChange={(e) => set('hourlyRate', e.target.value)}
            />
          </Field>
          <Field label="Billing">
            <label className="flex items-center gap-2 py-1.5 text-sm text-fg">
              <input type="checkbox" checked={f.billableDefault} onChange={(e) => set('billableDefault', e.target.checked)} />
              New time is billable
            </label>
          </Field>
        </div>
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
          <Field label={f.budgetKind === 'amount' ? 'Amount' : 'Hours'} id={`${ids}budget`}>
            <input
              id={`${ids}budget`}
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
        <Field label="Due date" id={`${ids}due`}>
          <div className="flex items-center gap-3">
            <input
              id={`${ids}due`}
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
      </div>
    </FormDialog>
  );
}
