// The picker's open list: its options, flat or under group titles, the
// active one marked and the chosen one ticked.
import type { PickerGroup, PickerOption } from './pickerModel';
import { LIST_MAX } from './usePicker';

export function PickerList<V extends string | number>({
  listId,
  ariaLabel,
  flat,
  groups,
  value,
  active,
  upward,
  setActive,
  choose,
}: {
  listId: string;
  ariaLabel?: string;
  flat: PickerOption<V>[];
  groups?: PickerGroup<V>[];
  value: V;
  active: number;
  upward: boolean;
  setActive: (i: number) => void;
  choose: (i: number) => void;
}) {
  const renderOption = (o: PickerOption<V>, i: number) => (
    <li
      key={`${o.value}`}
      id={`${listId}-${i}`}
      role="option"
      aria-selected={o.value === value}
      aria-disabled={o.disabled || undefined}
      className={`flex cursor-default items-center gap-2 rounded px-2 py-1 ${
        i === active ? 'bg-surface-strong text-fg-strong' : ''
      } ${o.disabled ? 'opacity-40' : ''}`}
      onPointerEnter={() => !o.disabled && setActive(i)}
      onClick={() => choose(i)}
    >
      {o.colour && <span className="size-2 shrink-0 rounded-full" style={{ background: o.colour }} />}
      <span className="truncate">{o.label}</span>
      {o.value === value && <span className="ml-auto text-accent-text">✓</span>}
    </li>
  );

  let index = 0;
  return (
    <ul
      id={listId}
      role="listbox"
      aria-label={ariaLabel}
      className={`absolute right-0 z-40 min-w-full overflow-y-auto rounded-md border border-line-strong bg-panel p-1 text-sm shadow-xl ${
        upward ? 'bottom-full mb-1' : 'top-full mt-1'
      }`}
      style={{ maxHeight: LIST_MAX }}
    >
      {groups
        ? groups.map((g) => (
            <li key={g.title} role="presentation">
              <div className="px-2 pt-1.5 pb-0.5 text-[0.6875rem] tracking-wide text-fg-faint uppercase">{g.title}</div>
              <ul role="group" aria-label={g.title}>
                {g.options.map((o) => renderOption(o, index++))}
              </ul>
            </li>
          ))
        : flat.map(renderOption)}
    </ul>
  );
}
