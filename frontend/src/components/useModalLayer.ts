// What every modal layer (drawer, dialog) does for the keyboard user:
//  - remembers the element that had the focus when the layer first rendered
//    (before any field inside could take it) and gives it back on closing;
//  - focuses the initial element, or the panel, unless the focus is already
//    inside (a field that focused itself keeps it);
//  - makes everything outside the layer inert and stops the page scrolling;
//  - handles Escape and Tab at the document, so they work wherever the
//    focus is, and only for the topmost layer when layers are stacked.

import { useLayoutEffect, useRef, type RefObject } from 'react';
import { trapTarget } from './focus';

const stack: object[] = [];

export interface ModalLayerOptions {
  /** The whole layer (backdrop and panel); everything outside turns inert. */
  layerRef: RefObject<HTMLElement | null>;
  /** The panel that keeps the focus. */
  panelRef: RefObject<HTMLElement | null>;
  /** Asked on Escape. */
  onEscape: () => void;
  /** Focused on opening instead of the panel. */
  initialFocusRef?: RefObject<HTMLElement | null>;
}

export function useModalLayer({ layerRef, panelRef, onEscape, initialFocusRef }: ModalLayerOptions): void {
  const opener = useRef<Element | null | undefined>(undefined);
  if (opener.current === undefined) opener.current = document.activeElement;
  const escapeRef = useRef(onEscape);
  escapeRef.current = onEscape;

  useLayoutEffect(() => {
    const token = {};
    stack.push(token);
    const layer = layerRef.current;
    const madeInert: Element[] = [];
    if (layer) {
      for (const sibling of Array.from(document.body.children)) {
        if (sibling === layer || sibling.contains(layer) || sibling.hasAttribute('inert')) continue;
        sibling.setAttribute('inert', '');
        madeInert.push(sibling);
      }
    }
    document.documentElement.classList.add('modal-open');

    const panel = panelRef.current;
    if (panel && !panel.contains(document.activeElement)) {
      (initialFocusRef?.current ?? panel).focus();
    }

    function onKeyDown(event: KeyboardEvent) {
      if (stack[stack.length - 1] !== token) return;
      const current = panelRef.current;
      if (!current) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        escapeRef.current();
        return;
      }
      if (event.key !== 'Tab') return;
      const target = trapTarget(current, document.activeElement, event.shiftKey);
      if (target) {
        event.preventDefault();
        target.focus();
      }
    }
    document.addEventListener('keydown', onKeyDown);

    return () => {
      document.removeEventListener('keydown', onKeyDown);
      const at = stack.indexOf(token);
      if (at >= 0) stack.splice(at, 1);
      for (const element of madeInert) element.removeAttribute('inert');
      if (stack.length === 0) document.documentElement.classList.remove('modal-open');
      const previous = opener.current;
      if (previous instanceof HTMLElement && previous.isConnected) previous.focus();
    };
    // The layer is set up once for its lifetime.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
