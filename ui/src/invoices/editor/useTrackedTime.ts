// The state of "Add tracked time": the period (or date range), the project
// filter, the client's billable entries not yet on the draft, and which of
// them are chosen (all of a new load at first).
import { useEffect, useMemo, useState } from 'react';
import { errorText } from '../../foundation/bridge';
import { listBillableEntries } from '../api';
import type { BillableEntry } from '../types';
import { periodSpan, projectChoices, trackedGroups, type DayRange, type TrackedPeriod } from './tracked';

export function useTrackedTime({
  clientId,
  invoiceId,
  onLines,
  initialProjectId,
  projectNames,
}: {
  clientId: string;
  invoiceId: string | null;
  onLines: Set<string>;
  initialProjectId: string;
  projectNames: ReadonlyMap<string, string>;
}) {
  const [period, setPeriod] = useState<TrackedPeriod>('all');
  const [range, setRange] = useState<DayRange>({ from: '', to: '' });
  const [project, setProject] = useState(initialProjectId);
  const [entries, setEntries] = useState<BillableEntry[] | null>(null);
  const [chosen, setChosen] = useState<Set<string>>(new Set());
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    setEntries(null);
    const [start, end] = periodSpan(period, new Date(), range);
    listBillableEntries(clientId, start, end, invoiceId).then(
      (found) => {
        if (!live) return;
        const free = found.filter((e) => !onLines.has(e.entryId));
        setEntries(free);
        setChosen(new Set(free.map((e) => e.entryId)));
        setError(null);
      },
      (e: unknown) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
    // The lines are fixed while the dialog is open.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [clientId, invoiceId, period, range]);

  const projects = useMemo(() => projectChoices(entries ?? [], initialProjectId, projectNames), [entries, initialProjectId, projectNames]);
  const shownProject = projects.some((p) => p.value === project) ? project : '';
  const { visible, groups } = trackedGroups(entries ?? [], projects, shownProject);
  const picked = visible.filter((e) => chosen.has(e.entryId));

  const toggle = (ids: string[], on: boolean) => {
    const next = new Set(chosen);
    for (const id of ids) {
      if (on) next.add(id);
      else next.delete(id);
    }
    setChosen(next);
  };

  return {
    period,
    setPeriod,
    range,
    setRange,
    projects,
    shownProject,
    setProject,
    entries,
    error,
    visible,
    groups,
    chosen,
    picked,
    toggle,
  };
}
