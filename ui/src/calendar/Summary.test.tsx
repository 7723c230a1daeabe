import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Category } from '../foundation/types';
import { entriesSummary } from './model';
import { makeEntry } from '../test/fixtures';
import { Summary } from './Summary';
import { makeCategory } from '../test/fixtures';

// Listed as the program lists them: by sort value, then by name.
const catalog: Category[] = [
  makeCategory({ id: 'admin', name: 'Admin', sort: 1 }),
  makeCategory({ id: 'code', name: 'Code', sort: 2 }),
  makeCategory({ id: 'design', name: 'Design', sort: 2 }),
  makeCategory({ id: 'meet', name: 'Meetings', sort: 3 }),
];
const look = { categoryById: new Map(catalog.map((c) => [c.id, c])), colourOf: () => '#336699' };
const HOUR = 3_600_000;

function legend(hours: [string | null, number][]): string[] {
  const entries = hours.map(([categoryId, h], i) =>
    makeEntry({ id: `e${i}`, categoryId, startedAt: 0, endedAt: h * HOUR, status: 'approved' }),
  );
  const summary = entriesSummary(entries, 0, look, 100 * HOUR);
  const { container } = render(<Summary scale="day" summary={summary} target={8 * HOUR} processing={0} segments={[]} now={100 * HOUR} />);
  return [...container.querySelectorAll('li button span.truncate')].map((s) => s.textContent ?? '');
}

describe('the summary donut', () => {
  it.each([
    [
      'keeps category order whatever the sizes',
      [
        ['meet', 5],
        ['admin', 1],
        ['code', 3],
      ],
      ['Admin', 'Code', 'Meetings'],
    ],
    [
      'puts time without a category last, even the largest',
      [
        [null, 9],
        ['code', 1],
        ['admin', 2],
      ],
      ['Admin', 'Code', 'Uncategorized'],
    ],
    [
      'breaks equal sort values by the catalog order',
      [
        ['design', 4],
        ['code', 1],
      ],
      ['Code', 'Design'],
    ],
    [
      'sums entries of one category and drops empty ones',
      [
        ['code', 1],
        ['meet', 0],
        ['code', 2],
        ['admin', 1],
      ],
      ['Admin', 'Code'],
    ],
    [
      'folds what follows the third row into "Other", in order',
      [
        ['meet', 6],
        ['design', 5],
        [null, 4],
        ['code', 3],
        ['admin', 1],
      ],
      ['Admin', 'Code', 'Design', 'Other (2)'],
    ],
  ] as [string, [string | null, number][], string[]][])('%s', (_name, hours, labels) => {
    expect(legend(hours)).toEqual(labels);
  });
});
