import { describe, expect, it } from 'vitest';
import { centsText } from './money';
import { amountDueSize } from './styles';

describe('the Amount due figure', () => {
  it.each([
    [1_234_56, 'text-3xl'],
    [9_999_999_99, 'text-3xl'],
    [1_234_567_890_12, 'text-2xl'],
    [499_999_999_995_00, 'text-xl'],
  ])('%i cents is set in %s', (cents, size) => {
    expect(amountDueSize(centsText(cents))).toBe(size);
  });
});
