import { AlertTriangle } from 'lucide-react';
import type { ReactNode } from 'react';

export interface LoadErrorProps {
  /** Optional heading above the message. */
  title?: string;
  message: string;
  /** The "重试" button; omitted when not given. */
  onRetry?: () => void;
  /** More buttons after "重试". */
  actions?: ReactNode;
  /** A way back to the list the content was opened from, after the other buttons. */
  back?: { text: string; onClick: () => void };
}

/** An alert in place of content that could not be read, with "重试". */
export function LoadError({ title, message, onRetry, actions, back }: LoadErrorProps) {
  return (
    <div className="load-error" role="alert">
      <AlertTriangle className="load-error__icon" size={20} aria-hidden="true" />
      <div className="load-error__text">
        {title && <h2 className="load-error__title">{title}</h2>}
        <p className="load-error__message">{message}</p>
        {(onRetry || actions || back) && (
          <div className="load-error__actions">
            {onRetry && (
              <button type="button" className="button" onClick={onRetry}>
                重试
              </button>
            )}
            {actions}
            {back && (
              <button type="button" className="button" onClick={back.onClick}>
                {back.text}
              </button>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
