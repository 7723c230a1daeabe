// The invoice editor: the draft's form beside its live preview, and the
// actions save, finalize, export, delete and leave. The draft's state and
// actions live in useDraftEditor, the form in EditorForm.
import { useMemo, useState } from 'react';
import { useMediaQuery } from '../../foundation/hooks';
import type { Client } from '../../foundation/types';
import { Button } from '../../shared/controls/Button';
import { ErrorBanner, Segmented } from '../../shared/controls/basic';
import { ExportNote } from '../ExportNote';
import { InvoiceSettingsDialog } from '../InvoiceSettingsDialog';
import { PdfViewer } from '../PdfViewer';
import { EditorDialogs } from './EditorDialogs';
import { EditorForm } from './EditorForm';
import { TrackedTimeDialog } from './TrackedTimeDialog';
import { useDraftEditor } from './useDraftEditor';
import { useLivePreview } from './useLivePreview';
import { useOpenedDraft, type Compose, type OpenedDraft } from './useOpenedDraft';
import { useReadyEntries } from './useReadyEntries';

export type { Compose } from './useOpenedDraft';

interface EditorProps {
  invoiceId?: string;
  compose?: Compose;
  clients: Client[];
  /** The catalog's projects, for the names of the tracked-time dialog's picker. */
  projects: readonly { id: string; name: string }[];
  onSaved: (id: string) => void;
  onFinalized: (id: string) => void;
  onLeft: () => void;
}

export function InvoiceEditor(props: EditorProps) {
  const { opened, error } = useOpenedDraft(props.invoiceId, props.compose, props.clients);
  if (!opened) {
    return (
      <div className="p-6">{error ? <ErrorBanner text={error} /> : <p className="text-sm text-fg-soft">Opening the invoice...</p>}</div>
    );
  }
  return <OpenEditor {...props} opened={opened} />;
}

function OpenEditor({ opened, compose, clients, projects, onSaved, onFinalized, onLeft }: EditorProps & { opened: OpenedDraft }) {
  const editor = useDraftEditor(opened, clients, { onFinalized, onLeft });
  const { state, draft, busy, dirty, message } = editor;
  const [picking, setPicking] = useState(false);
  const [settings, setSettings] = useState(false);
  const [pane, setPane] = useState<'edit' | 'preview'>('edit');
  const wide = !useMediaQuery('(max-width: 999px)');
  const projectNames = useMemo(() => new Map(projects.map((p) => [p.id, p.name])), [projects]);
  const preview = useLivePreview(draft);
  const ready = useReadyEntries(state);

  const canSave = !!draft && !busy && (!state.id || dirty);
  const placeholder = !state.clientId
    ? 'Select a client and add line items to see the invoice.'
    : state.lines.length === 0
      ? 'Add a line item to see the invoice.'
      : (preview.problem ?? 'Preparing preview...');
  const form = (
    <EditorForm
      editor={editor}
      clients={clients}
      preview={preview}
      ready={ready}
      onPickTracked={() => setPicking(true)}
      onEditSettings={() => setSettings(true)}
    />
  );
  const viewer = <PdfViewer bytes={preview.pdf} stale={preview.stale} label="Invoice preview" placeholder={placeholder} />;

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex items-center gap-3 px-6 pt-5 pb-3">
        <Button variant="ghost" size="bare" className="px-1.5 text-lg" aria-label="Back to invoices" onClick={editor.leave}>
          ←
        </Button>
        <h1 className="text-lg font-semibold text-fg-strong">{state.id ? 'Edit draft invoice' : 'Create draft invoice'}</h1>
        <span className="text-xs text-fg-soft" data-testid="editor-status">
          {dirty ? 'Unsaved changes' : message && !message.path ? message.text : ''}
        </span>
        <div className="ml-auto flex items-center gap-2">
          {!wide && (
            <Segmented
              name="View"
              value={pane}
              options={[
                { label: 'Edit', value: 'edit' },
                { label: 'Preview', value: 'preview' },
              ]}
              onChange={setPane}
            />
          )}
          {state.id && (
            <Button variant="danger" disabled={busy} onClick={() => editor.setAsk('delete')}>
              Delete draft
            </Button>
          )}
          <Button variant="plain" disabled={!draft || busy} onClick={() => void editor.exportDraft()}>
            Export draft PDF
          </Button>
        </div>
      </header>
      <div className="flex flex-col gap-2 px-6">
        {editor.error && <ErrorBanner text={editor.error} />}
        {message?.path && <ExportNote text={message.text} path={message.path} onError={editor.setError} />}
      </div>
      <div className="flex min-h-0 flex-1 gap-4 px-6 py-3">
        {(wide || pane === 'edit') && (
          <div className={`min-h-0 overflow-y-auto pr-1 ${wide ? 'w-2/5 min-w-[380px]' : 'flex-1'}`}>{form}</div>
        )}
        {(wide || pane === 'preview') && (
          <div className="min-h-0 min-w-0 flex-1 overflow-hidden rounded-lg border border-line">{viewer}</div>
        )}
      </div>
      <footer className="flex justify-end gap-2 border-t border-line px-6 py-3">
        <Button variant="plain" onClick={editor.leave}>
          Cancel
        </Button>
        <Button
          variant="plain"
          disabled={!canSave}
          title={draft ? undefined : 'Finish the draft before saving'}
          onClick={() => void editor.run(async () => void (await editor.save().then(onSaved)))}
        >
          {busy ? 'Working...' : 'Save draft'}
        </Button>
        <Button variant="primary" disabled={!draft || busy} onClick={editor.askFinalize}>
          Finalize invoice
        </Button>
      </footer>
      <EditorDialogs editor={editor} quote={preview.quote} />
      {picking && (
        <TrackedTimeDialog
          clientId={state.clientId}
          invoiceId={state.id ?? null}
          onLines={new Set(state.lines.flatMap((l) => (l.entryId ? [l.entryId] : [])))}
          initialProjectId={compose?.projectId ?? ''}
          projectNames={projectNames}
          onAdd={editor.addTracked}
          onClose={() => setPicking(false)}
        />
      )}
      {settings && <InvoiceSettingsDialog onSaved={editor.takeProfile} onClose={() => setSettings(false)} />}
    </div>
  );
}
