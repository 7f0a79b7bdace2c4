import { X } from 'lucide-react';
import { useEffect, useId, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { trapTarget } from './focus';

export interface ActionDrawerProps {
  title: string;
  subtitle?: string;
  children?: ReactNode;
  footer?: ReactNode;
  /** Disables the backdrop and close button; Escape still asks onClose. */
  busy?: boolean;
  /** Asked on backdrop, close button and Escape; the caller decides. */
  onClose: () => void;
}

/**
 * A modal side drawer above the whole page. While mounted it keeps keyboard
 * focus inside itself; on unmount focus returns to the element that had it
 * when the drawer opened.
 */
export function ActionDrawer({ title, subtitle, children, footer, busy = false, onClose }: ActionDrawerProps) {
  const drawerRef = useRef<HTMLElement>(null);
  const titleId = useId();
  const subtitleId = useId();

  useEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    drawerRef.current?.focus();
    return () => {
      if (previous && previous.isConnected) previous.focus();
    };
  }, []);

  function onKeyDown(event: KeyboardEvent<HTMLDivElement>) {
    const drawer = drawerRef.current;
    if (!drawer) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onClose();
      return;
    }
    if (event.key !== 'Tab') return;
    const target = trapTarget(drawer, document.activeElement, event.shiftKey);
    if (target) {
      event.preventDefault();
      target.focus();
    }
  }

  return createPortal(
    <div className="drawer-layer" onKeyDown={onKeyDown}>
      <button
        type="button"
        className="drawer-backdrop"
        aria-label="关闭面板"
        tabIndex={-1}
        disabled={busy}
        onClick={onClose}
      />
      <section
        ref={drawerRef}
        className="drawer"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={subtitle ? subtitleId : undefined}
        aria-busy={busy || undefined}
        tabIndex={-1}
      >
        <header className="drawer__header">
          <div>
            <h2 id={titleId} className="drawer__title">
              {title}
            </h2>
            {subtitle && (
              <p id={subtitleId} className="drawer__subtitle">
                {subtitle}
              </p>
            )}
          </div>
          <button type="button" className="icon-button" aria-label="关闭" disabled={busy} onClick={onClose}>
            <X size={18} aria-hidden="true" />
          </button>
        </header>
        <div className="drawer__body">{children}</div>
        {footer && <footer className="drawer__footer">{footer}</footer>}
      </section>
    </div>,
    document.body,
  );
}
