// The project form's state: its fields, the hint preview, and saving (a new
// client named in the form is created first, then the project).
import { useState } from 'react';
import { errorText } from '../foundation/bridge';
import { create_client, create_project, update_project } from '../foundation/commands';
import type { Project } from '../foundation/types';
import { canSubmit, initialFields, newProjectPayload, projectValues, type EditorFields, type EditorPreset } from './model';
import { useHintPreview } from './useHintPreview';

export type SetField = <K extends keyof EditorFields>(key: K, value: EditorFields[K]) => void;

export function useProjectEditor(project: Project | null, preset: EditorPreset, projects: Project[], onSaved: () => Promise<void>) {
  const [f, setF] = useState<EditorFields>(() => initialFields(project, preset, projects));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const preview = useHintPreview(f.aiHints);
  const set: SetField = (key, value) => setF((old) => ({ ...old, [key]: value }));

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

  return { f, set, saving, error, preview, canSubmit: canSubmit(f, saving), save };
}
