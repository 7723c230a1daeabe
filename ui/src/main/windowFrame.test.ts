import { describe, expect, it } from 'vitest';
import { buttonLayout } from './windowFrame';

describe('buttonLayout', () => {
  it.each([
    ['GTK default', 'menu:minimize,maximize,close', [], ['minimize', 'maximize', 'close']],
    ['GNOME default', 'appmenu:close', [], ['close']],
    ['buttons at the start', 'close,minimize,maximize:', ['close', 'minimize', 'maximize'], []],
    ['both sides, spaces and unknown parts', 'close, icon : spacer,maximize', ['close'], ['maximize']],
    ['no colon puts everything at the start', 'minimize,close', ['minimize', 'close'], []],
    ['a button named twice shows once', 'close:close,minimize', ['close'], ['minimize']],
    ['nothing asked for', '', [], []],
  ])('%s', (_name, layout, start, end) => {
    expect(buttonLayout(layout)).toEqual({ start, end });
  });
});
