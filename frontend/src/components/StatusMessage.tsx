export interface StatusMessageProps {
  /** Nothing shows while empty. */
  message: string;
  /** Called when the message is clicked; the owner clears it. */
  onDismiss: () => void;
}

/**
 * A page's status line: stays until clicked, then the owner clears it. The
 * live region exists while empty so that a new message is announced.
 */
export function StatusMessage({ message, onDismiss }: StatusMessageProps) {
  return (
    <div className="status-message" role="status">
      {message && (
        <button type="button" className="status-message__button" title="点击关闭" onClick={onDismiss}>
          {message}
        </button>
      )}
    </div>
  );
}
