// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { STORAGE_KEYS } from '../foundation/storage';
import { DEFAULT_COLUMNS, readColumns, writeColumns } from './columns';

describe('timesheet columns choice', () => {
  it.each([
    ['nothing stored', null, DEFAULT_COLUMNS],
    ['not JSON', '{nope', DEFAULT_COLUMNS],
    ['a list', '[false]', DEFAULT_COLUMNS],
    ['some flags', '{"project":false}', { project: false, category: true, billable: true }],
    ['flags of the wrong type', '{"billable":"no","category":false}', { project: true, category: false, billable: true }],
  ])('%s', (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(STORAGE_KEYS.timesheetColumns, stored);
    expect(readColumns()).toEqual(expected);
  });

  it('survives a round trip through storage', () => {
    writeColumns({ project: false, category: false, billable: true });
    expect(readColumns()).toEqual({ project: false, category: false, billable: true });
  });
});
