import type { ProjectCandidate } from '../foundation/types';
import { durationText } from '../shared/format';
import { SUGGESTION_DAYS } from './model';

const button = 'rounded-md border border-line-strong px-2.5 py-1 text-xs text-fg hover:bg-surface';

/** A project that recent activity points at, with "Create" and "Dismiss". */
export function SuggestionBanner({
  suggestion,
  onCreate,
  onDismiss,
}: {
  suggestion: ProjectCandidate;
  onCreate: () => void;
  onDismiss: () => void;
}) {
  return (
    <div className="flex items-center gap-3 rounded-md border border-accent/40 bg-accent-soft px-3 py-2 text-sm">
      <p data-testid="suggestion" className="min-w-0 flex-1 text-fg">
        <span aria-hidden className="text-accent-text">
          ✦
        </span>{' '}
        Suggested <strong className="text-fg-strong">"{suggestion.name}"</strong> · {durationText(suggestion.ms)} in the last{' '}
        {SUGGESTION_DAYS} days · matched {suggestion.evidence.join(', ')}
      </p>
      <button type="button" className={button} onClick={onCreate}>
        Create
      </button>
      <button type="button" className={button} onClick={onDismiss}>
        Dismiss
      </button>
    </div>
  );
}
