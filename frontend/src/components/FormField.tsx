import { cloneElement, isValidElement, useId, type ReactElement, type ReactNode } from 'react';

export interface FormFieldProps {
  label: string;
  required?: boolean;
  error?: string;
  /** A line of help under the control. */
  hint?: ReactNode;
  /**
   * The control. A single element gets the label's id, and the error's and
   * hint's ids as aria-describedby, and aria-invalid while in error; a group
   * of controls (`group`) is named by the label instead.
   */
  children: ReactNode;
  /** The control is a group (toggle buttons, a picker): label it, do not target it. */
  group?: boolean;
  /**
   * Id of the control when the caller chose one; otherwise the child's own
   * id, else a generated one.
   */
  htmlFor?: string;
  className?: string;
}

interface ControlProps {
  id?: string;
  'aria-describedby'?: string;
  'aria-invalid'?: boolean;
  'aria-labelledby'?: string;
}

/** One labelled form row: label (with "*" when required), control, hint, error. */
export function FormField({ label, required = false, error, hint, children, group = false, htmlFor, className }: FormFieldProps) {
  const generated = useId();
  const labelId = `${generated}-label`;
  const errorId = `${generated}-error`;
  const hintId = `${generated}-hint`;
  const invalid = Boolean(error);
  const described = [error ? errorId : '', hint ? hintId : ''].filter(Boolean).join(' ') || undefined;

  let control = children;
  let controlId: string | undefined = htmlFor;
  if (isValidElement(children)) {
    const element = children as ReactElement<ControlProps>;
    controlId = htmlFor ?? element.props.id ?? `${generated}-control`;
    const extra: ControlProps = { 'aria-describedby': described, 'aria-invalid': invalid || undefined };
    if (group) extra['aria-labelledby'] = labelId;
    else extra.id = controlId;
    control = cloneElement(element, extra);
  }

  const classes = ['form-field', invalid ? 'form-field--invalid' : '', className ?? ''].filter(Boolean).join(' ');
  const mark = required && (
    <span className="form-field__required" aria-hidden="true">
      *
    </span>
  );
  return (
    <div className={classes} data-invalid={invalid || undefined}>
      {group ? (
        <span id={labelId} className="form-field__label">
          {label}
          {mark}
        </span>
      ) : (
        <label id={labelId} className="form-field__label" htmlFor={controlId}>
          {label}
          {mark}
        </label>
      )}
      <div className="form-field__control">{control}</div>
      {hint && (
        <p id={hintId} className="form-field__hint">
          {hint}
        </p>
      )}
      {invalid && (
        <p id={errorId} className="form-field__error">
          {error}
        </p>
      )}
    </div>
  );
}
