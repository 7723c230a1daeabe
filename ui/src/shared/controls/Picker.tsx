// The one drop-down choice of the interface: a combobox button and its list,
// in four looks, with the keyboard of a native select.
import { useId, useMemo } from 'react';
import { pickerButtonText, type PickerGroup, type PickerLook, type PickerOption } from './pickerModel';
import { PickerList } from './PickerList';
import { usePicker } from './usePicker';

export { letterJump, nextEnabled, pickerButtonText, type PickerGroup, type PickerLook, type PickerOption } from './pickerModel';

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
  const { open, active, setActive, upward, buttonRef, rootRef, choose, toggle, onKeyDown } = usePicker(flat, value, onChange, disabled);
  const listId = useId();

  const chosen = flat.find((o) => o.value === value);
  const empty = value === '' || value === undefined;
  const lookClass =
    LOOKS[look] +
    (look === 'filter' && !empty ? ' border-accent bg-accent-soft text-accent-text' : '') +
    (look === 'inline' && empty ? ' border border-dashed border-line-strong' : '');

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
        onClick={toggle}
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
        <PickerList
          listId={listId}
          ariaLabel={ariaLabel}
          flat={flat}
          groups={groups}
          value={value}
          active={active}
          upward={upward}
          setActive={setActive}
          choose={choose}
        />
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
