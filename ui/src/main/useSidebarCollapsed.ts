// Whether the main window's sidebar is collapsed: the user's stored choice,
// else collapsed while the window is narrow.
import { useState } from 'react';
import { useMediaQuery } from '../foundation/hooks';
import { readStored, STORAGE_KEYS, writeStored } from '../foundation/storage';

export const NARROW_QUERY = '(max-width: 959px)';

/** The stored choice, else collapsed on narrow windows. */
export function useSidebarCollapsed(): [boolean, (c: boolean) => void] {
  const narrow = useMediaQuery(NARROW_QUERY);
  const [stored, setStored] = useState(() => readStored(STORAGE_KEYS.sidebarCollapsed));
  const collapsed = stored === null ? narrow : stored === '1';
  const set = (c: boolean) => {
    const word = c ? '1' : '0';
    writeStored(STORAGE_KEYS.sidebarCollapsed, word);
    setStored(word);
  };
  return [collapsed, set];
}
