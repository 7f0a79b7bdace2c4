import { X } from 'lucide-react';
import { useId, useRef, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { OPEN_SURFACE_MARK } from './openSurface';
import { useModalLayer } from './useModalLayer';

export interface ModalDialogProps {
  title: string;
  /** Shown under the title and read as the dialog's description. */
  description?: ReactNode;
  /** Drawn before the title (decorative). */
  icon?: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  /** Asked by the dimming layer, the close button and Escape. */
  onClose: () => void;
  /** While busy: Escape is ignored; layer and close button follow `closeWhileBusy`. */
  busy?: boolean;
  /** Whether layer and close button still close while busy (default true). */
  closeWhileBusy?: boolean;
  /** Whether Escape closes the dialog (default true); a form that must not be lost by a key sets false. */
  closeOnEscape?: boolean;
  /** Accessible name of the dimming layer; "关闭" by default. */
  layerLabel?: string;
  initialFocusRef?: RefObject<HTMLElement | null>;
  /** 'alert' for a dialog that asks to confirm something dangerous. */
  role?: 'dialog' | 'alertdialog';
  className?: string;
}

/**
 * A modal dialog centred over a dimming layer, with the same keyboard rules
 * as the drawer: the page behind is inert, Tab stays inside, Escape asks
 * onClose, and the focus returns to the opener.
 */
export function ModalDialog({
  title,
  description,
  icon,
  children,
  footer,
  onClose,
  busy = false,
  closeWhileBusy = true,
  closeOnEscape = true,
  layerLabel = '关闭',
  initialFocusRef,
  role = 'dialog',
  className,
}: ModalDialogProps) {
  const layerRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLElement>(null);
  const titleId = useId();
  const descriptionId = useId();
  const canClose = !busy || closeWhileBusy;

  useModalLayer({
    layerRef,
    panelRef,
    initialFocusRef,
    onEscape: () => {
      if (!busy && closeOnEscape) onClose();
    },
  });

  return createPortal(
    <div className="dialog-layer" ref={layerRef}>
      <button
        type="button"
        className="dialog-backdrop"
        aria-label={layerLabel}
        tabIndex={-1}
        disabled={!canClose}
        onClick={onClose}
      />
      <section
        ref={panelRef}
        className={className ? `dialog ${className}` : 'dialog'}
        {...OPEN_SURFACE_MARK}
        role={role}
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={description ? descriptionId : undefined}
        aria-busy={busy || undefined}
        tabIndex={-1}
      >
        <header className="dialog__header">
          {icon && (
            <span className="dialog__icon" aria-hidden="true">
              {icon}
            </span>
          )}
          <div className="dialog__heading">
            <h2 id={titleId}>{title}</h2>
            {description && (
              <div id={descriptionId} className="dialog__description">
                {description}
              </div>
            )}
          </div>
          <button type="button" className="icon-button" aria-label="关闭" disabled={!canClose} onClick={onClose}>
            <X size={18} aria-hidden="true" />
          </button>
        </header>
        {children && <div className="dialog__body">{children}</div>}
        {footer && <footer className="dialog__footer">{footer}</footer>}
      </section>
    </div>,
    document.body,
  );
}
