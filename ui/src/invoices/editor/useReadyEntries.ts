// The client's tracked time that is not on the draft yet, read again when
// the client, the draft or its lines change.
import { listBillableEntries } from '../api';
import type { BillableEntry } from '../types';
import { useCommand } from '../../shared/useCommand';
import type { EditorState } from './draft';
import { tomorrowStart } from './useOpenedDraft';

const NONE: BillableEntry[] = [];

export function useReadyEntries(state: EditorState): BillableEntry[] {
  const clientId = state.clientId;
  const id = state.id ?? null;
  const linesKey = state.lines.flatMap((l) => (l.entryId ? [l.entryId] : [])).join(',');
  const found = useCommand(
    async () => {
      const taken = new Set(linesKey.split(','));
      const entries = await listBillableEntries(clientId, 0, tomorrowStart(), id);
      return entries.filter((e) => !taken.has(e.entryId));
    },
    `${clientId}|${id}|${linesKey}`,
    !!clientId,
  );
  // No client, or a read that failed, offers nothing to add.
  if (!clientId || found.error) return NONE;
  return found.data ?? NONE;
}
