import { STATUS_LABELS, type ShownStatus } from './money';

const TONES: Record<ShownStatus, string> = {
  draft: 'bg-surface-strong text-fg-muted',
  open: 'bg-accent-soft text-accent-text',
  overdue: 'bg-danger-soft text-danger',
  paid: 'bg-success-soft text-success',
  void: 'bg-surface text-fg-faint line-through',
};

export function StatusChip({ status }: { status: ShownStatus }) {
  return <span className={`inline-block rounded-full px-2 py-0.5 text-xs font-medium ${TONES[status]}`}>{STATUS_LABELS[status]}</span>;
}
