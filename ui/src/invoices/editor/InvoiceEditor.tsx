// The invoice editor: the draft's form beside its live preview, and the
// actions save, finalize, export, delete and leave.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLeaveGuard } from '../../main/navigation';
import { errorText } from '../../foundation/bridge';
import { useMediaQuery } from '../../foundation/hooks';
import type { Client } from '../../foundation/types';
import { clientChoices } from '../../clients/model';
import { Picker } from '../../shared/controls/Picker';
import { ErrorBanner, Segmented } from '../../shared/controls/basic';
import { ConfirmDialog } from '../../shared/controls/dialogs';
import { addDays, dayKey, startOfDay } from '../../shared/dates';
import {
  deleteDraftInvoice,
  exportInvoicePdf,
  finalizeInvoice,
  getInvoice,
  getInvoiceProfile,
  listBillableEntries,
  saveInvoiceDraft,
} from '../api';
import { ExportNote } from '../ExportNote';
import { InvoiceSettingsDialog } from '../InvoiceSettingsDialog';
import { dueDateKey, centsText, screenDateText, TERMS_CHOICES, termsLabel } from '../money';
import { PdfViewer } from '../PdfViewer';
import type { BillableEntry, InvoiceProfile } from '../types';
import {
  billToOf,
  baselineText,
  capTrackedEntries,
  draftForCommands,
  fromBlockOf,
  fromDiffers,
  leftForNextText,
  newState,
  stateOfInvoice,
  timeLine,
  typedLine,
  type CappedEntries,
  type EditorState,
} from './draft';
import { TextField } from './fields';
import { LineItems } from './LineItems';
import { Section } from './Section';
import { TrackedTimeDialog } from './TrackedTimeDialog';
import { UNFINISHED_LINES, useLivePreview } from './useLivePreview';
import { Button } from '../../shared/controls/Button';
import { inputClass } from '../../shared/controls/inputs';

export interface Compose {
  clientId?: string;
  projectId?: string;
}

type Ask = 'finalize' | 'delete' | 'leave' | null;
type Message = { text: string; path?: string } | null;

const tomorrowStart = () => addDays(startOfDay(new Date()), 1).getTime();

function useReadyEntries(state: EditorState | null) {
  const [ready, setReady] = useState<BillableEntry[]>([]);
  const clientId = state?.clientId ?? '';
  const id = state?.id ?? null;
  const onLines = (state?.lines ?? []).flatMap((l) => (l.entryId ? [l.entryId] : []));
  const linesKey = onLines.join(',');
  useEffect(() => {
    if (!clientId) {
      setReady([]);
      return;
    }
    let live = true;
    const taken = new Set(linesKey.split(','));
    listBillableEntries(clientId, 0, tomorrowStart(), id).then(
      (found) => live && setReady(found.filter((e) => !taken.has(e.entryId))),
      () => live && setReady([]),
    );
    return () => {
      live = false;
    };
  }, [clientId, id, linesKey]);
  return ready;
}

