// Endless animations (the recording pulse, the "processing" shimmer, pulsing
// dots, spinners) cost a repaint on every frame for as long as they run, even
// in a window nobody looks at. The root element says whether they may run:
// data-motion="run" while the page is visible and its window has the
// keyboard focus, "rest" otherwise; the style sheet pauses every endless
// animation at rest and drops them under reduced motion.

export type Motion = 'run' | 'rest';

interface PageState {
  visibilityState: DocumentVisibilityState;
  hasFocus(): boolean;
}

export function motionFor(page: PageState): Motion {
  return page.visibilityState === 'visible' && page.hasFocus() ? 'run' : 'rest';
}

/** Keeps the root element's data-motion in step with the page; answers the way to stop. */
export function watchMotion(win: Window = window): () => void {
  const doc = win.document;
  const update = () => {
    doc.documentElement.dataset.motion = motionFor(doc);
  };
  update();
  win.addEventListener('focus', update);
  win.addEventListener('blur', update);
  doc.addEventListener('visibilitychange', update);
  return () => {
    win.removeEventListener('focus', update);
    win.removeEventListener('blur', update);
    doc.removeEventListener('visibilitychange', update);
  };
}
