import { useEffect, useState, type FormEvent } from 'react';
import { useNavigation } from '../main/navigation';
import { EmptyState, ErrorBanner, PageHeader } from '../shared/controls/basic';
import { elapsedMs, stopwatchClock } from './clock';
import { StopwatchCard } from './StopwatchCard';
import { useStopwatches, type Stopwatches } from './useStopwatches';
import { Button } from '../shared/controls/Button';
import { TextInput } from '../shared/controls/inputs';

function NewTrackerForm({ onCreate }: { onCreate: (label: string) => void }) {
  const [name, setName] = useState('');
  const trimmed = name.trim();
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!trimmed) return;
    onCreate(trimmed);
    setName('');
  };
  return (
    <form onSubmit={submit} className="flex gap-2">
      <TextInput
        value={name}
        onChange={(e) => setName(e.target.value)}
        placeholder="What are you working on?"
        aria-label="New tracker name"
        className="min-w-0 flex-1"
      />
      <Button variant="primary" type="submit" disabled={!trimmed}>
        New tracker
      </Button>
    </form>
  );
}

function SkeletonRows() {
  return (
    <div aria-busy="true" className="flex flex-col gap-2">
      {[0, 1, 2].map((i) => (
        <div key={i} className="h-24 rounded-lg bg-surface-strong" style={{ opacity: 1 - i * 0.2 }} />
      ))}
    </div>
  );
}

/** The stopwatch screen; the pulse panel may pass its own hook result. */
export function StopwatchesScreen({ stopwatches, reveal }: { stopwatches?: Stopwatches; reveal?: string | null }) {
  const own = useStopwatches();
  const sw = stopwatches ?? own;
  const { timers, now, error, loading } = sw;
  const running = timers.filter((t) => t.startedAt !== null).length;
  const total = timers.reduce((sum, t) => sum + elapsedMs(t, now), 0);

  useEffect(() => {
    if (!reveal || loading) return;
    const card = document.getElementById(`timer-${reveal}`);
    if (!card) return;
    card.scrollIntoView?.({ block: 'center' });
    card.focus({ preventScroll: true });
  }, [reveal, loading]);

  return (
    <div className="flex h-full flex-col overflow-auto">
      <PageHeader
        title="Stopwatches"
        actions={
          <div className="flex gap-4 text-sm text-fg-soft">
            <span>{running} running</span>
            <span className="tabular-nums">{stopwatchClock(total)} total</span>
          </div>
        }
      />
      <div className="flex flex-col gap-4 px-6 pb-6">
        <NewTrackerForm onCreate={sw.create} />
        {error && <ErrorBanner text={error} />}
        {loading && timers.length === 0 ? (
          <SkeletonRows />
        ) : timers.length === 0 ? (
          <div className="rounded-lg border border-dashed border-line-strong">
            <EmptyState title="No stopwatches yet" hint="Name one above and it starts counting when you press Start." />
          </div>
        ) : (
          <div className="grid gap-4" style={{ gridTemplateColumns: 'repeat(auto-fill, minmax(240px, 1fr))' }}>
            {timers.map((t) => (
              <StopwatchCard key={t.id} timer={t} now={now} actions={sw} />
            ))}
          </div>
        )}
      </div>
    </div>
  );
}

/** The screen as the main window shows it, revealing the stopwatch an "open-timer" asked for. */
export function TimersRouteScreen() {
  const { revealTimerId } = useNavigation();
  return <StopwatchesScreen reveal={revealTimerId} />;
}
