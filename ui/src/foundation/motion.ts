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

/** Steps of the recording ring a cycle, and the time each one shows. */
export const RING_STEPS = 6;
export const RING_STEP_MS = 300;

// The recording ring moves in a few steps, set from a timer: a CSS animation,
// even one in steps, keeps the web view drawing frames at the display's rate
// for as long as it runs (three percent of a core all day).
function stepRings(doc: Document, step: number | null) {
  for (const dot of doc.querySelectorAll<HTMLElement>('.animate-recording')) {
    if (step === null) delete dot.dataset.ring;
    else dot.dataset.ring = String(step);
  }
}

/** Keeps the root element's data-motion in step with the page, and moves the
 * recording rings while it runs; answers the way to stop. */
export function watchMotion(win: Window = window): () => void {
  const doc = win.document;
  let ring: ReturnType<typeof setInterval> | null = null;
  let step = 0;
  const reduced = () => win.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
  const stopRings = () => {
    if (ring !== null) clearInterval(ring);
    ring = null;
    stepRings(doc, null);
  };
  const update = () => {
    const motion = motionFor(doc);
    doc.documentElement.dataset.motion = motion;
    if (motion === 'run' && !reduced()) {
      ring ??= setInterval(() => {
        step = (step + 1) % RING_STEPS;
        stepRings(doc, step);
      }, RING_STEP_MS);
    } else {
      stopRings();
    }
  };
  update();
  win.addEventListener('focus', update);
  win.addEventListener('blur', update);
  doc.addEventListener('visibilitychange', update);
  return () => {
    stopRings();
    win.removeEventListener('focus', update);
    win.removeEventListener('blur', update);
    doc.removeEventListener('visibilitychange', update);
  };
}
