import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { BillableEntry } from '../types';
import { MAX_INVOICE_LINES, timeLine } from './draft';
import { LineItems } from './LineItems';

const entry = (n: number): BillableEntry => ({
  entryId: `e${n}`,
  projectId: 'p1',
  projectName: 'Site',
  description: `Work ${n}`,
  startedAt: Date.UTC(2025, 0, 1) + n * 3_600_000,
  endedAt: Date.UTC(2025, 0, 1) + n * 3_600_000 + 1_800_000,
  quantityHundredths: 50,
  rateCents: 10_000,
  amountCents: 5_000,
  onThisInvoice: false,
});

function renderWith(lineCount: number, onAddReady = vi.fn()) {
  const lines = Array.from({ length: lineCount }, (_, i) => timeLine(entry(i)));
  render(
    <LineItems
      lines={lines}
      quote={null}
      ready={[entry(10_000), entry(10_001)]}
      hasClient
      refusal={null}
      onChange={() => {}}
      onAddReady={onAddReady}
      onAddTracked={() => {}}
      onAddTyped={() => {}}
    />,
  );
  return onAddReady;
}

describe('the ready banner', () => {
  it('offers every ready entry while the draft has room', () => {
    const onAddReady = renderWith(3);
    screen.getByRole('button', { name: 'Add all' }).click();
    expect(onAddReady).toHaveBeenCalledOnce();
  });

  it('says a full draft takes no more instead of an Add all that adds nothing', () => {
    const onAddReady = renderWith(MAX_INVOICE_LINES);
    const button = screen.getByRole('button', { name: 'Add all' });
    expect(button).toBeDisabled();
    expect(screen.getByTestId('add-all-draft-full')).toBeInTheDocument();
    button.click();
    expect(onAddReady).not.toHaveBeenCalled();
  });
});
