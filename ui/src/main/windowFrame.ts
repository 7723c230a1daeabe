// The main window's frame as the desktop lays it out: which window buttons
// the page's title bar shows on each side.

export type WindowButton = 'minimize' | 'maximize' | 'close';

export interface ButtonLayout {
  start: WindowButton[];
  end: WindowButton[];
}

const BUTTONS: readonly string[] = ['minimize', 'maximize', 'close'];

function side(text: string, taken: Set<string>): WindowButton[] {
  const out: WindowButton[] = [];
  for (const raw of text.split(',')) {
    const name = raw.trim();
    // Parts the page has no use for (menu, icon, appmenu, spacer) are left out; each button shows once.
    if (!BUTTONS.includes(name) || taken.has(name)) continue;
    taken.add(name);
    out.push(name as WindowButton);
  }
  return out;
}

/** The buttons before the colon go to the bar's start, those after it to its end; with no colon all go to the start, as GTK does. */
export function buttonLayout(layout: string): ButtonLayout {
  const colon = layout.indexOf(':');
  const taken = new Set<string>();
  if (colon < 0) return { start: side(layout, taken), end: [] };
  const start = side(layout.slice(0, colon), taken);
  return { start, end: side(layout.slice(colon + 1), taken) };
}
