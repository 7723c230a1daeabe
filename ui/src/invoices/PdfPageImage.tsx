// One page of the viewer: a white sheet drawn at the screen's pixel density,
// the first at once, the others when they come near the visible area and the
// first is done (they would share the renderer with it).
import { useEffect, useRef, useState } from 'react';
import type { PdfDocument } from './pdfRenderer';

const NEAR_PX = 900;
const LETTER_RATIO = 11 / 8.5;

function useNear(eager: boolean) {
  const ref = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(eager);
  useEffect(() => {
    if (near || !ref.current) return;
    if (typeof IntersectionObserver === 'undefined') {
      setNear(true);
      return;
    }
    const observer = new IntersectionObserver((seen) => seen.some((s) => s.isIntersecting) && setNear(true), {
      rootMargin: `${NEAR_PX}px 0px`,
    });
    observer.observe(ref.current);
    return () => observer.disconnect();
  }, [near]);
  return [ref, near] as const;
}

export function PdfPageImage({
  doc,
  index,
  count,
  width,
  eager,
  held = false,
  onSettled,
}: {
  doc: PdfDocument;
  index: number;
  count: number;
  width: number;
  eager: boolean;
  /** Waits with drawing while set. */
  held?: boolean;
  /** Told when this page has been drawn, or has failed to. */
  onSettled?: (doc: PdfDocument) => void;
}) {
  const [ref, near] = useNear(eager);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [ratio, setRatio] = useState(LETTER_RATIO);
  const settled = useRef(onSettled);
  settled.current = onSettled;

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!near || held || !canvas) return;
    let cancelled = false;
    let cancel: (() => void) | null = null;
    void (async () => {
      try {
        const page = await doc.getPage(index);
        if (cancelled) return;
        const base = page.getViewport({ scale: 1 });
        setRatio(base.height / base.width);
        const density = window.devicePixelRatio || 1;
        const viewport = page.getViewport({ scale: (width / base.width) * density });
        // Drawn off screen and copied in at the end, so the shown page stays
        // whole until its replacement is ready.
        const drawing = document.createElement('canvas');
        drawing.width = Math.floor(viewport.width);
        drawing.height = Math.floor(viewport.height);
        // The print intent draws in one pass; the display intent waits for an
        // animation frame between slices, which a busy or hidden window
        // hands out slowly.
        const task = page.render({ canvas: drawing, viewport, intent: 'print' });
        cancel = () => task.cancel();
        await task.promise;
        if (cancelled) return;
        canvas.width = drawing.width;
        canvas.height = drawing.height;
        canvas.getContext('2d')?.drawImage(drawing, 0, 0);
        // Lets a benchmark see when a page has really been drawn.
        performance.mark('invoice-page-drawn', { detail: index });
      } catch (error) {
        if (!cancelled) console.error('Invoice page failed to render', error);
      }
      if (!cancelled) settled.current?.(doc);
    })();
    return () => {
      cancelled = true;
      cancel?.();
    };
  }, [doc, index, width, near, held]);

  return (
    <div ref={ref} className="shrink-0 overflow-hidden rounded-md bg-white shadow-md" style={{ width, height: width * ratio }}>
      <canvas ref={canvasRef} role="img" aria-label={`Page ${index} of ${count}`} className="block size-full" />
    </div>
  );
}
