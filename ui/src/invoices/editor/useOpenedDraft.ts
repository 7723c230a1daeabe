// Opens the editor's draft once the catalog can name its client: a stored
// draft read back, or a new one (with the client's tracked time when the
// editor was opened for a client or project). Runs on the web view's thread.
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../../foundation/bridge';
import type { Client } from '../../foundation/types';
import { addDays, dayKey, startOfDay } from '../../shared/dates';
import { getInvoice, getInvoiceProfile, listBillableEntries } from '../api';
import type { BillableEntry, InvoiceProfile } from '../types';
import { baselineText, capTrackedEntries, newState, stateOfInvoice, type CappedEntries, type EditorState } from './draft';

export interface Compose {
  clientId?: string;
  projectId?: string;
}

export interface OpenedDraft {
  state: EditorState;
  profile: InvoiceProfile;
  /** The draft as last saved (or opened), to tell unsaved edits. */
  baseline: string;
  /** Tracked entries the line cap kept off the new draft. */
  leftOver: number;
}

export const tomorrowStart = () => addDays(startOfDay(new Date()), 1).getTime();

export function useOpenedDraft(invoiceId: string | undefined, compose: Compose | undefined, clients: Client[]) {
  const [opened, setOpened] = useState<OpenedDraft | null>(null);
  const [error, setError] = useState<string | null>(null);
  const started = useRef(false);
  const composeClient = compose?.clientId ? clients.find((c) => c.id === compose.clientId) : undefined;
  const catalogReady = !compose?.clientId || !!composeClient || clients.length > 0;

  useEffect(() => {
    if (started.current || !catalogReady) return;
    started.current = true;
    const today = dayKey(new Date());
    void (async () => {
      try {
        const profile = await getInvoiceProfile();
        let state: EditorState;
        let capped: CappedEntries = { taken: [], left: 0 };
        if (invoiceId) {
          state = stateOfInvoice(await getInvoice(invoiceId), profile, today);
        } else {
          let entries: BillableEntry[] = [];
          if (composeClient) {
            entries = await listBillableEntries(composeClient.id, 0, tomorrowStart(), null);
            if (compose?.projectId) entries = entries.filter((e) => e.projectId === compose.projectId);
          }
          capped = capTrackedEntries(entries, 0);
          state = newState(composeClient, profile, today, capped.taken);
        }
        setOpened({ state, profile, baseline: baselineText(state), leftOver: capped.left });
      } catch (e) {
        setError(errorText(e));
      }
    })();
  }, [catalogReady, invoiceId, composeClient, compose?.projectId]);

  return { opened, error };
}
