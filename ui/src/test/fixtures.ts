// Records for tests: a pending, categorised entry with the given fields over it.
import type { TimeEntry } from '../foundation/types';

export function makeEntry(fields: Partial<TimeEntry>): TimeEntry {
  return {
    id: 'e1',
    startedAt: 0,
    endedAt: 1000,
    description: '',
    categoryId: 'c1',
    projectId: null,
    status: 'pending',
    approvedBy: null,
    source: 'auto',
    billable: false,
    invoiceId: null,
    createdAt: 0,
    updatedAt: 0,
    deletedAt: null,
    descriptionOrigin: 'auto',
    ...fields,
  };
}
