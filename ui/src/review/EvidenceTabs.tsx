// The captured evidence of an entry (apps, window titles, the segment log)
// and its history.
import { useState } from 'react';
import { Tabs } from '../shared/controls/basic';
import { clockText, durationText } from '../shared/format';
import { actorLabel, eventKindLabel } from './model';
import type { EntryDetail } from './types';

type Tab = 'apps' | 'titles' | 'log' | 'history';
const TABS: { label: string; value: Tab }[] = [
  { label: 'apps', value: 'apps' },
  { label: 'titles', value: 'titles' },
  { label: 'log', value: 'log' },
  { label: 'history', value: 'history' },
];

const Empty = ({ text }: { text: string }) => <p className="py-3 text-center text-xs text-fg-faint">{text}</p>;

export function EvidenceTabs({ detail }: { detail: EntryDetail }) {
  const [tab, setTab] = useState<Tab>('apps');
  return (
    <div className="flex flex-col gap-2">
      <Tabs value={tab} tabs={TABS} onChange={setTab} />
      <div role="tabpanel" aria-label={tab} className="max-h-48 overflow-y-auto text-xs">
        {tab === 'apps' &&
          (detail.apps.length === 0 ? (
            <Empty text="No app activity" />
          ) : (
            <ul className="flex flex-col gap-2">
              {detail.apps.map((a) => (
                <li key={a.app} className="flex flex-col gap-1">
                  <div className="flex gap-2">
                    <span className="min-w-0 flex-1 truncate text-fg">{a.app}</span>
                    <span className="text-fg-soft">
                      {durationText(a.durationMs)} ({Math.round(a.percentage)}%)
                    </span>
                  </div>
                  <div className="h-1 rounded-full bg-surface-strong">
                    <div className="h-full rounded-full bg-accent" style={{ width: `${Math.min(100, a.percentage)}%` }} />
                  </div>
                </li>
              ))}
            </ul>
          ))}
        {tab === 'titles' &&
          (detail.titles.length === 0 ? (
            <Empty text="No titles captured" />
          ) : (
            <ul className="flex flex-col gap-1.5">
              {detail.titles.map((t, i) => (
                <li key={`${t.startedAt}-${i}`}>
                  <div className="truncate text-fg" title={t.title}>
                    {t.title}
                  </div>
                  <div className="text-fg-soft">
                    {t.app} · {durationText(t.durationMs)}
                  </div>
                </li>
              ))}
            </ul>
          ))}
        {tab === 'log' &&
          (detail.segments.length === 0 ? (
            <Empty text="No app activity" />
          ) : (
            <ul className="flex flex-col gap-1">
              {detail.segments.map((s) => (
                <li key={s.id} className="flex gap-2">
                  <span className="w-16 shrink-0 text-fg-soft tabular-nums">{clockText(s.startedAt)}</span>
                  <span className="min-w-0 flex-1 truncate text-fg">{s.app}</span>
                  <span className="text-fg-soft">{s.endedAt === null ? 'active' : durationText(s.endedAt - s.startedAt)}</span>
                </li>
              ))}
            </ul>
          ))}
        {tab === 'history' &&
          (detail.events.length === 0 ? (
            <Empty text="No history yet" />
          ) : (
            <ul className="flex flex-col gap-1">
              {detail.events.map((e) => (
                <li key={e.id} className="flex gap-2">
                  <span className="min-w-0 flex-1 text-fg">
                    {eventKindLabel(e)} by {actorLabel(e.actor)}
                  </span>
                  <span className="text-fg-soft tabular-nums">{clockText(e.at)}</span>
                </li>
              ))}
            </ul>
          ))}
      </div>
    </div>
  );
}
