import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';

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

interface PickerProps<V extends string | number> {
  value: V;
  onChange: (value: V) => void;
  options?: PickerOption<V>[];
  groups?: PickerGroup<V>[];
  placeholder?: string;
  look?: PickerLook;
  disabled?: boolean;
  ariaLabel?: string;
  id?: string;
}

const LIST_MAX = 240;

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

const LOOKS: Record<PickerLook, string> = {
  field: 'w-full justify-between rounded-md border border-line-strong bg-inset-soft px-3 py-1.5',
  filter: 'w-40 justify-between rounded-md border border-line px-2.5 py-1',
  compact: 'justify-between gap-2 rounded-md border border-line px-2 py-1 text-xs',
  inline: 'gap-1 rounded px-1.5 py-0.5',
};

export function Picker<V extends string | number>({
  value,
  onChange,
  options = [],
  groups,
  placeholder,
  look = 'field',
  disabled,
  ariaLabel,
  id,
}: PickerProps<V>) {
  const flat = useMemo(() => (groups ? groups.flatMap((g) => g.options) : options), [groups, options]);
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const [upward, setUpward] = useState(false);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const listId = useId();

  const openList = () => {
    if (disabled || flat.length === 0) return;
    const chosen = flat.findIndex((o) => o.value === value);
    setActive(chosen >= 0 ? chosen : Math.max(0, nextEnabled(flat, -1, 1)));
    const rect = buttonRef.current?.getBoundingClientRect();
    if (rect) {
      const below = window.innerHeight - rect.bottom;
      setUpward(below < LIST_MAX && rect.top > below);
    }
    setOpen(true);
  };
  const choose = (i: number) => {
    const option = flat[i];
    if (!option || option.disabled) return;
    onChange(option.value);
    setOpen(false);
    buttonRef.current?.focus();
  };

  useEffect(() => {
    if (!open) return;
    const outside = (e: PointerEvent) => {
      if (!rootRef.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', outside);
    return () => document.removeEventListener('pointerdown', outside);
  }, [open]);

  const onKeyDown = (e: KeyboardEvent) => {
    if (!open) {
      if (['ArrowDown', 'ArrowUp', 'Enter', ' '].includes(e.key)) {
        e.preventDefault();
        openList();
      }
      return;
    }
    const first = nextEnabled(flat, -1, 1);
    const last = nextEnabled(flat, flat.length, -1);
    switch (e.key) {
      case 'ArrowDown':
        e.preventDefault();
        setActive((i) => nextEnabled(flat, i, 1));
        break;
      case 'ArrowUp':
        e.preventDefault();
        setActive((i) => nextEnabled(flat, i, -1));
        break;
      case 'Home':
        e.preventDefault();
        setActive(first);
        break;
      case 'End':
        e.preventDefault();
        setActive(last);
        break;
      case 'Enter':
      case ' ':
        e.preventDefault();
        choose(active);
        break;
      case 'Escape':
        e.preventDefault();
        setOpen(false);
        buttonRef.current?.focus();
        break;
      case 'Tab':
        setOpen(false);
        break;
      default:
        if (e.key.length === 1 && /\S/.test(e.key)) setActive((i) => letterJump(flat, i, e.key));
    }
  };

  const chosen = flat.find((o) => o.value === value);
  const empty = value === '' || value === undefined;
  const lookClass =
    LOOKS[look] +
    (look === 'filter' && !empty ? ' border-accent bg-accent-soft text-accent-text' : '') +
    (look === 'inline' && empty ? ' border border-dashed border-line-strong' : '');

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
    <div ref={rootRef} className={`relative ${look === 'field' ? 'w-full' : 'inline-block'}`}>
      <button
        ref={buttonRef}
        id={id}
        type="button"
        role="combobox"
        aria-label={ariaLabel}
        aria-expanded={open}
        aria-controls={listId}
        aria-activedescendant={open ? `${listId}-${active}` : undefined}
        disabled={disabled}
        onClick={() => (open ? setOpen(false) : openList())}
        onKeyDown={onKeyDown}
        className={`flex items-center text-left text-sm disabled:opacity-50 ${lookClass}`}
      >
        {chosen?.colour && <span className="mr-2 size-2 shrink-0 rounded-full" style={{ background: chosen.colour }} />}
        <span className="truncate">{pickerButtonText(flat, value, placeholder)}</span>
        <span aria-hidden className="ml-2 text-fg-soft">
          ▾
        </span>
      </button>
      {open && (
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
      )}
    </div>
  );
}

interface FilterPickerProps<V extends string | number> extends PickerProps<V> {
  name: string;
}

/** A picker whose first option, the empty value, means no filter and carries the filter's name. */
export function FilterPicker<V extends string | number>({ name, options = [], ...rest }: FilterPickerProps<V>) {
  const withNone = options.some((o) => o.value === '') ? options : [{ label: name, value: '' as V }, ...options];
  return <Picker look="filter" ariaLabel={name} {...rest} options={withNone} />;
}
