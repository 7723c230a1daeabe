// The review panel for one entry's detail: times, description, category and
// project with their suggestions, billable, rule suggestion, the actions and
// the evidence tabs. Every action goes through the review controller.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { isPrimaryShortcut, isTextInput, shortcutLabel } from '../foundation/platform';
import type { Category, Project } from '../foundation/types';
import { ConfirmDialog } from '../shared/controls/dialogs';
import { Tooltip } from '../shared/controls/Tooltip';
import { effectiveEnd, entryStatus, LOCKED_TEXT } from '../shared/entries';
import { colourOf } from '../timesheets/labels';
import { DescriptionField } from './DescriptionField';
import { EvidenceTabs } from './EvidenceTabs';
import { FieldCard } from './FieldCard';
import { fieldOptions, fieldSuggestion, mergeKeyTarget, type FieldOption, type MergeCandidates } from './model';
import { SplitDialog } from './SplitDialog';
import { TimesRow } from './TimesRow';
import type { EntryDetail, ReviewField } from './types';
import type { EntryReview } from './useEntryReview';
import { Button } from '../shared/controls/Button';

export interface ReviewCatalog {
  categories: Category[];
  projects: Project[];
  categoryById: Map<string, Category>;
  projectById: Map<string, Project>;
}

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

const ADJACENT_APPROVED = 'The adjacent entry is approved. Unapprove it to merge.';
// A shortcut under its button's word keeps the actions on one row of the 320-px column.
const withKey = 'flex flex-col items-center leading-tight';
const keyHint = 'text-[0.5625rem] font-normal';

/** The choices in the order their number keys pick them: rated rows first, then the chips. */
const numbered = (options: FieldOption[]) => {
  const first = options.slice(0, 3);
  return [...first.filter((o) => o.confidence !== undefined), ...first.filter((o) => o.confidence === undefined)];
};

type Confirm = null | { kind: 'entry' } | { kind: 'field'; field: ReviewField; id: string };

