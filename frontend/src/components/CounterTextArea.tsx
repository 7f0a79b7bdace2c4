import type { TextareaHTMLAttributes } from 'react';

export interface CounterTextAreaProps extends Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, 'onChange' | 'value'> {
  value: string;
  onChange: (value: string) => void;
  /** Upper bound in UTF-16 units, as the web view counts; the counter reads "{count}/{max}". */
  maxLength: number;
}

/** A multi-line field with a "{count}/{max}" counter under it. */
export function CounterTextArea({ value, onChange, maxLength, className, ...rest }: CounterTextAreaProps) {
  return (
    <div className={className ? `counter-textarea ${className}` : 'counter-textarea'}>
      <textarea {...rest} value={value} maxLength={maxLength} onChange={(e) => onChange(e.target.value)} />
      <span className="counter-textarea__count" aria-hidden="true">
        {value.length}/{maxLength}
      </span>
    </div>
  );
}
