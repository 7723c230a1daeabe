// The open draft's state and its actions (edit, add tracked time, save,
// finalize, export, delete, leave) with the question each one may ask first.
// Every way out of unsaved edits asks: the editor's own Back and Cancel, and
// any navigation of the main window (the sidebar, back, forward).
import { useCallback, useMemo, useRef, useState } from 'react';
import { useLeaveGuard } from '../../main/navigation';
import { errorText } from '../../foundation/bridge';
import type { Client } from '../../foundation/types';
import { deleteDraftInvoice, exportInvoicePdf, finalizeInvoice, saveInvoiceDraft } from '../api';
import type { BillableEntry, InvoiceProfile } from '../types';
import { billToOf, baselineText, capTrackedEntries, draftForCommands, fromBlockOf, fromDiffers, timeLine, type EditorState } from './draft';
import type { OpenedDraft } from './useOpenedDraft';

export type Ask = 'finalize' | 'delete' | 'leave' | null;
export type Message = { text: string; path?: string } | null;

export function useDraftEditor(
  opened: OpenedDraft,
  clients: Client[],
  { onFinalized, onLeft }: { onFinalized: (id: string) => void; onLeft: () => void },
) {
  const [state, setState] = useState<EditorState>(opened.state);
  const [baseline, setBaseline] = useState(opened.baseline);
  const [profile, setProfile] = useState<InvoiceProfile>(opened.profile);
  const [error, setError] = useState<string | null>(null);
  const [message, setMessage] = useState<Message>(null);
  const [busy, setBusy] = useState(false);
  const [ask, setAsk] = useState<Ask>(null);
  // Tracked entries the line cap kept off this draft, said until the next addition.
  const [leftOver, setLeftOver] = useState(opened.leftOver);

  // `proceed` is the main window's navigation, carried out on "Discard".
  const unsaved = useRef({ dirty: false, discarding: false });
  const pendingLeave = useRef<(() => void) | null>(null);
  const guard = useCallback((proceed: () => void) => {
    if (!unsaved.current.dirty || unsaved.current.discarding) return false;
    pendingLeave.current = proceed;
    setAsk('leave');
    return true;
  }, []);
  useLeaveGuard(guard);

  const draft = useMemo(() => draftForCommands(state), [state]);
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
  const deleteDraft = () =>
    run(async () => {
      if (state.id) await deleteDraftInvoice(state.id);
      discardThen(onLeft);
    });
  const leave = () => {
    pendingLeave.current = null;
    if (dirty) setAsk('leave');
    else onLeft();
  };
  const stay = () => {
    pendingLeave.current = null;
    setAsk(null);
  };
  const discard = () => {
    setAsk(null);
    discardThen(pendingLeave.current ?? onLeft);
  };
  const chooseClient = (id: string) =>
    edit({ ...billToOf(clients.find((c) => c.id === id)), lines: state.lines.filter((l) => l.kind !== 'time') });
  const takeProfile = (p: InvoiceProfile) => {
    if (!state.id && !fromDiffers(state, profile)) setState({ ...state, ...fromBlockOf(p) });
    setProfile(p);
  };

  return {
    state,
    profile,
    draft,
    dirty,
    error,
    setError,
    message,
    busy,
    ask,
    setAsk,
    leftOver,
    edit,
    addTracked,
    run,
    save,
    finalize,
    askFinalize,
    exportDraft,
    deleteDraft,
    leave,
    stay,
    discard,
    chooseClient,
    takeProfile,
  };
}

export type DraftEditor = ReturnType<typeof useDraftEditor>;
