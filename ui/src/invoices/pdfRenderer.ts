// The PDF renderer, loaded on first use and kept while the window lives. Its
// worker is a file of our own bundle, served from the program's own scheme.
import type * as PdfJs from 'pdfjs-dist';

export type PdfDocument = PdfJs.PDFDocumentProxy;
export type PdfPage = PdfJs.PDFPageProxy;

let loading: Promise<typeof PdfJs> | null = null;

export function loadPdfRenderer(): Promise<typeof PdfJs> {
  loading ??= Promise.all([import('pdfjs-dist'), import('pdfjs-dist/build/pdf.worker.min.mjs?url')]).then(
    ([lib, worker]) => {
      lib.GlobalWorkerOptions.workerSrc = worker.default;
      return lib;
    },
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

// One worker for every document: starting a worker per preview would load
// and compile the worker script again for each keystroke's PDF.
let worker: PdfJs.PDFWorker | null = null;

/** Opens a copy of the bytes: the renderer hands its buffer to the worker. */
export async function openPdf(bytes: Uint8Array): Promise<PdfDocument> {
  const lib = await loadPdfRenderer();
  worker ??= new lib.PDFWorker();
  // The page's policy forbids eval, so the renderer must not try it. The
  // embedded fonts are drawn as outlines: loading them into the page as font
  // faces again for every preview took longer than drawing the page.
  return lib.getDocument({ data: bytes.slice(), isEvalSupported: false, disableFontFace: true, worker }).promise;
}
