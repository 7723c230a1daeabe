import { memo } from 'react';
import type { Category, Project, TimeEntry } from '../foundation/types';
import { Menu, menuItemClass } from '../shared/controls/Menu';
import { Picker, type PickerOption } from '../shared/controls/Picker';
import { Tooltip } from '../shared/controls/Tooltip';
import type { Period } from '../shared/dates';
import { confidenceTier, entryDuration, isInProgress, isLocked, LOCKED_TEXT, TIER_COLOURS } from '../shared/entries';
import { clockText, durationText, percentText } from '../shared/format';
import { colourOf } from '../timesheets/labels';
import type { Columns } from './columns';
import { DescriptionCell } from './DescriptionCell';
import { useTicked, type Selection } from './selection';
import { Button } from '../shared/controls/Button';

/** Every row's height: two lines of the time cell and its padding. */
export const ROW_PX = 45;

export const rowGrid = (c: Columns) =>
  [
    '18px',
    '64px',
    'minmax(4rem,1fr)',
    // a chosen column keeps room for its picker's dot, a few letters and its arrow: every column fits the
    // narrow window in the largest size mode
    c.project ? 'minmax(5rem,150px)' : null,
    c.category ? 'minmax(5rem,150px)' : null,
    '56px',
    c.billable ? '28px' : null,
    // wide enough for "✓ Approved", "Unapprove" and the menu, so every row lines up
    '11.5rem',
  ]
    .filter(Boolean)
    .join(' ');

const weekday = new Intl.DateTimeFormat(undefined, { weekday: 'short' });
const dayPart = (t: number) => `${weekday.format(t)} ${new Date(t).getDate()}`;

/** What a row's controls do to its entry; one object shared by every row, so a row redraws only when its own props change. */
export interface RowActions {
  toggle: (e: TimeEntry) => void;
  open: (e: TimeEntry) => void;
  patch: (e: TimeEntry, patch: Record<string, unknown>) => void;
  accept: (e: TimeEntry) => void;
  unapprove: (e: TimeEntry) => void;
  openInCalendar: (e: TimeEntry) => void;
  split: (e: TimeEntry) => void;
  remove: (e: TimeEntry) => void;
}

function FieldCell({
  value,
  options,
  placeholder,
  emptyText,
  confidence,
  locked,
  label,
  onChoose,
}: {
  value: string | null;
  options: PickerOption[];
  placeholder: string;
  emptyText?: string;
  confidence: number | undefined;
  locked: boolean;
  label: string;
  onChoose: (v: string) => void;
}) {
  if (options.length === 0 && emptyText) return <span className="truncate text-xs text-fg-faint">{emptyText}</span>;
  return (
    // the picker shrinks to its cell, its text cut short, instead of running into the next one; a cell too
    // narrow for a name and the confidence keeps the name (the review panel shows the confidence)
    <span className="@container flex min-w-0 items-center gap-1 [&>div]:min-w-0 [&>div>button]:max-w-full">
      <Picker
        look="inline"
        ariaLabel={label}
        value={value ?? ''}
        placeholder={placeholder}
        options={options}
        disabled={locked}
        onChange={(v) => onChoose(v === value ? '' : v)}
      />
      {!locked && confidence !== undefined && (
        <span className="hidden text-[0.6875rem] @min-[8rem]:inline" style={{ color: TIER_COLOURS[confidenceTier(confidence)].text }}>
          {percentText(confidence)}
        </span>
      )}
    </span>
  );
}

