// The picker's pure rules: its option records, the closed button's text, and
// how the keys move the active option.

export interface PickerOption<V extends string | number = string> {
  label: string;
  value: V;
  colour?: string;
  disabled?: boolean;
}

export interface PickerGroup<V extends string | number = string> {
  title: string;
  options: PickerOption<V>[];
}

export type PickerLook = 'field' | 'filter' | 'compact' | 'inline';

/** The text of the closed button: the chosen label, else the placeholder, else "Select…" for an empty value. */
export function pickerButtonText<V extends string | number>(options: PickerOption<V>[], value: V, placeholder?: string): string {
  const chosen = options.find((o) => o.value === value);
  if (chosen) return chosen.label;
  if (placeholder) return placeholder;
  return value === '' ? 'Select…' : String(value);
}

/** The next enabled index from `from` in direction `step`, wrapping around. */
export function nextEnabled<V extends string | number>(options: PickerOption<V>[], from: number, step: 1 | -1): number {
  for (let i = 1; i <= options.length; i++) {
    const j = (((from + step * i) % options.length) + options.length) % options.length;
    if (!options[j].disabled) return j;
  }
  return from;
}

/** The next enabled option after `from` whose label starts with the letter, else the first such. */
export function letterJump<V extends string | number>(options: PickerOption<V>[], from: number, letter: string): number {
  const l = letter.toLowerCase();
  const matches = (o: PickerOption<V>) => !o.disabled && o.label.toLowerCase().startsWith(l);
  for (let i = from + 1; i < options.length; i++) if (matches(options[i])) return i;
  const first = options.findIndex(matches);
  return first === -1 ? from : first;
}
