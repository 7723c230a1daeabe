// The form that creates a project or changes one; its state lives in
// useProjectEditor, its larger parts in ProjectFields.
import { useId } from 'react';
import type { Client, Project } from '../foundation/types';
import { FormDialog } from '../shared/controls/dialogs';
import { HintPreviewRows } from './HintPreviewRows';
import type { EditorPreset } from './model';
import { BudgetFields, ClientField, ColourField, DueDateField, Field, input } from './ProjectFields';
import { useProjectEditor } from './useProjectEditor';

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
  const { f, set, saving, error, preview, canSubmit, save } = useProjectEditor(project, preset, projects, onSaved);
  const ids = useId();
  const selectedClient = clients.find((c) => c.id === f.clientId);

  const submitLabel = saving ? 'Saving…' : project ? 'Save' : 'Create project';
  return (
    <FormDialog
      title={project ? `Edit ${project.name}` : 'New project'}
      submitLabel={submitLabel}
      canSubmit={canSubmit}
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
        <ColourField colour={f.color} set={set} />
        <ClientField f={f} set={set} clients={clients} currentClientId={project?.clientId} id={`${ids}client`} />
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
        <BudgetFields f={f} set={set} id={`${ids}budget`} />
        <DueDateField f={f} set={set} id={`${ids}due`} />
      </div>
    </FormDialog>
  );
}