export const EntryRow = memo(function EntryRow({
  entry: e,
  scale,
  columns,
  projects,
  categories,
  selection,
  active,
  now,
  act,
}: {
  entry: TimeEntry;
  scale: Period;
  columns: Columns;
  projects: Project[];
  categories: Category[];
  /** Read by the row itself, so that a tick draws this row again and no other. */
  selection: Selection;
  active: boolean;
  now: number;
  act: RowActions;
}) {
  const selected = useTicked(selection, e.id);
  const locked = isLocked(e);
  const busy = isInProgress(e);
  const projectOptions = projects
    .filter((p) => p.status === 'active' || p.id === e.projectId)
    .map((p) => ({ label: p.name, value: p.id, colour: colourOf(p) }));
  const categoryOptions = categories
    .filter((c) => !c.archived || c.id === e.categoryId)
    .map((c) => ({ label: c.name, value: c.id, colour: colourOf(c) }));
  const acceptTip = busy ? 'Still categorizing' : e.categoryId ? 'Accept' : 'Choose a category first';
  const approvedWord = e.approvedBy === 'auto' || e.approvedBy === 'rule' ? `✓ ${e.approvedBy}` : '✓ Approved';

  return (
    <div
      role="row"
      data-part="entry"
      aria-selected={active}
      className={`grid items-center gap-2 border-b border-line-soft px-3 py-1.5 text-sm ${active ? 'bg-accent-soft' : 'hover:bg-surface'}`}
      style={{ gridTemplateColumns: rowGrid(columns), height: ROW_PX }}
      onClick={(ev) => {
        if (!(ev.target as HTMLElement).closest('button,input,label,[role=listbox],[role=menu]')) act.open(e);
      }}
    >
      <input
        type="checkbox"
        className="accent-accent"
        aria-label={`Select ${e.description}`}
        checked={selected}
        onChange={() => act.toggle(e)}
      />
      <span className="text-xs text-fg-soft tabular-nums">
        {scale !== 'day' && <span className="block text-fg-faint">{dayPart(e.startedAt)}</span>}
        {clockText(e.startedAt)}
      </span>
      <DescriptionCell entry={e} onSave={(description) => act.patch(e, { description })} />
      {columns.project && (
        <FieldCell
          label="Project"
          value={e.projectId}
          options={projectOptions}
          placeholder="No project"
          emptyText="No projects yet"
          confidence={e.ai?.projectConfidence}
          locked={locked}
          onChoose={(projectId) => act.patch(e, { projectId })}
        />
      )}
      {columns.category && (
        <FieldCell
          label="Category"
          value={e.categoryId}
          options={categoryOptions}
          placeholder="Choose…"
          confidence={e.ai?.categoryConfidence}
          locked={locked}
          onChoose={(categoryId) => act.patch(e, { categoryId })}
        />
      )}
      <span className="text-right text-fg-muted tabular-nums">{durationText(entryDuration(e, now))}</span>
      {columns.billable && (
        <Tooltip text={locked ? LOCKED_TEXT : e.billable ? 'Billable' : 'Not billable'}>
          <button
            type="button"
            aria-label={e.billable ? 'Billable' : 'Not billable'}
            disabled={locked}
            className={`text-center ${e.billable ? 'text-accent-text' : 'text-fg-faint'} disabled:cursor-default`}
            onClick={() => act.patch(e, { billable: !e.billable })}
          >
            {e.billable ? '$' : '–'}
          </button>
        </Tooltip>
      )}
      <span className="flex items-center justify-end gap-1">
        {locked ? (
          <>
            <Tooltip text={`Approved by ${e.approvedBy ?? 'you'}`}>
              <span className="px-1 text-xs whitespace-nowrap text-accent-text">{approvedWord}</span>
            </Tooltip>
            {!e.invoiceId && (
              <Tooltip text="Return this entry to pending so it can be edited">
                <Button variant="plain" size="tiny" onClick={() => act.unapprove(e)}>
                  Unapprove
                </Button>
              </Tooltip>
            )}
          </>
        ) : (
          <Tooltip text={acceptTip}>
            <Button variant="plain" size="tiny" disabled={busy || !e.categoryId} onClick={() => act.accept(e)}>
              ✓ Accept
            </Button>
          </Tooltip>
        )}
        <Menu label="⋯" ariaLabel="More actions" variant="ghost" size="bare" className="px-1.5">
          {(close) => (
            <>
              <button type="button" role="menuitem" className={menuItemClass} onClick={() => (close(), act.openInCalendar(e))}>
                Open in Calendar
              </button>
              <button
                type="button"
                role="menuitem"
                title={locked ? LOCKED_TEXT : undefined}
                className={menuItemClass}
                disabled={busy || locked}
                onClick={() => (close(), act.split(e))}
              >
                Split
              </button>
              <button
                type="button"
                role="menuitem"
                className={`${menuItemClass} text-danger`}
                disabled={locked}
                onClick={() => (close(), act.remove(e))}
              >
                Delete
              </button>
            </>
          )}
        </Menu>
      </span>
    </div>
  );
});