export function InvoiceEditor({
  invoiceId,
  compose,
  clients,
  projects,
  onSaved,
  onFinalized,
  onLeft,
}: {
  invoiceId?: string;
  compose?: Compose;
  clients: Client[];
  /** The catalog's projects, for the names of the tracked-time dialog's picker. */
  projects: readonly { id: string; name: string }[];
  onSaved: (id: string) => void;
  onFinalized: (id: string) => void;
  onLeft: () => void;
}) {
  const [state, setState] = useState<EditorState | null>(null);
  const [baseline, setBaseline] = useState('');
  const [profile, setProfile] = useState<InvoiceProfile | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [message, setMessage] = useState<Message>(null);
  const [busy, setBusy] = useState(false);
  const [ask, setAsk] = useState<Ask>(null);
  const [picking, setPicking] = useState(false);
  // Tracked entries the line cap kept off this draft, said until the next addition.
  const [leftOver, setLeftOver] = useState(0);
  const [settings, setSettings] = useState(false);
  const [pane, setPane] = useState<'edit' | 'preview'>('edit');
  const wide = !useMediaQuery('(max-width: 999px)');
  const opened = useRef(false);
  // Every way out of unsaved edits asks first: the editor's own Back and
  // Cancel, and any navigation of the main window (the sidebar, back,
  // forward). `proceed` is that navigation, carried out on "Discard".
  const unsaved = useRef({ dirty: false, discarding: false });
  const pendingLeave = useRef<(() => void) | null>(null);
  const guard = useCallback((proceed: () => void) => {
    if (!unsaved.current.dirty || unsaved.current.discarding) return false;
    pendingLeave.current = proceed;
    setAsk('leave');
    return true;
  }, []);
  useLeaveGuard(guard);

  const composeClient = compose?.clientId ? clients.find((c) => c.id === compose.clientId) : undefined;
  const catalogReady = !compose?.clientId || !!composeClient || clients.length > 0;

  useEffect(() => {
    if (opened.current || !catalogReady) return;
    opened.current = true;
    const today = dayKey(new Date());
    void (async () => {
      try {
        const p = await getInvoiceProfile();
        let first: EditorState;
        let capped: CappedEntries = { taken: [], left: 0 };
        if (invoiceId) {
          first = stateOfInvoice(await getInvoice(invoiceId), p, today);
        } else {
          let entries: BillableEntry[] = [];
          if (composeClient) {
            entries = await listBillableEntries(composeClient.id, 0, tomorrowStart(), null);
            if (compose?.projectId) entries = entries.filter((e) => e.projectId === compose.projectId);
          }
          capped = capTrackedEntries(entries, 0);
          first = newState(composeClient, p, today, capped.taken);
        }
        setProfile(p);
        setState(first);
        setBaseline(baselineText(first));
        setLeftOver(capped.left);
      } catch (e) {
        setError(errorText(e));
      }
    })();
  }, [catalogReady, invoiceId, composeClient, compose?.projectId]);

  const draft = useMemo(() => (state ? draftForCommands(state) : null), [state]);
  const projectNames = useMemo(() => new Map(projects.map((p) => [p.id, p.name])), [projects]);
  const preview = useLivePreview(draft);
  const ready = useReadyEntries(state);

  if (!state || !profile) {
    return <div className="p-6">{error ? <ErrorBanner text={error} /> : <p className="text-sm text-fg-soft">Opening the invoice...</p>}</div>;
  }

  const dirty = baselineText(state) !== baseline;
  unsaved.current.dirty = dirty;
  const discardThen = (go: () => void) => {
    unsaved.current.discarding = true;
    go();
  };
  const edit = (patch: Partial<EditorState>) => {
    setState({ ...state, ...patch });
    setMessage(null);
  };
  const addTracked = (entries: BillableEntry[]) => {
    const { taken, left } = capTrackedEntries(entries, state.lines.length);
    edit({ lines: [...state.lines, ...taken.map(timeLine)] });
    setLeftOver(left);
  };
  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const save = async () => {
    if (!draft) throw new Error('Finish the draft before saving');
    const saved = await saveInvoiceDraft(draft);
    const next = { ...state, id: saved.id };
    setState(next);
    setBaseline(baselineText(next));
    setMessage({ text: 'Draft saved.' });
    return saved.id;
  };
  const finalize = () =>
    run(async () => {
      const id = await save();
      const done = await finalizeInvoice(id);
      onFinalized(done.id);
    });
  const askFinalize = () => {
    if (state.fromName.trim() === '' || state.fromAddress.trim() === '') {
      setError('Add your business name and address in the From section before finalizing.');
      return;
    }
    setAsk('finalize');
  };
  const exportDraft = () =>
    run(async () => {
      if (!draft) throw new Error('Finish the draft before exporting');
      const path = await exportInvoicePdf(null, draft);
      if (path) setMessage({ text: `Draft PDF saved to ${path}`, path });
    });
  const leave = () => {
    pendingLeave.current = null;
    if (dirty) setAsk('leave');
    else onLeft();
  };
  const chooseClient = (id: string) =>
    edit({ ...billToOf(clients.find((c) => c.id === id)), lines: state.lines.filter((l) => l.kind !== 'time') });
  const takeProfile = (p: InvoiceProfile) => {
    if (!state.id && !fromDiffers(state, profile)) setState({ ...state, ...fromBlockOf(p) });
    setProfile(p);
  };

  const choices = clientChoices(clients, state.clientId);
  const client = clients.find((c) => c.id === state.clientId);
  const fromBlank = state.fromName.trim() === '' || state.fromAddress.trim() === '';
  const canSave = !!draft && !busy && (!state.id || dirty);
  const placeholder = !state.clientId
    ? 'Select a client and add line items to see the invoice.'
    : state.lines.length === 0
      ? 'Add a line item to see the invoice.'
      : (preview.problem ?? 'Preparing preview...');

  const form = (
    <div className="flex flex-col gap-3">
      <Section title="Client" summary={client?.name ?? ''} initiallyOpen>
        {choices.length === 0 ? (
          <p className="text-sm text-fg-soft">Add a client on the Clients page first.</p>
        ) : (
          <div className="flex flex-col gap-1">
            <span className="text-xs text-fg-muted">Client</span>
            <Picker<string>
              ariaLabel="Client"
              placeholder="Select a client"
              value={state.clientId}
              options={choices.map((c) => ({ label: c.name, value: c.id }))}
              onChange={chooseClient}
            />
          </div>
        )}
      </Section>
      <Section title="Bill to" summary={state.billToName || 'Not set'} initiallyOpen={false}>
        <TextField label="Name" maxLength={120} value={state.billToName} onChange={(billToName) => edit({ billToName })} />
        <TextField label="Address" rows={3} maxLength={500} value={state.billToAddress} onChange={(billToAddress) => edit({ billToAddress })} />
        <TextField label="Email" type="email" value={state.billToEmail} onChange={(billToEmail) => edit({ billToEmail })} />
      </Section>
      <Section title="From" summary={state.fromName || 'Add your business details'} initiallyOpen={fromBlank}>
        <TextField label="Name" maxLength={120} value={state.fromName} onChange={(fromName) => edit({ fromName })} />
        <TextField label="Address" rows={3} maxLength={500} value={state.fromAddress} onChange={(fromAddress) => edit({ fromAddress })} />
        <div className="grid grid-cols-2 gap-3">
          <TextField label="Email" maxLength={120} value={state.fromEmail} onChange={(fromEmail) => edit({ fromEmail })} />
          <TextField label="Phone" maxLength={120} value={state.fromPhone} onChange={(fromPhone) => edit({ fromPhone })} />
        </div>
        <p className="text-xs text-fg-faint">Filled in from Invoice settings. Changes here apply to this invoice only.</p>
        <div className="flex gap-2">
          {fromDiffers(state, profile) && (
            <Button variant="plain" onClick={() => edit(fromBlockOf(profile))}>
              Reset to settings
            </Button>
          )}
          <Button variant="plain" onClick={() => setSettings(true)}>
            Edit invoice settings
          </Button>
        </div>
      </Section>
      <Section title="Invoice details" summary={`Issued ${screenDateText(state.issueDate)}`} initiallyOpen>
        <div className="grid grid-cols-2 gap-3">
          <label className="flex flex-col gap-1 text-xs text-fg-muted">
            Issue date
            <input
              type="date"
              className={inputClass('field', false, 'w-full')}
              value={state.issueDate}
              onChange={(e) => e.target.value && edit({ issueDate: e.target.value })}
            />
          </label>
          <div className="flex flex-col gap-1">
            <span className="text-xs text-fg-muted">Due date</span>
            <Picker<number>
              ariaLabel="Payment terms"
              value={state.termsDays}
              options={TERMS_CHOICES.map((d) => ({ label: termsLabel(d), value: d }))}
              onChange={(termsDays) => edit({ termsDays })}
            />
            <span className="text-xs text-fg-faint">Due {screenDateText(dueDateKey(state.issueDate, state.termsDays))}</span>
          </div>
        </div>
        <TextField
          label="Subject"
          maxLength={200}
          placeholder="Optional, e.g. Website redesign"
          value={state.subject}
          onChange={(subject) => edit({ subject })}
        />
      </Section>
      <Section title={`Line items (${state.lines.length})`} summary={preview.quote ? centsText(preview.quote.totalCents) : ''} initiallyOpen>
        <LineItems
          lines={state.lines}
          quote={preview.quote}
          ready={ready}
          hasClient={!!state.clientId}
          refusal={preview.problem !== UNFINISHED_LINES ? preview.problem : null}
          onChange={(lines) => edit({ lines })}
          onAddReady={() => addTracked(ready)}
          onAddTracked={() => setPicking(true)}
          onAddTyped={(kind) => edit({ lines: [...state.lines, typedLine(kind)] })}
        />
        {leftOver > 0 && (
          <p role="status" className="pt-2 text-xs text-fg-soft">
            {leftForNextText(leftOver)}
          </p>
        )}
      </Section>
      <Section title="Payment and notes" summary={state.paymentInstructions || state.notes || 'None'} initiallyOpen={false}>
        <TextField
          label="Payment instructions"
          rows={3}
          maxLength={2000}
          value={state.paymentInstructions}
          onChange={(paymentInstructions) => edit({ paymentInstructions })}
        />
        <TextField label="Notes" rows={3} maxLength={2000} value={state.notes} onChange={(notes) => edit({ notes })} />
      </Section>
    </div>
  );

  const viewer = <PdfViewer bytes={preview.pdf} stale={preview.stale} label="Invoice preview" placeholder={placeholder} />;

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex items-center gap-3 px-6 pt-5 pb-3">
        <Button variant="ghost" size="bare" className="px-1.5 text-lg" aria-label="Back to invoices" onClick={leave}>
          ←
        </Button>
        <h1 className="text-lg font-semibold text-fg-strong">{state.id ? 'Edit draft invoice' : 'Create draft invoice'}</h1>
        <span className="text-xs text-fg-soft" data-testid="editor-status">
          {dirty ? 'Unsaved changes' : message && !message.path ? message.text : ''}
        </span>
        <div className="ml-auto flex items-center gap-2">
          {!wide && <Segmented name="View" value={pane} options={[{ label: 'Edit', value: 'edit' }, { label: 'Preview', value: 'preview' }]} onChange={setPane} />}
          {state.id && (
            <Button variant="danger" disabled={busy} onClick={() => setAsk('delete')}>
              Delete draft
            </Button>
          )}
          <Button variant="plain" disabled={!draft || busy} onClick={() => void exportDraft()}>
            Export draft PDF
          </Button>
        </div>
      </header>
      <div className="flex flex-col gap-2 px-6">
        {error && <ErrorBanner text={error} />}
        {message?.path && <ExportNote text={message.text} path={message.path} onError={setError} />}
      </div>
      <div className="flex min-h-0 flex-1 gap-4 px-6 py-3">
        {(wide || pane === 'edit') && <div className={`min-h-0 overflow-y-auto pr-1 ${wide ? 'w-2/5 min-w-[380px]' : 'flex-1'}`}>{form}</div>}
        {(wide || pane === 'preview') && <div className="min-h-0 min-w-0 flex-1 overflow-hidden rounded-lg border border-line">{viewer}</div>}
      </div>
      <footer className="flex justify-end gap-2 border-t border-line px-6 py-3">
        <Button variant="plain" onClick={leave}>
          Cancel
        </Button>
        <Button variant="plain"
          disabled={!canSave}
          title={draft ? undefined : 'Finish the draft before saving'}
          onClick={() => void run(async () => void (await save().then(onSaved)))}>
          {busy ? 'Working...' : 'Save draft'}
        </Button>
        <Button variant="primary" disabled={!draft || busy} onClick={askFinalize}>
          Finalize invoice
        </Button>
      </footer>
      {ask === 'finalize' && (
        <ConfirmDialog
          tone="default"
          title="Finalize this invoice?"
          text={`It gets the next invoice number and is locked${preview.quote ? ` at ${centsText(preview.quote.totalCents)}` : ''}. A finalized invoice can be marked paid or voided, but not edited.`}
          confirmLabel="Finalize"
          onCancel={() => setAsk(null)}
          onConfirm={() => {
            setAsk(null);
            void finalize();
          }}
        />
      )}
      {ask === 'delete' && (
        <ConfirmDialog
          title="Delete this draft?"
          text="The draft is removed and its tracked time is released so it can be invoiced again."
          confirmLabel="Delete draft"
          onCancel={() => setAsk(null)}
          onConfirm={() => {
            setAsk(null);
            void run(async () => {
              if (state.id) await deleteDraftInvoice(state.id);
              discardThen(onLeft);
            });
          }}
        />
      )}
      {ask === 'leave' && (
        <ConfirmDialog
          title="Discard changes?"
          text="Your unsaved edits to this invoice will be lost."
          confirmLabel="Discard"
          onCancel={() => {
            pendingLeave.current = null;
            setAsk(null);
          }}
          onConfirm={() => {
            setAsk(null);
            discardThen(pendingLeave.current ?? onLeft);
          }}
        />
      )}
      {picking && (
        <TrackedTimeDialog
          clientId={state.clientId}
          invoiceId={state.id ?? null}
          onLines={new Set(state.lines.flatMap((l) => (l.entryId ? [l.entryId] : [])))}
          initialProjectId={compose?.projectId ?? ''}
          projectNames={projectNames}
          onAdd={addTracked}
          onClose={() => setPicking(false)}
        />
      )}
      {settings && <InvoiceSettingsDialog onSaved={takeProfile} onClose={() => setSettings(false)} />}
    </div>
  );
}
