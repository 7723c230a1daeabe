// The review panel on its own, for screens that list entries: give it an
// entry id and it loads the detail, the catalog and the adjacent entries it
// may merge with.
//
//   <EntryReviewPanel entryId={id} onClose={() => setId(null)} />
import { useEffect, useState } from 'react';
import { list_time_entries } from '../foundation/commands';
import { useSettings } from '../foundation/settings';
import type { TimeEntry } from '../foundation/types';
import { ErrorBanner } from '../shared/controls/basic';
import { useCatalog } from '../shared/useCatalog';
import { mergeCandidates } from './model';
import { ReviewPanel, type ReviewCatalog } from './ReviewPanel';
import { useEntryReview, type EntryReview } from './useEntryReview';
import { useSlowClock } from './useSlowClock';

/** The entries that touch [start, end]: the neighbours an entry may merge with. */
function useNeighbours(entry: TimeEntry | undefined): TimeEntry[] {
  const [neighbours, setNeighbours] = useState<TimeEntry[]>([]);
  const start = entry?.startedAt;
  const end = entry?.endedAt;
  const updated = entry?.updatedAt;
  useEffect(() => {
    if (start === undefined || end === undefined) return;
    let alive = true;
    list_time_entries(start, end).then(
      (list) => alive && setNeighbours(list),
      () => alive && setNeighbours([]),
    );
    return () => {
      alive = false;
    };
  }, [start, end, updated]);
  return neighbours;
}

interface ColumnProps {
  review: EntryReview;
  entries: TimeEntry[];
  pickOnTimeline?: boolean;
  runPosition?: { n: number; total: number } | null;
  onClose: () => void;
}

/**
 * The panel with its error strip, for a controller the caller already holds;
 * a caller that keeps the catalog passes it, otherwise the column loads its own.
 */
export function ReviewColumn(props: ColumnProps & { catalog?: ReviewCatalog }) {
  return props.catalog ? <Column {...props} catalog={props.catalog} /> : <ColumnWithCatalog {...props} />;
}

function ColumnWithCatalog(props: ColumnProps) {
  return <Column {...props} catalog={useCatalog()} />;
}

function Column({ review, catalog, entries, pickOnTimeline = false, runPosition, onClose }: ColumnProps & { catalog: ReviewCatalog }) {
  const { settings } = useSettings();
  const now = useSlowClock();
  const detail = review.detail;
  if (!detail) return null;
  return (
    <div className="flex flex-col gap-2">
      {review.error && !(review.splitting?.stage === 'confirm') && <ErrorBanner text={review.error} />}
      <ReviewPanel
        review={review}
        detail={detail}
        catalog={catalog}
        suggestProjects={settings.aiSuggest === 'categoryProject'}
        runPosition={runPosition}
        candidates={mergeCandidates(entries, detail.entry)}
        pickOnTimeline={pickOnTimeline}
        now={now}
        onClose={onClose}
      />
    </div>
  );
}

export function EntryReviewPanel({ entryId, onClose }: { entryId: string; onClose: () => void }) {
  const review = useEntryReview(entryId);
  const catalog = useCatalog();
  const neighbours = useNeighbours(review.detail?.entry);
  const { select, selectedId } = review;
  useEffect(() => {
    if (entryId !== selectedId) select(entryId);
    // only a new id from the caller selects; the panel's own moves (split, merge) stay
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [entryId]);
  useEffect(() => {
    if (selectedId === null) onClose();
  }, [selectedId, onClose]);
  return <ReviewColumn review={review} catalog={catalog} entries={neighbours} onClose={onClose} />;
}
