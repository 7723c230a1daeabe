import { SearchInput } from '../shared/controls/SearchInput';
import { useEffect, useRef, useState } from 'react';

export const SEARCH_DELAY_MS = 250;

/**
 * The search box: the draft reaches the filter 250 ms after the last
 * keystroke, trimmed (empty: no filter). A new search in the route replaces
 * the draft.
 */
export function SearchField({ value, onCommit }: { value: string | undefined; onCommit: (search: string | undefined) => void }) {
  const [draft, setDraft] = useState(value ?? '');
  const latest = useRef({ value, onCommit });
  latest.current = { value, onCommit };
  // The last search this box sent: the route coming back with it is our own
  // commit arriving, and keys typed since must not be replaced by it.
  const sent = useRef(value);

  useEffect(() => {
    if (value === sent.current) return;
    sent.current = value;
    setDraft((d) => (d.trim() === (value ?? '') ? d : (value ?? '')));
  }, [value]);

  useEffect(() => {
    const search = draft.trim() || undefined;
    if (search === latest.current.value) return;
    const timer = setTimeout(() => {
      sent.current = search;
      latest.current.onCommit(search);
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [draft]);

  return (
    <SearchInput
      label="Search descriptions and window titles"
      placeholder="Search descriptions and window titles"
      value={draft}
      onChange={setDraft}
      className="min-w-56 flex-1"
    />
  );
}
