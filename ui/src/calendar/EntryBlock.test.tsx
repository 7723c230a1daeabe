import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { makeEntry } from '../test/fixtures';
import { EntryBlock } from './EntryBlock';

// One observer for the whole page; the test says which elements scroll into view.
const observed = new Set<Element>();
let report: IntersectionObserverCallback = () => undefined;
vi.stubGlobal(
  'IntersectionObserver',
  class {
    constructor(callback: IntersectionObserverCallback) {
      report = callback;
    }
    observe(e: Element) {
      observed.add(e);
    }
    unobserve(e: Element) {
      observed.delete(e);
    }
    disconnect() {}
  },
);

const inView = (e: Element, isIntersecting: boolean) =>
  act(() => report([{ target: e, isIntersecting } as IntersectionObserverEntry], {} as IntersectionObserver));

const noLabels = { category: null, project: null };

describe('the shimmer of blocks still being categorized', () => {
  it('runs only on the blocks in view, and never on other blocks', () => {
    const blocks = (['processing', 'processing', 'pending'] as const).map((status, i) => (
      <EntryBlock
        key={i}
        entry={makeEntry({ id: `e${i}` })}
        status={status}
        end={makeEntry({}).endedAt ?? 0}
        top={i * 80}
        height={60}
        narrow={false}
        selected={false}
        labels={noLabels}
        onSelect={() => undefined}
      />
    ));
    const { container } = render(<div>{blocks}</div>);
    const [first, second, other] = [...container.querySelectorAll('button')];
    const shimmering = () => [first, second, other].map((b) => b.classList.contains('animate-shimmer'));

    expect(observed).toEqual(new Set([first, second]));
    expect(shimmering()).toEqual([false, false, false]);

    inView(first, true);
    expect(shimmering()).toEqual([true, false, false]);

    inView(first, false);
    inView(second, true);
    expect(shimmering()).toEqual([false, true, false]);
  });
});
