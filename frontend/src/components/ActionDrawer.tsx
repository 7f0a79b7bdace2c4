import { X } from 'lucide-react';
import { useId, useRef, useState, type FormEvent, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { OPEN_SURFACE_MARK } from './openSurface';
import { useModalLayer } from './useModalLayer';

/** The ways a drawer can be closed. */
export type CloseWay = 'escape' | 'backdrop' | 'button';

export interface ActionDrawerProps {
  title: string;
  subtitle?: string;
  children?: ReactNode;
  /**
   * The caller's buttons; as a function it is given the drawer's own close
   * request, so that a "取消" button asks the discard question too.
   */
  footer?: ReactNode | ((requestClose: () => void) => ReactNode);
  /** While busy the close ways not listed in `closeWhileBusy` are disabled or ignored. */
  busy?: boolean;
  /** Close ways that still work while busy; none by default. */
  closeWhileBusy?: ReadonlyArray<CloseWay>;
  /** Asked on the backdrop, the close button and Escape (as allowed above). */
  onClose: () => void;
  /** Accessible name of the close button; "关闭" by default. */
  closeLabel?: string;
  /** Accessible name of the backdrop; "关闭面板" by default. */
  backdropLabel?: string;
  /**
   * When set, closing first asks this question inside the drawer and closes
   * only on "放弃"; leave it unset while nothing would be lost.
   */
  discardQuestion?: string;
  /** Focused on opening instead of the drawer itself (unless a field inside already took the focus). */
  initialFocusRef?: RefObject<HTMLElement | null>;
  /** Makes body and footer one form; Enter in a field or a submit button calls this. */
  onSubmit?: () => void;
  /** Extra class on the panel, for a wider or narrower drawer. */
  className?: string;
}

/**
 * A modal side drawer above the whole page. While open the page behind is
 * inert and does not scroll, Escape and Tab are handled wherever the focus
 * is, and closing gives the focus back to the element that had it when the
 * drawer first rendered.
 */
export function ActionDrawer({
  title,
  subtitle,
  children,
  footer,
  busy = false,
  closeWhileBusy = [],
  onClose,
  closeLabel = '关闭',
  backdropLabel = '关闭面板',
  discardQuestion,
  initialFocusRef,
  onSubmit,
  className,
}: ActionDrawerProps) {
  const layerRef = useRef<HTMLDivElement>(null);
  const drawerRef = useRef<HTMLElement>(null);
  const keepRef = useRef<HTMLButtonElement>(null);
  const titleId = useId();
  const subtitleId = useId();
  const [asking, setAsking] = useState(false);

  const allowed = (way: CloseWay) => !busy || closeWhileBusy.includes(way);

  function requestClose(way: CloseWay) {
    if (!allowed(way)) return;
    if (discardQuestion && !busy) {
      setAsking(true);
      // The question's buttons exist after this render.
      queueMicrotask(() => keepRef.current?.focus());
      return;
    }
    onClose();
  }

  useModalLayer({
    layerRef,
    panelRef: drawerRef,
    initialFocusRef,
    onEscape: () => {
      if (asking) setAsking(false);
      else requestClose('escape');
    },
  });

  const content = (
    <>
      <div className="drawer__body">
        {asking && discardQuestion && (
          <div className="drawer__discard" role="alert">
            <p>{discardQuestion}</p>
            <div className="drawer__discard-actions">
              <button ref={keepRef} type="button" className="button" onClick={() => setAsking(false)}>
                继续编辑
              </button>
              <button type="button" className="button button--danger" onClick={onClose}>
                放弃
              </button>
            </div>
          </div>
        )}
        {children}
      </div>
      {footer && (
        <footer className="drawer__footer">{typeof footer === 'function' ? footer(() => requestClose('button')) : footer}</footer>
      )}
    </>
  );

  return createPortal(
    <div className="drawer-layer" ref={layerRef}>
      <button
        type="button"
        className="drawer-backdrop"
        aria-label={backdropLabel}
        tabIndex={-1}
        disabled={!allowed('backdrop')}
        onClick={() => requestClose('backdrop')}
      />
      <section
        ref={drawerRef}
        className={className ? `drawer ${className}` : 'drawer'}
        {...OPEN_SURFACE_MARK}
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
          <button
            type="button"
            className="icon-button"
            aria-label={closeLabel}
            disabled={!allowed('button')}
            onClick={() => requestClose('button')}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </header>
        {onSubmit ? (
          <form
            className="drawer__form"
            {...OPEN_SURFACE_MARK}
            noValidate
            onSubmit={(event: FormEvent<HTMLFormElement>) => {
              event.preventDefault();
              onSubmit();
            }}
          >
            {content}
          </form>
        ) : (
          content
        )}
      </section>
    </div>,
    document.body,
  );
}
