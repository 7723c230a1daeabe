// The editor's line list: ready tracked time, each line with its fields and
// errors, the amounts of the latest quote, and the buttons that add lines.
import { memo, useMemo, useRef } from 'react';
import { Tooltip } from '../../shared/controls/Tooltip';
import { hundredthsText, centsText } from '../money';
import type { BillableEntry, Invoice } from '../types';
import { checkLine, MAX_INVOICE_LINES, type EditorLine } from './draft';
import { Button } from '../../shared/controls/Button';
import { TextInput } from '../../shared/controls/inputs';

const KIND_NAMES = { time: 'Tracked time', retainer: 'Retainer', manual: 'Item' } as const;

export function readyBanner(entries: BillableEntry[]): string {
  const hundredths = entries.reduce((sum, e) => sum + e.quantityHundredths, 0);
  const cents = entries.reduce((sum, e) => sum + (e.amountCents ?? 0), 0);
  const noun = entries.length === 1 ? 'entry is' : 'entries are';
  return `${entries.length} approved billable ${noun} ready to invoice (${hundredthsText(hundredths)} h · ${centsText(cents)}).`;
}

/** What a line's fields do to the list; one object for every line, so a line draws again only when it changes. */
interface LineActions {
  change: (key: string, patch: Partial<EditorLine>) => void;
  remove: (key: string) => void;
}

const LineRow = memo(function LineRow({ line, amount, act }: { line: EditorLine; amount: string; act: LineActions }) {
  const onChange = (patch: Partial<EditorLine>) => act.change(line.key, patch);
  const onRemove = () => act.remove(line.key);
  const check = checkLine(line);
  const label = `${KIND_NAMES[line.kind]} line`;
  return (
    <div role="group" aria-label={label} className="flex flex-col gap-2 rounded-md border border-line bg-panel p-2.5">
      <div className="flex items-start gap-2">
        <div className="min-w-0 flex-1">
          <TextInput
            aria-label="Description"
            maxLength={2000}
            placeholder={line.kind === 'retainer' ? 'Monthly retainer, September 2026' : 'Description'}
            invalid={check.description}
            className="w-full"
            value={line.description}
            onChange={(e) => onChange({ description: e.target.value })}
          />
          {line.detail && <div className="mt-1 text-xs text-fg-faint">{line.detail}</div>}
        </div>
        <Button variant="remove" size="bare" className="px-1.5 py-1" aria-label="Remove line" onClick={onRemove}>
          ✕
        </Button>
      </div>
      {/* Quantity, unit and rate each ask for the whole row and shrink alike: three equal fields. */}
      <div className="flex items-center gap-2 text-sm">
        {line.kind === 'time' ? (
          <span className="w-28 text-fg-muted tabular-nums">{hundredthsText(line.trackedHundredths ?? 0)} h</span>
        ) : (
          <>
            <TextInput
              aria-label="Quantity"
              inputMode="decimal"
              invalid={check.quantity}
              className="w-full"
              value={line.quantity}
              onChange={(e) => onChange({ quantity: e.target.value })}
            />
            <TextInput
              aria-label="Unit"
              maxLength={16}
              placeholder="unit"
              className="w-full"
              value={line.unit}
              onChange={(e) => onChange({ unit: e.target.value })}
            />
          </>
        )}
        <span className="text-fg-faint">×</span>
        <span className="text-fg-soft">$</span>
        <TextInput
          aria-label="Rate"
          inputMode="decimal"
          placeholder="0.00"
          invalid={check.rate}
          className="w-full"
          value={line.rate}
          onChange={(e) => onChange({ rate: e.target.value })}
        />
        <span className="text-fg-faint">=</span>
        <span className="ml-auto text-fg-strong tabular-nums" data-testid="line-amount">
          {amount}
        </span>
      </div>
      {check.messages.length > 0 && <div className="text-xs text-danger">{check.messages.join(' · ')}</div>}
    </div>
  );
});

