// Whether an element is inside the viewport (its scrolling ancestors'
// clips included), through one IntersectionObserver shared by every element
// that asks: a week of several hundred blocks costs one observer, not one each.
import { useEffect, useRef, useState } from 'react';

type Listener = (inView: boolean) => void;

const listeners = new Map<Element, Listener>();
let shared: IntersectionObserver | null = null;

function observer(): IntersectionObserver | null {
  if (shared || typeof IntersectionObserver === 'undefined') return shared;
  shared = new IntersectionObserver((records) => {
    for (const r of records) listeners.get(r.target)?.(r.isIntersecting);
  });
  return shared;
}

/**
 * A ref to attach and whether its element is in view; only while `watch` is
 * true, and false otherwise. Without IntersectionObserver every element counts
 * as in view.
 */
export function useInView<T extends Element>(watch: boolean): [React.RefObject<T | null>, boolean] {
  const ref = useRef<T | null>(null);
  const [inView, setInView] = useState(false);
  useEffect(() => {
    const element = ref.current;
    if (!watch || !element) return;
    const o = observer();
    if (!o) {
      setInView(true);
      return;
    }
    listeners.set(element, setInView);
    o.observe(element);
    return () => {
      o.unobserve(element);
      listeners.delete(element);
      setInView(false);
    };
  }, [watch]);
  return [ref, watch && inView];
}
