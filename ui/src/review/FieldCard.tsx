// One field card of the review panel (category or project): the current
// value, the suggestion's confidence, and when open the first choices with
// their number keys and a picker for the rest.
import { Picker } from '../shared/controls/Picker';
import { Tooltip } from '../shared/controls/Tooltip';
import { ColourDot } from '../shared/controls/basic';
import { confidenceTier, TIER_COLOURS, TIER_WORDS } from '../shared/entries';
import { percentText } from '../shared/format';
import { meterSteps, type FieldOption, type FieldSuggestion } from './model';
import type { ReviewField } from './types';
import { Button } from '../shared/controls/Button';

const TITLES: Record<ReviewField, string> = { category: 'Category', project: 'Project' };
const KEYS: Record<ReviewField, string> = { category: 'C', project: 'P' };

export function SuggestionBadge({ suggestion, categorizing }: { suggestion: FieldSuggestion; categorizing: boolean }) {
  if (suggestion.kind === 'rejected') return <span className="text-xs text-fg-soft">Rejected</span>;
  if (suggestion.kind === 'none') return categorizing ? <span className="text-xs text-fg-soft">Categorizing…</span> : null;
  const s = suggestion.suggestion;
  if (s.engine === 'rules') return <span className="text-xs text-tier-rule">Rule ✓</span>;
  const tier = confidenceTier(s.confidence);
  const lit = meterSteps(s.confidence);
  return (
    <span className="flex items-center gap-1.5 text-xs" data-testid="confidence">
      <span aria-hidden className="flex gap-0.5">
        {[0, 1, 2, 3, 4].map((i) => (
          <span key={i} className="h-2.5 w-1 rounded-sm" style={{ background: i < lit ? TIER_COLOURS[tier].bar : 'var(--bg-surface-2)' }} />
        ))}
      </span>
      <span style={{ color: TIER_COLOURS[tier].text }}>
        {percentText(s.confidence)} · {TIER_WORDS[tier]}
      </span>
    </span>
  );
}

export interface FieldCardProps {
  field: ReviewField;
  open: boolean;
  onToggle: () => void;
  value: string | null;
  valueName: string | null;
  valueColour: string;
  options: FieldOption[];
  suggestion: FieldSuggestion;
  suggestedName: string | null;
  categorizing: boolean;
  locked: boolean;
  lockedText: string;
  noProjects: boolean;
  onChoose: (valueId: string | null) => void;
  onDelete: () => void;
}