export function LineItems({
  lines,
  quote,
  ready,
  hasClient,
  refusal,
  onChange,
  onAddReady,
  onAddTracked,
  onAddTyped,
}: {
  lines: EditorLine[];
  quote: Invoice | null;
  ready: BillableEntry[];
  hasClient: boolean;
  /** The program's refusal of the finished lines, shown where the lines are. */
  refusal: string | null;
  onChange: (lines: EditorLine[]) => void;
  onAddReady: () => void;
  onAddTracked: () => void;
  onAddTyped: (kind: 'retainer' | 'manual') => void;
}) {
  const priced = quote !== null && quote.lines.length === lines.length;
  // The functions reach this render's lines through a ref: a keystroke or a fresh quote draws the lines
  // whose text or amount changed, not all fifty.
  const latest = useRef({ lines, onChange });
  latest.current = { lines, onChange };
  const act = useMemo<LineActions>(
    () => ({
      change: (key, change) => latest.current.onChange(latest.current.lines.map((l) => (l.key === key ? { ...l, ...change } : l))),
      remove: (key) => latest.current.onChange(latest.current.lines.filter((l) => l.key !== key)),
    }),
    [],
  );
  const mixed = lines.some((l) => l.kind === 'retainer') && lines.some((l) => l.kind === 'time');
  return (
    <div className="flex flex-col gap-2">
      {hasClient && ready.length > 0 && (
        <div className="flex items-center gap-3 rounded-md border border-accent/40 bg-accent-soft px-3 py-2 text-sm text-fg">
          <span className="flex-1">{readyBanner(ready)}</span>
          {lines.length < MAX_INVOICE_LINES ? (
            <Button variant="plain" onClick={onAddReady}>
              Add all
            </Button>
          ) : (
            // A full draft takes no more lines: the rest waits for the next invoice.
            <Tooltip text={`An invoice holds at most ${MAX_INVOICE_LINES} lines`}>
              <span tabIndex={0} className="inline-flex" data-testid="add-all-draft-full">
                <Button variant="plain" className="pointer-events-none" disabled>
                  Add all
                </Button>
              </span>
            </Tooltip>
          )}
        </div>
      )}
      {lines.length === 0 && <p className="text-sm text-fg-soft">No line items yet. Add tracked time, a retainer, or a manual item.</p>}
      {lines.map((line, i) => (
        <LineRow key={line.key} line={line} amount={priced ? centsText(quote.lines[i].amountCents) : '-'} act={act} />
      ))}
      {refusal && (
        <p role="alert" className="px-1 text-xs text-danger">
          {refusal}
        </p>
      )}
      {priced && lines.length > 0 && (
        <div className="flex items-baseline justify-between gap-3 px-1 pt-1 text-sm font-medium text-fg-strong">
          <span className="shrink-0">Amount due</span>
          <span className="min-w-0 text-right tabular-nums [overflow-wrap:anywhere]" data-testid="amount-due">
            {centsText(quote.totalCents)}
          </span>
        </div>
      )}
      {mixed && (
        <p className="text-xs text-review">
          Time already covered by a retainer should not also be billed by the hour; remove it here to avoid billing it twice.
        </p>
      )}
      <div className="flex flex-wrap gap-2">
        {hasClient ? (
          <Button variant="plain" onClick={onAddTracked}>
            + Tracked time
          </Button>
        ) : (
          // A disabled button gets no pointer events, so the tooltip hangs on a focusable wrapper.
          <Tooltip text="Select a client first">
            <span tabIndex={0} className="inline-flex" data-testid="tracked-time-needs-client">
              <Button variant="plain" className="pointer-events-none" disabled>
                + Tracked time
              </Button>
            </span>
          </Tooltip>
        )}
        <Button variant="plain" onClick={() => onAddTyped('retainer')}>
          + Retainer / fixed fee
        </Button>
        <Button variant="plain" onClick={() => onAddTyped('manual')}>
          + Manual item
        </Button>
      </div>
    </div>
  );
}
