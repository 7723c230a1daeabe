import { useState } from 'react';
import { errorText } from '../foundation/bridge';
import { create_time_entry } from '../foundation/commands';
import type { Category, Project, TimeEntry } from '../foundation/types';
import { FormField } from '../shared/controls/basic';
import { FormDialog } from '../shared/controls/dialogs';
import { Picker } from '../shared/controls/Picker';
import { dayKey, parseDayKey } from '../shared/dates';
import { hhmmText } from '../shared/format';
import { parseTime } from '../shared/tracking';
import { colourOf } from '../timesheets/labels';
import { inputClass } from '../shared/controls/inputs';

const field = inputClass('field', false, 'w-full');

/** The instant of a day key at "HH:MM" in local time, or null. */
export function atTime(day: string, time: string): number | null {
  const minutes = parseTime(time);
  if (minutes === null) return null;
  const d = parseDayKey(day);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate(), Math.floor(minutes / 60), minutes % 60).getTime();
}

export function AddTimeDialog({
  date,
  initialStart,
  categories,
  projects,
  close,
  created,
}: {
  date: Date;
  initialStart?: number;
  categories: Category[];
  projects: Project[];
  close: () => void;
  created: (entry: TimeEntry) => void;
}) {
  const first = initialStart !== undefined ? new Date(initialStart) : null;
  const [day, setDay] = useState(dayKey(first ?? date));
  const [start, setStart] = useState(first ? hhmmText(first) : '09:00');
  const [end, setEnd] = useState(first ? hhmmText(first.getTime() + 3_600_000) : '10:00');
  const [description, setDescription] = useState('');
  const [categoryId, setCategoryId] = useState('');
  const [projectId, setProjectId] = useState('');
  const [billable, setBillable] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const startedAt = atTime(day, start);
  const endedAt = atTime(day, end);
  const ordered = startedAt !== null && endedAt !== null && endedAt > startedAt;
  const active = projects.filter((p) => p.status === 'active');
  const canSubmit = !busy && ordered && description.trim() !== '' && categoryId !== '';

  const submit = async () => {
    if (!canSubmit) return;
    setBusy(true);
    try {
      const entry = await create_time_entry({
        startedAt,
        endedAt,
        description: description.trim(),
        categoryId,
        ...(projectId ? { projectId } : {}),
        billable,
      });
      created(entry);
      close();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return (
    <FormDialog
      title="Add time"
      width="sm"
      submitLabel={busy ? 'Adding…' : 'Add entry'}
      canSubmit={canSubmit}
      error={error ?? (ordered ? null : 'The end time must be after the start.')}
      onSubmit={() => void submit()}
      onClose={close}
    >
      <div className="flex flex-col gap-3">
        <FormField label="Date" controlId="add-date">
          <input id="add-date" type="date" className={field} value={day} onChange={(e) => setDay(e.target.value)} />
        </FormField>
        <div className="grid grid-cols-2 gap-3">
          <FormField label="Start" controlId="add-start">
            <input id="add-start" type="time" className={field} value={start} onChange={(e) => setStart(e.target.value)} />
          </FormField>
          <FormField label="End" controlId="add-end">
            <input id="add-end" type="time" className={field} value={end} onChange={(e) => setEnd(e.target.value)} />
          </FormField>
        </div>
        <FormField label="Description" controlId="add-description">
          <input
            id="add-description"
            className={field}
            placeholder="What did you work on?"
            value={description}
            onChange={(e) => setDescription(e.target.value)}
          />
        </FormField>
        <FormField label="Category" controlId="add-category">
          <Picker
            id="add-category"
            ariaLabel="Category"
            value={categoryId}
            options={[
              { label: 'Choose…', value: '', disabled: true },
              ...categories.filter((c) => !c.archived).map((c) => ({ label: c.name, value: c.id, colour: colourOf(c) })),
            ]}
            onChange={setCategoryId}
          />
        </FormField>
        <FormField label="Project" controlId="add-project">
          {active.length === 0 ? (
            <span className="text-sm text-fg-faint">No projects yet</span>
          ) : (
            <Picker
              id="add-project"
              ariaLabel="Project"
              value={projectId}
              options={[{ label: 'No project', value: '' }, ...active.map((p) => ({ label: p.name, value: p.id, colour: colourOf(p) }))]}
              onChange={(id) => {
                setProjectId(id);
                const p = active.find((x) => x.id === id);
                if (p) setBillable(!!p.billableDefault);
              }}
            />
          )}
        </FormField>
        <label className="flex items-center gap-2 text-sm text-fg">
          <input type="checkbox" checked={billable} onChange={(e) => setBillable(e.target.checked)} />
          Billable
        </label>
      </div>
    </FormDialog>
  );
}
