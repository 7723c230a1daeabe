// One time entry drawn on the day or week timeline: its look follows its
// review status, its text follows the block's height.
import { memo, type CSSProperties } from 'react';
import type { TimeEntry } from '../foundation/types';
import { confidenceTier, entryConfidence, type EntryStatus, TIER_COLOURS } from '../shared/entries';
import { clockSpanText, durationText, percentText } from '../shared/format';
import { useInView } from '../shared/useInView';
import { blockDensity, blockLines } from './geometry';

export type BlockStatus = EntryStatus | 'recording';

export interface BlockLabels {
  category: { name: string; colour: string } | null;
  project: { name: string; colour: string } | null;
}

const LOOKS: Record<BlockStatus, { className: string; style?: CSSProperties }> = {
  approved: { className: 'border border-accent/50', style: { background: 'color-mix(in srgb, var(--accent) 24%, var(--bg-panel))' } },
  pending: {
    className: 'border border-accent/40',
    style: {
      background:
        'repeating-linear-gradient(135deg, color-mix(in srgb, var(--accent) 20%, var(--bg-panel)) 0 8px, color-mix(in srgb, var(--accent) 11%, var(--bg-panel)) 8px 16px)',
    },
  },
  needsYou: {
    className: 'border border-line-strong',
    style: { background: 'repeating-linear-gradient(135deg, var(--bg-surface-2) 0 8px, var(--bg-panel) 8px 16px)' },
  },
  failed: {
    className: 'border border-dashed border-danger',
    style: { background: 'repeating-linear-gradient(135deg, var(--bg-surface-2) 0 8px, var(--bg-panel) 8px 16px)' },
  },
  processing: {
    className: 'border border-line-strong',
    style: { background: 'linear-gradient(var(--bg-surface-1), var(--bg-surface-1)) var(--bg-panel)' },
  },
  building: { className: 'border border-dotted border-fg-soft', style: { background: 'transparent' } },
  recording: {
    className: 'border border-dashed border-danger',
    style: { background: 'color-mix(in srgb, var(--danger) 12%, var(--bg-panel))' },
  },
};

export function blockTitle(entry: TimeEntry, status: BlockStatus): string {
  if (status === 'processing') return 'Categorizing…';
  return entry.description || 'Untitled session';
}

export function blockTimeText(entry: TimeEntry, status: BlockStatus, end: number): string {
  const span = clockSpanText(entry.startedAt, end);
  if (status === 'recording') return `${span} · recording`;
  if (status === 'building') return `${span} · building`;
  return `${span} · ${durationText(end - entry.startedAt)}`;
}

function StatusText({ entry, status }: { entry: TimeEntry; status: BlockStatus }) {
  const c = entryConfidence(entry);
  if (status === 'needsYou') return <span className="text-review">Needs you{c !== null ? ` · ${percentText(c)}` : ''}</span>;
  if (status === 'failed') return <span className="text-danger">Couldn&apos;t categorize · Retry</span>;
  if (status === 'pending')
    return c !== null ? (
      <span style={{ color: TIER_COLOURS[confidenceTier(c)].text }}>{percentText(c)}</span>
    ) : (
      <span className="text-fg-soft">Pending</span>
    );
  return null;
}

/** Text that wraps onto at most `lines` lines of `lineHeight` px, with an ellipsis; one line stays unwrapped. */
function clampStyle(lines: number, lineHeight: number): CSSProperties {
  if (lines <= 1) return { lineHeight: `${lineHeight}px` };
  return {
    lineHeight: `${lineHeight}px`,
    display: '-webkit-box',
    WebkitBoxOrient: 'vertical',
    WebkitLineClamp: lines,
    whiteSpace: 'normal',
    overflowWrap: 'break-word',
  };
}

/** The category and project chips, wrapping onto at most `lines` lines of `lineHeight` px. */
function Chips({
  entry,
  labels,
  status,
  lines,
  lineHeight,
}: {
  entry: TimeEntry;
  labels: BlockLabels;
  status: BlockStatus;
  lines: number;
  lineHeight: number;
}) {
  return (
    <span
      className="flex min-w-0 flex-wrap items-center gap-x-1 overflow-hidden"
      style={{ lineHeight: `${lineHeight}px`, maxHeight: lines * lineHeight }}
    >
      {labels.category && (
        <span
          className="truncate rounded px-1 text-[0.625rem] text-fg-strong"
          style={{ background: `color-mix(in srgb, ${labels.category.colour} 28%, transparent)` }}
        >
          {labels.category.name}
        </span>
      )}
      {labels.project && (
        <span className="truncate rounded border border-line px-1 text-[0.625rem] text-fg-muted">
          {labels.project.name}
          {status === 'pending' && entry.projectId ? '?' : ''}
        </span>
      )}
    </span>
  );
}

