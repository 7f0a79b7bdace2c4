import { Eye, EyeOff, type LucideIcon } from 'lucide-react';
import { useId, useState, type HTMLInputAutoCompleteAttribute } from 'react';

export interface PasswordFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  icon: LucideIcon;
  placeholder?: string;
  autoComplete?: HTMLInputAutoCompleteAttribute;
  /** Masked input; otherwise plain text. */
  secret?: boolean;
  /** Offer the show/hide button (masked fields only). */
  revealable?: boolean;
  invalid?: boolean;
  disabled?: boolean;
  autoFocus?: boolean;
}

/** A labelled text input with a leading icon, optionally masked. */
export function PasswordField({
  label,
  value,
  onChange,
  icon: Icon,
  placeholder,
  autoComplete,
  secret = false,
  revealable = false,
  invalid = false,
  disabled = false,
  autoFocus = false,
}: PasswordFieldProps) {
  const id = useId();
  const [shown, setShown] = useState(false);
  const masked = secret && !shown;
  return (
    <div className={invalid ? 'auth-field auth-field--invalid' : 'auth-field'}>
      <label className="auth-field__label" htmlFor={id}>
        {label}
      </label>
      <div className="auth-field__box">
        <Icon className="auth-field__icon" size={17} aria-hidden="true" />
        <input
          id={id}
          className="auth-field__input"
          type={masked ? 'password' : 'text'}
          value={value}
          placeholder={placeholder}
          autoComplete={autoComplete}
          aria-invalid={invalid || undefined}
          disabled={disabled}
          autoFocus={autoFocus}
          spellCheck={false}
          autoCapitalize="off"
          onChange={(event) => onChange(event.target.value)}
        />
        {secret && revealable && (
          <button
            type="button"
            className="auth-field__reveal"
            aria-label={shown ? '隐藏密码' : '显示密码'}
            disabled={disabled}
            onClick={() => setShown((value) => !value)}
          >
            {shown ? <EyeOff size={17} aria-hidden="true" /> : <Eye size={17} aria-hidden="true" />}
          </button>
        )}
      </div>
    </div>
  );
}
