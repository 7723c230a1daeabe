// The text fields of the screens: one box in two densities (a form's field,
// a compact field inside a row or toolbar), red when its value is refused.
// All other attributes pass through to the <input>.
import { forwardRef, type InputHTMLAttributes } from 'react';

export type InputVariant = 'field' | 'compact';

const BOX = 'rounded-md border bg-inset-soft text-fg-strong placeholder:text-fg-faint focus:outline-none disabled:opacity-50';
const DENSITY: Record<InputVariant, string> = {
  field: 'px-2.5 py-1.5 text-sm',
  compact: 'px-2 py-1 text-sm',
};

export function inputClass(variant: InputVariant = 'field', invalid = false, extra = ''): string {
  const border = invalid ? 'border-danger focus:border-danger' : 'border-line-strong focus:border-accent-text';
  return [BOX, border, DENSITY[variant], extra].filter(Boolean).join(' ');
}

export interface TextInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'type'> {
  variant?: InputVariant;
  invalid?: boolean;
  type?: 'text' | 'number' | 'email' | 'url' | 'date' | 'time';
}

export const TextInput = forwardRef<HTMLInputElement, TextInputProps>(function TextInput(
  { variant = 'field', invalid = false, className = '', type = 'text', ...rest },
  ref,
) {
  return <input ref={ref} type={type} aria-invalid={invalid || undefined} className={inputClass(variant, invalid, className)} {...rest} />;
});

/** A number field: digits right-aligned in tabular figures. */
export const NumberInput = forwardRef<HTMLInputElement, Omit<TextInputProps, 'type'>>(function NumberInput(
  { className = '', ...rest },
  ref,
) {
  return <TextInput ref={ref} type="number" className={`tabular-nums ${className}`} {...rest} />;
});