// Memoised: a week holds hundreds of blocks, and a selection, the end of a
// load or an unchanged reload leaves most of them as they were.
export const EntryBlock = memo(function EntryBlock({
  entry,
  status,
  end,
  top,
  height,
  narrow,
  selected,
  labels,
  onSelect,
}: {
  entry: TimeEntry;
  status: BlockStatus;
  end: number;
  top: number;
  height: number;
  narrow: boolean;
  selected: boolean;
  labels: BlockLabels;
  onSelect: (id: string) => void;
}) {
  const density = blockDensity(height);
  const lines = blockLines(height, narrow);
  const title = blockTitle(entry, status);
  const time = blockTimeText(entry, status, end);
  const look = LOOKS[status];
  // A week can hold hundreds of blocks still being categorized: only those in
  // view shimmer.
  const [ref, inView] = useInView<HTMLButtonElement>(status === 'processing');
  const mark =
    status === 'approved'
      ? `✓${!narrow && (entry.approvedBy === 'auto' || entry.approvedBy === 'rule') ? ` ${entry.approvedBy}` : ''}`
      : '';
  const tip =
    density !== 'full' || narrow
      ? [entry.description || 'Untitled session', time, [labels.category?.name, labels.project?.name].filter(Boolean).join(' · ')]
          .filter(Boolean)
          .join('\n')
      : undefined;
  const narrowLabel = labels.category?.name ?? (status === 'approved' ? 'Uncategorized' : 'Needs you');
  const pad = narrow ? 'px-1.5' : 'px-2';
  const tone = entry.description || status === 'processing' ? 'text-fg-strong' : 'text-fg-muted';
  return (
    <button
      ref={ref}
      type="button"
      data-entry-id={entry.id}
      data-status={status}
      aria-label={`${title}, ${time}`}
      aria-pressed={selected}
      title={tip}
      onPointerDown={(e) => e.stopPropagation()}
      onClick={() => onSelect(entry.id)}
      className={`@container absolute inset-x-0.5 overflow-hidden rounded-md text-left ${pad} ${look.className} ${inView ? 'animate-shimmer' : ''} ${
        selected ? 'z-10 shadow-lg ring-2 ring-accent' : ''
      } ${density === 'full' ? 'py-1.5' : density === 'compact' ? 'py-1' : 'py-0'}`}
      style={{ top, height, ...look.style }}
    >
      {density !== 'sliver' && (
        <span className={`flex h-full min-w-0 flex-col ${narrow ? 'text-[0.6875rem] leading-[1.15]' : 'text-xs leading-snug'}`}>
          <span className="flex min-w-0 items-baseline gap-1">
            {narrow ? (
              <span className={`min-w-0 flex-1 font-medium ${tone}`} style={{ lineHeight: `${lines.metrics.title}px` }}>
                {/* The category's name is one word or two: cut with an ellipsis, never broken inside a word. */}
                <span className="block truncate @[8.5rem]:hidden">{narrowLabel}</span>
                <span className="hidden @[8.5rem]:block">
                  <span className="block truncate" style={clampStyle(lines.title, lines.metrics.title)} data-lines={lines.title}>
                    {title}
                  </span>
                </span>
              </span>
            ) : (
              <span
                className={`min-w-0 flex-1 truncate font-medium ${tone}`}
                style={clampStyle(lines.title, lines.metrics.title)}
                data-lines={lines.title}
              >
                {title}
              </span>
            )}
            {mark && (
              <span className="shrink-0 text-accent-text" title={`Approved by ${entry.approvedBy ?? 'you'}`}>
                {mark}
              </span>
            )}
            {density === 'line' && !narrow && (
              <span className="shrink-0 text-[0.625rem]">
                <StatusText entry={entry} status={status} />
              </span>
            )}
          </span>
          {lines.time && density === 'full' && (
            <>
              <span className="shrink-0 truncate text-[0.625rem] text-fg-soft" style={{ lineHeight: `${lines.metrics.time}px` }}>
                {time}
              </span>
              {!narrow && (
                <span className="mt-auto flex min-w-0 items-end gap-1 overflow-hidden text-[0.625rem]">
                  <Chips entry={entry} labels={labels} status={status} lines={lines.chips} lineHeight={lines.metrics.chips} />
                  <span className="ml-auto shrink-0" style={{ lineHeight: `${lines.metrics.chips}px` }}>
                    <StatusText entry={entry} status={status} />
                  </span>
                </span>
              )}
            </>
          )}
          {lines.time && density === 'compact' && (
            <span
              className="flex min-w-0 items-start gap-1 overflow-hidden text-[0.625rem]"
              style={{ lineHeight: `${lines.metrics.time}px` }}
            >
              <span className={`truncate text-fg-soft ${narrow ? 'min-w-0' : 'shrink-0'}`}>{time}</span>
              {!narrow && (
                <>
                  <Chips entry={entry} labels={labels} status={status} lines={lines.chips} lineHeight={lines.metrics.chips} />
                  <span className="ml-auto shrink-0">
                    <StatusText entry={entry} status={status} />
                  </span>
                </>
              )}
            </span>
          )}
        </span>
      )}
    </button>
  );
});
