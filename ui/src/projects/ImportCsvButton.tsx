import { useRef, type ChangeEvent } from 'react';
import { errorText } from '../foundation/bridge';
import { import_projects_csv } from '../foundation/commands';
import { Tooltip } from '../shared/controls/Tooltip';
import { importNotice } from './model';
import { Button } from '../shared/controls/Button';

/** "Import CSV": sends the chosen file's text, reloads after it, and reports the result as a notice. */
export function ImportCsvButton({ onImported, onNotice }: { onImported: () => Promise<void>; onNotice: (text: string) => void }) {
  const input = useRef<HTMLInputElement>(null);
  const chosen = async (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    // Reset so that choosing the same file again is a change too.
    e.target.value = '';
    if (!file) return;
    try {
      const result = await import_projects_csv(await file.text());
      await onImported();
      onNotice(importNotice(result));
    } catch (error) {
      onNotice(`Import failed: ${errorText(error)}`);
    }
  };
  return (
    <>
      <input ref={input} type="file" accept=".csv,text/csv" hidden aria-label="CSV file" onChange={(e) => void chosen(e)} />
      <Tooltip text="Columns: name, client, budget, due date">
        <Button variant="plain" onClick={() => input.current?.click()}>
          Import CSV
        </Button>
      </Tooltip>
    </>
  );
}
