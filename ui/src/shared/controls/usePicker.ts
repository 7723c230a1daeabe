// The picker's open list: whether it is open and which way, the active
// option, choosing, closing on a press outside, and the keyboard.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { letterJump, nextEnabled, type PickerOption } from './pickerModel';

export const LIST_MAX = 240;

export function usePicker<V extends string | number>(
  flat: PickerOption<V>[],
  value: V,
  onChange: (value: V) => void,
  disabled: boolean | undefined,
) {
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const [upward, setUpward] = useState(false);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const rootRef = useRef<HTMLDivElement>(null);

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

  const toggle = () => (open ? setOpen(false) : openList());
  return { open, active, setActive, upward, buttonRef, rootRef, choose, toggle, onKeyDown };
}
