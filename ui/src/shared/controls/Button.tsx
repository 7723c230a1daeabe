// The one push button of the screens: a variant says what it does (primary,
// plain, ghost, danger, remove, link), a size how much room it has. Every other
// attribute (aria-*, type, title, data-*) passes through to the <button>.
// Rendered on the main thread of the web view like any component.
import { forwardRef, type ButtonHTMLAttributes } from 'react';

export type ButtonVariant = 'primary' | 'plain' | 'ghost' | 'danger' | 'remove' | 'link';
export type ButtonSize = 'md' | 'sm' | 'compact' | 'xs' | 'tiny' | 'icon' | 'bare';

const BASE = 'rounded-md focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-accent-text disabled:opacity-40';

const VARIANTS: Record<ButtonVariant, string> = {
  primary: 'bg-accent font-medium text-accent-fg hover:bg-accent-dim disabled:hover:bg-accent',
  plain: 'border border-line-strong text-fg hover:bg-surface disabled:hover:bg-transparent',
  ghost: 'text-fg-soft hover:bg-surface hover:text-fg-strong disabled:hover:bg-transparent',
  danger: 'border border-danger/50 text-danger hover:bg-danger-soft disabled:hover:bg-transparent',
  // A quiet ✕ beside a row's content that turns red under the pointer.
  remove: 'text-fg-faint hover:bg-danger-soft hover:text-danger disabled:hover:bg-transparent disabled:hover:text-fg-faint',
  link: 'text-accent-text hover:underline disabled:hover:no-underline',
};

// A link carries no box, so its size is only its text size.
const SIZES: Record<ButtonSize, string> = {
  md: 'px-3 py-1.5 text-sm',
  sm: 'px-2.5 py-1 text-sm',
  compact: 'px-2 py-1 text-sm',
  xs: 'px-2.5 py-1 text-xs',
  tiny: 'px-2 py-0.5 text-xs',
  icon: 'p-1',
  // Text-sized: a glyph or word set in running text, padded by its caller if at all.
  bare: '',
};
const LINK_SIZES: Record<ButtonSize, string> = {
  md: 'text-sm',
  sm: 'text-sm',
  compact: 'text-sm',
  xs: 'text-xs',
  tiny: 'text-xs',
  icon: '',
  bare: '',
};

/** The class list of a button; also for the few elements that only look like one (a file picker's label). */
export function buttonClass(variant: ButtonVariant = 'plain', size: ButtonSize = 'md', extra = ''): string {
  const sized = variant === 'link' ? LINK_SIZES[size] : SIZES[size];
  return [BASE, VARIANTS[variant], sized, extra].filter(Boolean).join(' ');
}

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = 'plain', size = 'md', className = '', type = 'button', ...rest },
  ref,
) {
  return <button ref={ref} type={type} className={buttonClass(variant, size, className)} {...rest} />;
});
