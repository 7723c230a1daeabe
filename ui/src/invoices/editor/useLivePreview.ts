// The editor's preview: one quote and one rendering 400 ms after the draft
// last changed; only the answers to the latest request count. The last PDF
// stays on screen through a refusal or an unfinished line, but the quote
// goes: its amounts and total no longer belong to the lines as typed.
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../../foundation/bridge';
import { quoteInvoice, renderInvoicePreview } from '../api';
import type { DraftInput, Invoice } from '../types';

export const PREVIEW_DELAY_MS = 400;
export const UNFINISHED_LINES = 'Finish the highlighted line items to preview.';

export interface LivePreview {
  pdf: Uint8Array | null;
  quote: Invoice | null;
  stale: boolean;
  problem: string | null;
}

export function useLivePreview(draft: DraftInput | null): LivePreview {
  const [state, setState] = useState<LivePreview>({ pdf: null, quote: null, stale: false, problem: null });
  const latest = useRef(0);
  const draftText = draft ? JSON.stringify(draft) : null;

  useEffect(() => {
    const mine = ++latest.current;
    if (draftText === null) {
      setState((s) => ({ ...s, quote: null, stale: false, problem: UNFINISHED_LINES }));
      return;
    }
    setState((s) => ({ ...s, stale: true }));
    const timer = setTimeout(() => {
      const sent = JSON.parse(draftText) as DraftInput;
      // Lets tests and benchmarks see each quote-and-render pair go out.
      performance.mark('invoice-preview-sent');
      Promise.all([quoteInvoice(sent), renderInvoicePreview(sent)]).then(
        ([quote, pdf]) => {
          performance.mark('invoice-preview-answered');
          if (mine === latest.current) setState({ pdf, quote, stale: false, problem: null });
        },
        (e: unknown) => {
          if (mine === latest.current) setState((s) => ({ ...s, quote: null, stale: false, problem: errorText(e) }));
        },
      );
    }, PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [draftText]);

  return state;
}