export function ReviewPanel({ review, detail, catalog, suggestProjects, runPosition, candidates, pickOnTimeline, now, onClose }: ReviewPanelProps) {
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
  const card = (field: ReviewField) => {
    const suggestion = fieldSuggestion(detail, field);
    const suggested = suggestion.kind === 'suggested' ? suggestion.suggestion : null;
    const options = fieldOptions(field, catalog, suggested);
    const value = field === 'category' ? entry.categoryId : entry.projectId;
    const item = value ? (field === 'category' ? catalog.categoryById.get(value) : catalog.projectById.get(value)) : undefined;
    const suggestedItem = suggested?.valueId
      ? field === 'category'
        ? catalog.categoryById.get(suggested.valueId)
        : catalog.projectById.get(suggested.valueId)
      : undefined;
    return { field, suggestion, options, value, item, suggestedItem };
  };
  const shown = cards.map(card);

  const choose = (field: ReviewField, valueId: string | null) => void review.setField(field, valueId);
  const acceptable = !locked && !!entry.categoryId;
  const mergeTarget = mergeKeyTarget(candidates);

  const keys = useRef<(e: KeyboardEvent) => void>(() => undefined);
  keys.current = (e: KeyboardEvent) => {
    if (isTextInput(e.target) || confirm || editing) return;
    const plain = !e.metaKey && !e.ctrlKey && !e.altKey;
    const key = e.key.toLowerCase();
    if (splitOpen) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      if (review.splitting) review.cancelSplit();
      else onClose();
      return;
    }
    if (isPrimaryShortcut(e) && e.key === 'Enter') {
      e.preventDefault();
      if (acceptable) void review.accept(entry.id);
      return;
    }
    if (isPrimaryShortcut(e) && e.key === 'Backspace') {
      e.preventDefault();
      if (!locked) void review.reject(entry.id);
      return;
    }
    if (!plain) return;
    if (['1', '2', '3'].includes(key) && openCard && !locked) {
      const option = numbered(shown.find((c) => c.field === openCard)?.options ?? [])[Number(key) - 1];
      if (option) choose(openCard, option.valueId);
    } else if (key === 'c') setOpenCard((o) => (o === 'category' ? null : 'category'));
    else if (key === 'p' && suggestProjects) setOpenCard((o) => (o === 'project' ? null : 'project'));
    else if (key === 'e' && !locked) {
      e.preventDefault();
      setEditing(true);
    } else if (key === 's' && !locked) review.beginSplit(pickOnTimeline);
    else if (key === 'm' && !locked && mergeTarget) void review.merge(mergeTarget.id);
    else return;
  };
  // Listening from the same commit that shows the panel: a key pressed as soon
  // as it appears is not dropped while the passive effects still wait.
  useLayoutEffect(() => {
    const onKey = (e: KeyboardEvent) => keys.current(e);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  useEffect(() => {
    setEditing(false);
    if (locked) setOpenCard(null);
  }, [entry.id, locked]);

  const mergeButton = (label: string, tip: string, other: (typeof candidates)['earlier']) => {
    if (!other) return null;
    const blocked = other.status === 'approved';
    return (
      <Tooltip key={label} text={locked ? LOCKED_TEXT : blocked ? ADJACENT_APPROVED : tip}>
        <Button variant="plain" size="compact" className="whitespace-nowrap" disabled={locked || blocked} onClick={() => void review.merge(other.id)}>
          {label}
        </Button>
      </Tooltip>
    );
  };
  const both = candidates.earlier && candidates.later;
  const rule = detail.ruleSuggestion;
  const ruleName = rule?.valueId
    ? (rule.field === 'project' ? catalog.projectById.get(rule.valueId) : catalog.categoryById.get(rule.valueId))?.name
    : undefined;
  const deleteItem = confirm?.kind === 'field' ? confirm : null;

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
        <div role="alert" title={detail.job.lastError} className="flex items-center gap-2 rounded-md border border-danger/40 bg-danger-soft px-3 py-2 text-xs text-danger">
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

      <label className="flex items-center gap-2 text-sm text-fg" title={locked ? LOCKED_TEXT : entry.billable ? 'Billable' : 'Not billable'}>
        <input type="checkbox" checked={entry.billable} disabled={locked} onChange={() => void review.toggleBillable()} className="accent-[var(--accent)]" />
        Billable
      </label>

      {rule && !locked && (
        <div className="rounded-lg border border-line bg-surface p-3 text-xs">
          <p className="text-fg-strong">
            {rule.field === 'project' ? `Always assign ${rule.label} to ${ruleName ?? 'this project'}?` : `Always categorize ${rule.label} as ${ruleName ?? 'this category'}?`}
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
      )}

      <div className="flex flex-wrap items-stretch gap-1.5" data-testid="review-actions">
        {locked ? (
          <>
            <span className="self-center text-sm text-accent-text">Approved ✓</span>
            <Tooltip text={entry.invoiceId ? "Invoiced entries can't be unapproved" : 'Return to pending to edit'}>
              <Button variant="plain" size="compact" className="whitespace-nowrap" disabled={!!entry.invoiceId} onClick={() => void review.unapprove()}>
                Unapprove
              </Button>
            </Tooltip>
          </>
        ) : (
          <>
            <Tooltip text={acceptable ? `Accept (${shortcutLabel('Enter')})` : 'Pick a category first (1–9)'}>
              <Button variant="primary" size="compact" className={`whitespace-nowrap ${withKey}`} disabled={!acceptable} onClick={() => void review.accept(entry.id)}>
                Accept <span className={keyHint}>{shortcutLabel('Enter')}</span>
              </Button>
            </Tooltip>
            <Button variant="plain" size="compact" className={`whitespace-nowrap ${withKey}`} onClick={() => void review.reject(entry.id)}>
              Reject <span className={`${keyHint} text-fg-soft`}>{shortcutLabel('Backspace')}</span>
            </Button>
          </>
        )}
        <Tooltip text={locked ? LOCKED_TEXT : 'Split in two (S)'}>
          <Button variant="plain" size="compact" className="whitespace-nowrap" disabled={locked} onClick={() => review.beginSplit(pickOnTimeline)}>
            Split
          </Button>
        </Tooltip>
        {both ? (
          <>
            {mergeButton('Merge ⭡', 'Merge with earlier adjacent entry (M)', candidates.earlier)}
            {mergeButton('Merge ⭣', 'Merge with later adjacent entry', candidates.later)}
          </>
        ) : (
          mergeButton('Merge', 'Merge adjacent entries (M)', candidates.earlier ?? candidates.later)
        )}
        <Tooltip text={locked ? LOCKED_TEXT : 'Delete entry'}>
          <Button variant="plain" size="compact" className="whitespace-nowrap ml-auto" aria-label="Delete time entry" disabled={locked} onClick={() => setConfirm({ kind: 'entry' })}>
            ✕
          </Button>
        </Tooltip>
      </div>

      <p className="text-[0.6875rem] text-fg-faint">
        {locked ? `${LOCKED_TEXT} · J/K next` : `1–9 pick · C${suggestProjects ? '/P' : ''} field · J/K next · E edit`}
      </p>

      <EvidenceTabs detail={detail} />

      {confirm?.kind === 'entry' && (
        <ConfirmDialog
          title="Delete time entry?"
          text={`This entry, its captured activity, and its assigned category and project will be removed together. Other entries keep their time but lose these links. Undo with ${shortcutLabel('Z')}.`}
          confirmLabel="Delete"
          onCancel={() => setConfirm(null)}
          onConfirm={() => {
            setConfirm(null);
            void review.remove();
          }}
        />
      )}
      {deleteItem && (
        <ConfirmDialog
          title={`Delete ${deleteItem.field}?`}
          text={`This ${deleteItem.field} and its rules will be removed. Other entries keep their time but lose this link. Undo with ${shortcutLabel('Z')}.`}
          confirmLabel="Delete"
          onCancel={() => setConfirm(null)}
          onConfirm={() => {
            setConfirm(null);
            void review.removeField(deleteItem.field, deleteItem.id);
          }}
        />
      )}
      {splitOpen && review.splitting && (
        <SplitDialog
          start={entry.startedAt}
          end={end}
          building={entry.status === 'building'}
          proposed={review.splitting.at}
          error={review.error}
          onSplit={(at) => void review.split(at)}
          onClose={review.cancelSplit}
        />
      )}
    </div>
  );
}
