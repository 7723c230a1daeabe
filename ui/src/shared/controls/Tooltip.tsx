import { cloneElement, useEffect, useId, useLayoutEffect, useRef, useState, type ReactElement } from 'react';
import { createPortal } from 'react-dom';

export type Side = 'top' | 'bottom' | 'left' | 'right';

const OPEN_DELAY_MS = 450;
const WARM_MS = 300;
const GAP = 6;
const MARGIN = 8;

// Only one tooltip is open at a time; one that closed moments ago makes the next open at once.
let closeOpen: (() => void) | null = null;
let lastClosedAt = -Infinity;

const FALLBACKS: Record<Side, Side[]> = {
  top: ['top', 'bottom', 'right', 'left'],
  bottom: ['bottom', 'top', 'right', 'left'],
  left: ['left', 'right', 'bottom', 'top'],
  right: ['right', 'left', 'bottom', 'top'],
};

interface Box {
  width: number;
  height: number;
}

/** Where the tooltip goes: the preferred side, else the opposite, else the other two; kept inside the window. */
export function placeTooltip(anchor: DOMRect, tip: Box, viewport: Box, preferred: Side = 'top') {
  const fits: Record<Side, boolean> = {
    top: anchor.top - GAP - tip.height >= MARGIN,
    bottom: anchor.bottom + GAP + tip.height <= viewport.height - MARGIN,
    left: anchor.left - GAP - tip.width >= MARGIN,
    right: anchor.right + GAP + tip.width <= viewport.width - MARGIN,
  };
  const side = FALLBACKS[preferred].find((s) => fits[s]) ?? preferred;
  let left =
    side === 'left'
      ? anchor.left - GAP - tip.width
      : side === 'right'
        ? anchor.right + GAP
        : anchor.left + anchor.width / 2 - tip.width / 2;
  let top =
    side === 'top'
      ? anchor.top - GAP - tip.height
      : side === 'bottom'
        ? anchor.bottom + GAP
        : anchor.top + anchor.height / 2 - tip.height / 2;
  left = Math.min(Math.max(left, MARGIN), viewport.width - MARGIN - tip.width);
  top = Math.min(Math.max(top, MARGIN), viewport.height - MARGIN - tip.height);
  return { side, left, top };
}

interface TooltipProps {
  text: string;
  side?: Side;
  children: ReactElement<Record<string, unknown>>;
}

export function Tooltip({ text, side = 'top', children }: TooltipProps) {
  const [open, setOpen] = useState(false);
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);
  const anchorRef = useRef<HTMLElement | null>(null);
  const tipRef = useRef<HTMLDivElement | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const id = useId();

  const close = () => {
    clearTimeout(timer.current);
    setOpen((was) => {
      if (was) lastClosedAt = performance.now();
      return false;
    });
  };
  const show = () => {
    clearTimeout(timer.current);
    if (closeOpen && closeOpen !== close) closeOpen();
    closeOpen = close;
    setOpen(true);
  };
  const showSoon = () => {
    if (performance.now() - lastClosedAt < WARM_MS) return show();
    clearTimeout(timer.current);
    timer.current = setTimeout(show, OPEN_DELAY_MS);
  };

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && close();
    window.addEventListener('keydown', onKey);
    window.addEventListener('scroll', close, true);
    window.addEventListener('resize', close);
    document.addEventListener('mouseleave', close);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('scroll', close, true);
      window.removeEventListener('resize', close);
      document.removeEventListener('mouseleave', close);
    };
  }, [open]);
  useEffect(() => () => clearTimeout(timer.current), []);

  useLayoutEffect(() => {
    if (!open || !anchorRef.current || !tipRef.current) return;
    const tip = tipRef.current.getBoundingClientRect();
    const p = placeTooltip(
      anchorRef.current.getBoundingClientRect(),
      tip,
      {
        width: window.innerWidth,
        height: window.innerHeight,
      },
      side,
    );
    setPos({ left: p.left, top: p.top });
  }, [open, side]);

  const own = children.props;
  const sameAsName = own['aria-label'] === text;
  const anchor = cloneElement(children, {
    ref: (node: HTMLElement | null) => {
      anchorRef.current = node;
    },
    onMouseEnter: (e: unknown) => {
      (own.onMouseEnter as ((e: unknown) => void) | undefined)?.(e);
      showSoon();
    },
    onMouseLeave: (e: unknown) => {
      (own.onMouseLeave as ((e: unknown) => void) | undefined)?.(e);
      close();
    },
    onFocus: (e: { target: Element }) => {
      (own.onFocus as ((e: unknown) => void) | undefined)?.(e);
      if (e.target.matches?.(':focus-visible')) show();
    },
    onBlur: (e: unknown) => {
      (own.onBlur as ((e: unknown) => void) | undefined)?.(e);
      close();
    },
    onPointerDown: (e: unknown) => {
      (own.onPointerDown as ((e: unknown) => void) | undefined)?.(e);
      close();
    },
    'aria-describedby': open && !sameAsName ? id : own['aria-describedby'],
  });

  return (
    <>
      {anchor}
      {open &&
        createPortal(
          <div
            ref={tipRef}
            id={id}
            role="tooltip"
            className="pointer-events-none fixed z-50 max-w-[16rem] rounded-md border border-line bg-panel px-2 py-1 text-xs text-fg-strong shadow-lg"
            style={{ left: pos?.left ?? -9999, top: pos?.top ?? -9999 }}
          >
            {text}
          </div>,
          document.body,
        )}
    </>
  );
}
