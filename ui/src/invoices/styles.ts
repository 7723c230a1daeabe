// Class names shared by the invoice and client screens.
export const buttonPlain =
  'rounded-md border border-line-strong px-3 py-1.5 text-sm text-fg hover:bg-surface disabled:opacity-50 disabled:hover:bg-transparent';
export const buttonAccent =
  'rounded-md bg-accent px-3 py-1.5 text-sm font-medium text-accent-fg hover:bg-accent-dim disabled:opacity-50';
export const buttonDanger =
  'rounded-md border border-danger/50 px-3 py-1.5 text-sm text-danger hover:bg-danger-soft disabled:opacity-50';
export const input =
  'w-full rounded-md border border-line bg-inset px-2.5 py-1.5 text-sm text-fg-strong placeholder:text-fg-faint focus:border-accent-text focus:outline-none';
export const inputError = 'border-danger focus:border-danger';
export const headCell = 'px-3 py-2 text-left text-[0.6875rem] font-medium tracking-wide text-fg-soft uppercase';

/**
 * The type size of the "Amount due" figure in the invoice page's 320-pixel
 * panel: large while the text fits, smaller for longer amounts (a ten-digit
 * total needs 17 characters); the figure also wraps as a last resort.
 */
export function amountDueSize(text: string): string {
  if (text.length <= 13) return 'text-3xl';
  if (text.length <= 17) return 'text-2xl';
  return 'text-xl';
}
