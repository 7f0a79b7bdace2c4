import type { ReactNode } from 'react';

export interface FormFieldProps {
  label: string;
  /** Id of the control, so the label names it. */
  htmlFor?: string;
  required?: boolean;
  error?: string;
  children: ReactNode;
}

/** One labelled form row: label (with "*" when required), control, error. */
export function FormField({ label, htmlFor, required = false, error, children }: FormFieldProps) {
  const invalid = Boolean(error);
  return (
    <div className={invalid ? 'form-field form-field--invalid' : 'form-field'} data-invalid={invalid || undefined}>
      <label className="form-field__label" htmlFor={htmlFor}>
        {label}
        {required && (
          <span className="form-field__required" aria-hidden="true">
            *
          </span>
        )}
      </label>
      <div className="form-field__control">{children}</div>
      {invalid && <p className="form-field__error">{error}</p>}
    </div>
  );
}
