// Class names shared by the invoice and client screens (buttons are shared/controls' Button).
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
