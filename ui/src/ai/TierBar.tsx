// Who produced the suggestions: rules, the personal model or the model.
import { useState } from 'react';
import type { AiMetrics } from '../foundation/types';
import { countText } from '../shared/format';
import { formatShare } from './texts';

const TIERS = [
  { key: 'rule', label: 'Rules', colour: 'var(--tier-rule)' },
  { key: 'personal', label: 'Personal', colour: 'var(--tier-personal)' },
  { key: 'model', label: 'Model', colour: 'var(--tier-model)' },
] as const;

type TierKey = (typeof TIERS)[number]['key'];

/** Who produced the suggestions, one segment per tier as wide as its count. */
export function TierBar({ tiers }: { tiers: AiMetrics['tiers'] }) {
  const [hovered, setHovered] = useState<TierKey | null>(null);
  const total = tiers.rule + tiers.personal + tiers.model;
  if (total === 0) return <p className="text-xs text-fg-soft">No decisions in this period yet.</p>;
  const shown = TIERS.find((t) => t.key === hovered);
  return (
    <div className="space-y-2">
      <div className="flex h-2.5 w-full gap-[2px]" onMouseLeave={() => setHovered(null)}>
        {TIERS.filter((t) => tiers[t.key] > 0).map((t) => (
          <div
            key={t.key}
            role="img"
            aria-label={`${t.label}: ${countText(tiers[t.key], 'decision')}`}
            data-tier={t.key}
            onMouseEnter={() => setHovered(t.key)}
            className="h-full rounded-sm transition-opacity first:rounded-l-full last:rounded-r-full"
            style={{
              flex: `${tiers[t.key]} 1 0`,
              minWidth: 4,
              background: t.colour,
              opacity: hovered && hovered !== t.key ? 0.35 : 1,
            }}
          />
        ))}
      </div>
      <div className="flex flex-wrap items-center gap-x-4 gap-y-1 text-xs text-fg-soft">
        {TIERS.map((t) => (
          <span key={t.key} className="inline-flex items-center gap-1.5">
            <span aria-hidden className="inline-block size-2 rounded-full" style={{ background: t.colour }} />
            {t.label} <span className="text-fg-muted tabular-nums">{formatShare(tiers[t.key], total)}</span>
          </span>
        ))}
        <span className="ml-auto text-fg-muted tabular-nums">
          {shown ? `${shown.label}: ${countText(tiers[shown.key], 'decision')}` : `of ${countText(total, 'decision')}`}
        </span>
      </div>
    </div>
  );
}
