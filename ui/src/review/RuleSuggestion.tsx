// The offer to turn repeated corrections into a rule.
import { Button } from '../shared/controls/Button';
import type { ReviewCatalog } from './fieldCards';
import type { EntryDetail } from './types';
import type { EntryReview } from './useEntryReview';

export function RuleSuggestion({
  review,
  rule,
  catalog,
}: {
  review: EntryReview;
  rule: NonNullable<EntryDetail['ruleSuggestion']>;
  catalog: ReviewCatalog;
}) {
  const ruleName = rule.valueId
    ? (rule.field === 'project' ? catalog.projectById.get(rule.valueId) : catalog.categoryById.get(rule.valueId))?.name
    : undefined;
  return (
    <div className="rounded-lg border border-line bg-surface p-3 text-xs">
      <p className="text-fg-strong">
        {rule.field === 'project'
          ? `Always assign ${rule.label} to ${ruleName ?? 'this project'}?`
          : `Always categorize ${rule.label} as ${ruleName ?? 'this category'}?`}
      </p>
      <p className="mt-1 text-fg-soft">You&apos;ve corrected this {rule.corrections} times. A rule applies it automatically from now on.</p>
      <div className="mt-2 flex gap-2">
        <Button variant="primary" size="compact" className="whitespace-nowrap" onClick={() => void review.resolveRule(rule, true)}>
          Create rule
        </Button>
        <Button variant="plain" size="compact" className="whitespace-nowrap" onClick={() => void review.resolveRule(rule, false)}>
          Dismiss
        </Button>
      </div>
    </div>
  );
}
