import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { ConfirmDialog } from './dialogs';
import { letterJump, nextEnabled, Picker, pickerButtonText, type PickerOption } from './Picker';
import { placeTooltip, Tooltip } from './Tooltip';

const options: PickerOption[] = [
  { label: 'Alpha', value: 'a' },
  { label: 'Beta', value: 'b', disabled: true },
  { label: 'Bravo', value: 'c' },
  { label: 'Charlie', value: 'd' },
];

describe('picker', () => {
  it.each([
    ['the chosen label', 'c', undefined, 'Bravo'],
    ['the placeholder', 'zz', 'Pick one', 'Pick one'],
    ['"Select…" for an empty value', '', undefined, 'Select…'],
    ['the value itself', 'zz', undefined, 'zz'],
  ])('shows %s', (_name, value, placeholder, text) => {
    expect(pickerButtonText(options, value, placeholder)).toBe(text);
  });

  it.each([
    ['down skips disabled', 0, 1, 2],
    ['down wraps', 3, 1, 0],
    ['up skips disabled', 2, -1, 0],
    ['up wraps', 0, -1, 3],
  ] as const)('moves: %s', (_name, from, step, to) => {
    expect(nextEnabled(options, from, step)).toBe(to);
  });

  it.each([
    ['next match after the highlight', 0, 'b', 2],
    ['wraps to the first match', 3, 'a', 0],
    ['no match stays', 2, 'x', 2],
  ])('letter: %s', (_name, from, letter, to) => {
    expect(letterJump(options, from, letter)).toBe(to);
  });

  it('opens on the chosen option, moves with keys and chooses with Enter', () => {
    function Host() {
      const [v, setV] = useState('a');
      return <Picker ariaLabel="Letter" value={v} options={options} onChange={setV} />;
    }
    render(<Host />);
    const button = screen.getByRole('combobox', { name: 'Letter' });
    fireEvent.keyDown(button, { key: 'ArrowDown' });
    expect(screen.getByRole('listbox')).toBeInTheDocument();
    fireEvent.keyDown(button, { key: 'ArrowDown' });
    fireEvent.keyDown(button, { key: 'Enter' });
    expect(button).toHaveTextContent('Bravo');
    expect(screen.queryByRole('listbox')).toBeNull();
    fireEvent.keyDown(button, { key: ' ' });
    fireEvent.keyDown(button, { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(button).toHaveTextContent('Bravo');
  });
});

describe('tooltip', () => {
  const anchor = (left: number, top: number) => ({ left, top, right: left + 20, bottom: top + 20, width: 20, height: 20 }) as DOMRect;
  const tip = { width: 100, height: 30 };
  const viewport = { width: 800, height: 600 };
  it.each([
    ['top when there is room', anchor(400, 300), 600, 'top', 'top'],
    ['bottom when the top lacks room', anchor(400, 10), 600, 'top', 'bottom'],
    ['right when top and bottom lack room', anchor(10, 10), 45, 'top', 'right'],
    ['left when right lacks room', anchor(780, 300), 600, 'right', 'left'],
  ] as const)('goes %s', (_name, a, height, preferred, side) => {
    expect(placeTooltip(a, tip, { ...viewport, height }, preferred).side).toBe(side);
  });

  it('keeps 8 px inside the window', () => {
    expect(placeTooltip(anchor(0, 300), tip, viewport, 'top').left).toBe(8);
  });

  it('opens after 450 ms and at once right after another closed', () => {
    vi.useFakeTimers();
    render(
      <>
        <Tooltip text="First">
          <button>one</button>
        </Tooltip>
        <Tooltip text="Second">
          <button>two</button>
        </Tooltip>
      </>,
    );
    fireEvent.mouseEnter(screen.getByText('one'));
    act(() => vi.advanceTimersByTime(440));
    expect(screen.queryByRole('tooltip')).toBeNull();
    act(() => vi.advanceTimersByTime(20));
    expect(screen.getByRole('tooltip')).toHaveTextContent('First');
    fireEvent.mouseLeave(screen.getByText('one'));
    fireEvent.mouseEnter(screen.getByText('two'));
    expect(screen.getByRole('tooltip')).toHaveTextContent('Second');
    vi.useRealTimers();
  });
});

describe('confirm dialog', () => {
  it.each([
    ['destructive: Cancel carries the accent', 'destructive' as const, 'Cancel'],
    ['default: the confirm button carries the accent', 'default' as const, 'Delete'],
  ])('%s', (_name, tone, accented) => {
    const cancel = vi.fn();
    render(
      <ConfirmDialog title="Delete?" text="Gone for good." confirmLabel="Delete" tone={tone} onConfirm={() => {}} onCancel={cancel} />,
    );
    expect(screen.getByRole('button', { name: accented })).toHaveClass('bg-accent');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(cancel).toHaveBeenCalledOnce();
  });
});
