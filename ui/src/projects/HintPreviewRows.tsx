import type { HintPreview } from '../foundation/types';
import { durationText } from '../shared/format';
import { HINT_KIND_LABELS, PREVIEW_DAYS } from './model';

/** What each hint line would have matched in the recent past. */
export function HintPreviewRows({ preview }: { preview: HintPreview | null }) {
  if (!preview || preview.hints.length === 0) return null;
  return (
    <div data-testid="hint-preview" className="rounded-md border border-line bg-inset-soft px-3 py-2 text-xs">
      <p className="text-fg-muted">
        Would have matched <strong className="text-fg-strong">{durationText(preview.totalMs)}</strong> in the last {PREVIEW_DAYS} days
      </p>
      <ul className="mt-1.5 flex flex-col gap-1">
        {preview.hints.map((h) => (
          <li key={h.hint} className="flex items-center gap-2">
            <span className="w-16 shrink-0 text-fg-soft">{h.matchKind ? (HINT_KIND_LABELS[h.matchKind] ?? h.matchKind) : 'too short'}</span>
            <span className="min-w-0 flex-1 truncate text-fg">{h.hint}</span>
            <span className={h.matchedMs === 0 ? 'text-fg-faint' : 'text-fg'}>{h.matchKind ? durationText(h.matchedMs) : '–'}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}
