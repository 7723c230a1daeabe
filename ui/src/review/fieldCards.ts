// What each field card of the review panel shows: the value, its options and
// the engine's suggestion, looked up in the catalog.
import type { Category, Project } from '../foundation/types';
import { fieldOptions, fieldSuggestion, type FieldOption } from './model';
import type { EntryDetail, ReviewField } from './types';

export interface ReviewCatalog {
  categories: Category[];
  projects: Project[];
  categoryById: Map<string, Category>;
  projectById: Map<string, Project>;
}

export function fieldCard(detail: EntryDetail, catalog: ReviewCatalog, field: ReviewField) {
  const entry = detail.entry;
  const lookup = (id: string) => (field === 'category' ? catalog.categoryById.get(id) : catalog.projectById.get(id));
  const suggestion = fieldSuggestion(detail, field);
  const suggested = suggestion.kind === 'suggested' ? suggestion.suggestion : null;
  const options = fieldOptions(field, catalog, suggested);
  const value = field === 'category' ? entry.categoryId : entry.projectId;
  const item = value ? lookup(value) : undefined;
  const suggestedItem = suggested?.valueId ? lookup(suggested.valueId) : undefined;
  return { field, suggestion, options, value, item, suggestedItem };
}

/** The choices in the order their number keys pick them: rated rows first, then the chips. */
export const numbered = (options: FieldOption[]) => {
  const first = options.slice(0, 3);
  return [...first.filter((o) => o.confidence !== undefined), ...first.filter((o) => o.confidence === undefined)];
};
