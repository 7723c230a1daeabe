import type { ProjectCandidate } from '../foundation/types';
import { durationText } from '../shared/format';
import { SUGGESTION_DAYS } from './model';
import { Button } from '../shared/controls/Button';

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
      <Button variant="plain" size="xs" onClick={onCreate}>
        Create
      </Button>
      <Button variant="plain" size="xs" onClick={onDismiss}>
        Dismiss
      </Button>
    </div>
  );
}
