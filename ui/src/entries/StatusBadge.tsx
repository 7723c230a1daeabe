import type { TimeEntry } from '../foundation/types';
import { statusBadge } from './log';

const LOOKS: Record<string, string> = {
  '✓ Approved': 'bg-accent-soft text-accent-text',
  'Needs you': 'bg-surface-strong text-review',
  Processing: 'bg-surface-strong text-fg-soft',
  Pending: 'bg-surface text-fg-muted',
};

export function StatusBadge({ entry }: { entry: TimeEntry }) {
  const text = statusBadge(entry);
  return <span className={`inline-block rounded px-1.5 py-0.5 text-[0.6875rem] whitespace-nowrap ${LOOKS[text]}`}>{text}</span>;
}
