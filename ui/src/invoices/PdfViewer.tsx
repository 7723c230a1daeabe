// A pannable, zoomable column of page images drawn from PDF bytes. New bytes
// replace the shown document only once they have opened, so the old pages
// stay visible meanwhile.
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { countText } from '../shared/format';
import { openPdf, type PdfDocument } from './pdfRenderer';
import { PdfPageImage } from './PdfPageImage';
import { Button } from '../shared/controls/Button';

export const ZOOM_STEPS = [0.5, 0.75, 1, 1.25, 1.5, 2] as const;
const RELEASE_AFTER_MS = 1000;
const SETTLE_MS = 80;

/** The width of every page: the area less its padding, zoomed, never below 200 pixels. */
export const pageWidth = (areaWidth: number, zoom: number) => Math.max(200, (areaWidth - 16) * zoom);

function useSettledWidth() {
  const ref = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const area = ref.current;
    if (!area) return;
    setWidth(area.clientWidth);
    if (typeof ResizeObserver === 'undefined') return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const observer = new ResizeObserver(() => {
      clearTimeout(timer);
      timer = setTimeout(() => setWidth(area.clientWidth), SETTLE_MS);
    });
    observer.observe(area);
    return () => {
      clearTimeout(timer);
      observer.disconnect();
    };
  }, []);
  return [ref, width] as const;
}

function useDocument(bytes: Uint8Array | null) {
  const [doc, setDoc] = useState<PdfDocument | null>(null);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);
  const shown = useRef<PdfDocument | null>(null);

  useEffect(() => {
    if (!bytes || bytes.length === 0) return;
    const mine = ++latest.current;
    openPdf(bytes).then(
      (opened) => {
        if (mine !== latest.current) {
          void opened.destroy();
          return;
        }
        // Lets a benchmark tell opening the bytes apart from drawing the pages.
        performance.mark('invoice-pdf-opened');
        const old = shown.current;
        shown.current = opened;
        setDoc(opened);
        setError(null);
        if (old) setTimeout(() => void old.destroy(), RELEASE_AFTER_MS);
      },
      (e: unknown) => {
        if (mine === latest.current) setError(errorText(e));
      },
    );
  }, [bytes]);

  useEffect(
    () => () => {
      latest.current++;
      void shown.current?.destroy();
    },
    [],
  );
  return { doc, error };
}

export function PdfViewer({
  bytes,
  stale = false,
  label,
  placeholder = 'Preparing preview...',
}: {
  bytes: Uint8Array | null;
  stale?: boolean;
  label: string;
  placeholder?: string;
}) {
  const { doc, error } = useDocument(bytes);
  // The document whose first page is drawn: until then the first page has the renderer to itself.
  const [firstDrawn, setFirstDrawn] = useState<PdfDocument | null>(null);
  const [zoomIndex, setZoomIndex] = useState(2);
  const [areaRef, areaWidth] = useSettledWidth();
  const zoom = ZOOM_STEPS[zoomIndex];
  const width = pageWidth(areaWidth, zoom);
  const pages = doc?.numPages ?? 0;

  return (
    <div className="flex h-full min-h-0 flex-col bg-inset-soft">
      <div className="flex items-center gap-3 border-b border-line px-3 py-1.5 text-xs text-fg-soft">
        {doc && <span>{countText(pages, 'page')}</span>}
        {stale && <span className="text-accent-text">Updating...</span>}
        <div className="ml-auto flex items-center gap-1.5">
          <Button
            variant="plain"
            size="bare"
            className="size-6 text-sm"
            aria-label="Zoom out"
            disabled={zoomIndex === 0}
            onClick={() => setZoomIndex(zoomIndex - 1)}
          >
            -
          </Button>
          <span className="w-10 text-center tabular-nums">{Math.round(zoom * 100)}%</span>
          <Button
            variant="plain"
            size="bare"
            className="size-6 text-sm"
            aria-label="Zoom in"
            disabled={zoomIndex === ZOOM_STEPS.length - 1}
            onClick={() => setZoomIndex(zoomIndex + 1)}
          >
            +
          </Button>
        </div>
      </div>
      <div ref={areaRef} className="min-h-0 flex-1 overflow-auto p-2">
        {error && (
          <div role="alert" className="m-2 rounded-md bg-danger-soft px-3 py-2 text-sm text-danger">
            The preview could not be displayed: {error}
          </div>
        )}
        {doc ? (
          <div
            role="group"
            aria-label={label}
            className={`mx-auto flex flex-col items-center gap-4 transition-opacity ${stale ? 'opacity-70' : ''}`}
            style={{ width }}
          >
            {Array.from({ length: pages }, (_, i) => (
              <PdfPageImage
                key={i}
                doc={doc}
                index={i + 1}
                count={pages}
                width={width}
                eager={i === 0}
                held={i > 0 && firstDrawn !== doc}
                onSettled={i === 0 ? setFirstDrawn : undefined}
              />
            ))}
          </div>
        ) : (
          !error && <div className="flex h-full items-center justify-center p-6 text-center text-sm text-fg-soft">{placeholder}</div>
        )}
      </div>
    </div>
  );
}