export function FieldCard(p: FieldCardProps) {
  const title = TITLES[p.field];
  const tip = p.noProjects ? 'No projects yet' : `Choose ${p.field} (${KEYS[p.field]})`;
  const empty = p.field === 'category' ? 'No category yet' : p.noProjects ? 'No projects yet' : 'No project';
  const suggested = p.suggestion.kind === 'suggested' ? p.suggestion.suggestion : null;
  const agree = suggested && suggested.valueId === (p.value ?? undefined);
  const first = p.options.slice(0, 3);
  const rest = p.options.slice(3);
  const rows = first.filter((o) => o.confidence !== undefined);
  const chips = first.filter((o) => o.confidence === undefined);

  return (
    <section aria-label={title} className="shape-cell rounded-lg border border-line bg-surface p-3">
      <div className="flex items-center gap-2">
        <Tooltip text={tip}>
          <button
            type="button"
            aria-expanded={p.open}
            onClick={p.onToggle}
            className="flex items-center gap-1.5 text-xs tracking-wide text-fg-soft uppercase hover:text-fg-strong"
          >
            {title}
            <kbd className="rounded border border-line px-1 text-[0.625rem] text-fg-faint normal-case">{KEYS[p.field]}</kbd>
          </button>
        </Tooltip>
        <span className="ml-auto">
          <SuggestionBadge suggestion={p.suggestion} categorizing={p.categorizing} />
        </span>
      </div>
      <div className="mt-2 flex flex-wrap items-center gap-2">
        {p.value ? (
          <button
            type="button"
            aria-label={`Clear ${p.field} ${p.valueName ?? ''}`.trim()}
            title={p.locked ? p.lockedText : `Clear ${p.field}`}
            disabled={p.locked}
            onClick={() => p.onChoose(null)}
            className="flex items-center gap-1.5 rounded-full border px-2.5 py-0.5 text-sm text-fg-strong disabled:cursor-default"
            style={{ borderColor: p.valueColour, background: `color-mix(in srgb, ${p.valueColour} 18%, transparent)` }}
          >
            <ColourDot colour={p.valueColour} />
            {p.valueName ?? p.value}
          </button>
        ) : (
          <span className="text-sm text-fg-faint">{empty}</span>
        )}
        {suggested && !agree && p.suggestedName && <span className="text-xs text-fg-soft">AI suggested {p.suggestedName}</span>}
        {suggested && agree && <span className="text-xs text-fg-soft">{suggested.outcome === 'auto' ? 'auto-approved' : 'suggested'}</span>}
        {p.value && (
          <Button
            variant="remove"
            size="bare"
            className="ml-auto px-1"
            aria-label={`Delete ${p.field}`}
            title={p.locked ? p.lockedText : `Delete ${p.field}`}
            disabled={p.locked}
            onClick={p.onDelete}
          >
            ×
          </Button>
        )}
      </div>
      {p.open && (
        <div className="mt-3 flex flex-col gap-1.5">
          {p.noProjects && <p className="text-xs text-fg-soft">No projects yet. Create projects in Projects to assign time.</p>}
          {rows.map((o, i) => (
            <button
              key={o.valueId}
              type="button"
              disabled={p.locked}
              title={p.locked ? p.lockedText : undefined}
              onClick={() => p.onChoose(o.valueId)}
              aria-label={`${i + 1}: ${o.name}`}
              className="flex items-center gap-2 rounded-md border border-line px-2 py-1 text-left text-sm hover:bg-surface-strong disabled:opacity-50 disabled:hover:bg-transparent"
            >
              <kbd className="w-4 text-[0.625rem] text-fg-faint">{i + 1}</kbd>
              <ColourDot colour={o.colour} />
              <span className="min-w-0 flex-1 truncate text-fg">{o.name}</span>
              <span className="text-xs text-fg-soft">{percentText(o.confidence ?? 0)}</span>
              <span aria-hidden className="w-3 text-accent-text">
                {o.valueId === p.value ? '✓' : ''}
              </span>
            </button>
          ))}
          {chips.length > 0 && (
            <div className="flex flex-wrap gap-1.5">
              {chips.map((o, i) => (
                <button
                  key={o.valueId}
                  type="button"
                  disabled={p.locked}
                  title={p.locked ? p.lockedText : undefined}
                  aria-label={`${rows.length + i + 1}: ${o.name}`}
                  onClick={() => p.onChoose(o.valueId)}
                  className={`flex items-center gap-1 rounded-full border px-2 py-0.5 text-xs disabled:opacity-50 ${
                    o.valueId === p.value ? 'border-accent text-fg-strong' : 'border-line text-fg-muted hover:text-fg-strong'
                  }`}
                >
                  <span className="text-fg-faint">{rows.length + i + 1}</span>
                  <ColourDot colour={o.colour} size={6} />
                  {o.name}
                </button>
              ))}
            </div>
          )}
          {rest.length > 0 && (
            <Picker
              look="compact"
              ariaLabel={p.field === 'category' ? 'More categories' : 'More projects'}
              placeholder={p.field === 'category' ? 'More categories…' : 'More projects…'}
              value=""
              disabled={p.locked}
              options={rest.map((o) => ({ label: o.name, value: o.valueId, colour: o.colour }))}
              onChange={(v) => p.onChoose(v)}
            />
          )}
        </div>
      )}
    </section>
  );
}
