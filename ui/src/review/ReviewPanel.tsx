// The review panel for one entry's detail: times, description, category and
// project with their suggestions, billable, rule suggestion, the actions and
// the evidence tabs. Every action goes through the review controller.
import { useEffect, useState } from 'react';
import { Button } from '../shared/controls/Button';
import { Tooltip } from '../shared/controls/Tooltip';
import { effectiveEnd, entryStatus, LOCKED_TEXT } from '../shared/entries';
import { colourOf } from '../timesheets/labels';
import { DescriptionField } from './DescriptionField';
import { EvidenceTabs } from './EvidenceTabs';
import { FieldCard } from './FieldCard';
import { fieldCard, numbered, type ReviewCatalog } from './fieldCards';
import { mergeKeyTarget, type MergeCandidates } from './model';
import { ReviewActions } from './ReviewActions';
import { ReviewDialogs, type Confirm } from './ReviewDialogs';
import { RuleSuggestion } from './RuleSuggestion';
import { TimesRow } from './TimesRow';
import type { EntryDetail, ReviewField } from './types';
import type { EntryReview } from './useEntryReview';
import { useReviewKeys } from './useReviewKeys';

export type { ReviewCatalog } from './fieldCards';

export interface ReviewPanelProps {
  review: EntryReview;
  detail: EntryDetail;
  catalog: ReviewCatalog;
  suggestProjects: boolean;
  runPosition?: { n: number; total: number } | null;
  candidates: MergeCandidates;
  pickOnTimeline: boolean;
  now: number;
  onClose: () => void;
}

export function ReviewPanel({
  review,
  detail,
  catalog,
  suggestProjects,
  runPosition,
  candidates,
  pickOnTimeline,
  now,
  onClose,
}: ReviewPanelProps) {
  const entry = detail.entry;
  const locked = entry.status === 'approved';
  const processing = entryStatus(entry) === 'processing';
  const [openCard, setOpenCard] = useState<ReviewField | null>(locked ? null : 'category');
  const [editing, setEditing] = useState(false);
  const [confirm, setConfirm] = useState<Confirm>(null);
  const end = effectiveEnd(entry, now);
  const splitOpen = review.splitting?.stage === 'confirm';
  const noProjects = !catalog.projects.some((p) => p.status === 'active');

  const cards = (['category', 'project'] as const).filter((f) => f === 'category' || suggestProjects);
  const shown = cards.map((field) => fieldCard(detail, catalog, field));

  const choose = (field: ReviewField, valueId: string | null) => void review.setField(field, valueId);
  const acceptable = !locked && !!entry.categoryId;
  const mergeTarget = mergeKeyTarget(candidates);

  useReviewKeys({
    review,
    entryId: entry.id,
    locked,
    acceptable,
    busy: !!confirm || editing,
    splitOpen,
    openCard,
    setOpenCard,
    numberedOptions: (field) => numbered(shown.find((c) => c.field === field)?.options ?? []),
    choose,
    suggestProjects,
    pickOnTimeline,
    mergeTargetId: mergeTarget?.id ?? null,
    onEdit: () => setEditing(true),
    onClose,
  });
  useEffect(() => {
    setEditing(false);
    if (locked) setOpenCard(null);
  }, [entry.id, locked]);

  const rule = detail.ruleSuggestion;

  return (
    <div className="flex flex-col gap-3" data-testid="review-panel" data-entry-id={entry.id}>
      <div className="flex items-center gap-2">
        <h2 className="text-sm font-semibold text-fg-strong">
          Review entry
          {runPosition && (
            <span className="ml-2 font-normal text-fg-soft">
              {runPosition.n} of {runPosition.total}
            </span>
          )}
        </h2>
        <Tooltip text="Close (Esc)">
          <Button variant="ghost" size="bare" className="ml-auto px-1.5" aria-label="Close" onClick={onClose}>
            ✕
          </Button>
        </Tooltip>
      </div>

      <TimesRow
        start={entry.startedAt}
        end={end}
        locked={locked}
        lockedText={LOCKED_TEXT}
        onChange={(s, e) => void review.setTimes(s, e)}
      />
      <DescriptionField
        text={entry.description}
        aiWritten={entry.descriptionOrigin === 'ai'}
        editing={editing}
        locked={locked}
        lockedText={LOCKED_TEXT}
        onEdit={() => setEditing(true)}
        onDone={(text) => {
          setEditing(false);
          if (text !== null) void review.saveDescription(text);
        }}
      />

      {detail.job?.state === 'failed' && !locked && (
        <div
          role="alert"
          title={detail.job.lastError}
          className="flex items-center gap-2 rounded-md border border-danger/40 bg-danger-soft px-3 py-2 text-xs text-danger"
        >
          <span className="flex-1">Couldn&apos;t categorize this entry</span>
          <Button variant="danger" size="tiny" onClick={() => void review.retry()}>
            Retry
          </Button>
        </div>
      )}

      <div className="shape-stack flex flex-col gap-2">
        {shown.map((c) => (
          <FieldCard
            key={c.field}
            field={c.field}
            open={openCard === c.field}
            onToggle={() => setOpenCard((o) => (o === c.field ? null : c.field))}
            value={c.value}
            valueName={c.item?.name ?? null}
            valueColour={c.item ? colourOf(c.item) : 'var(--fg-ghost)'}
            options={c.options}
            suggestion={c.suggestion}
            suggestedName={c.suggestedItem?.name ?? null}
            categorizing={processing}
            locked={locked}
            lockedText={LOCKED_TEXT}
            noProjects={c.field === 'project' && noProjects}
            onChoose={(v) => choose(c.field, v)}
            onDelete={() => c.value && setConfirm({ kind: 'field', field: c.field, id: c.value })}
          />
        ))}
      </div>

      <label
        className="flex items-center gap-2 text-sm text-fg"
        title={locked ? LOCKED_TEXT : entry.billable ? 'Billable' : 'Not billable'}
      >
        <input
          type="checkbox"
          checked={entry.billable}
          disabled={locked}
          onChange={() => void review.toggleBillable()}
          className="accent-[var(--accent)]"
        />
        Billable
      </label>

      {rule && !locked && <RuleSuggestion review={review} rule={rule} catalog={catalog} />}

      <ReviewActions
        review={review}
        entry={entry}
        acceptable={acceptable}
        candidates={candidates}
        pickOnTimeline={pickOnTimeline}
        onDelete={() => setConfirm({ kind: 'entry' })}
      />

      <p className="text-[0.6875rem] text-fg-faint">
        {locked ? `${LOCKED_TEXT} · J/K next` : `1–9 pick · C${suggestProjects ? '/P' : ''} field · J/K next · E edit`}
      </p>

      <EvidenceTabs detail={detail} />

      <ReviewDialogs review={review} entry={entry} end={end} confirm={confirm} splitOpen={splitOpen} onDone={() => setConfirm(null)} />
    </div>
  );
}
