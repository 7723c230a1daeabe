import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SEARCH_DELAY_MS, SearchField } from './SearchField';

afterEach(() => vi.useRealTimers());

function Harness({ route, onCommit }: { route: string | undefined; onCommit: (s: string | undefined) => void }) {
  return <SearchField value={route} onCommit={onCommit} />;
}

describe('the search box', () => {
  it('keeps keys typed while its own commit travels through the route', () => {
    vi.useFakeTimers();
    const onCommit = vi.fn();
    const { rerender } = render(<Harness route={undefined} onCommit={onCommit} />);
    const box = screen.getByRole('searchbox');
    fireEvent.change(box, { target: { value: 'wire' } });
    act(() => vi.advanceTimersByTime(SEARCH_DELAY_MS));
    expect(onCommit).toHaveBeenLastCalledWith('wire');
    // A busy page: the next key lands before the route answers with "wire".
    fireEvent.change(box, { target: { value: 'wiref' } });
    rerender(<Harness route="wire" onCommit={onCommit} />);
    expect(box).toHaveValue('wiref');
    act(() => vi.advanceTimersByTime(SEARCH_DELAY_MS));
    expect(onCommit).toHaveBeenLastCalledWith('wiref');
  });

  it('takes a search that the route brings from elsewhere', () => {
    const { rerender } = render(<Harness route="atlas" onCommit={() => {}} />);
    const box = screen.getByRole('searchbox');
    expect(box).toHaveValue('atlas');
    rerender(<Harness route="review" onCommit={() => {}} />);
    expect(box).toHaveValue('review');
    rerender(<Harness route={undefined} onCommit={() => {}} />);
    expect(box).toHaveValue('');
  });
});
