import { Check } from 'lucide-react';
import type { ReactNode } from 'react';

export interface ToggleOption {
  value: string;
  label: string;
  icon?: ReactNode;
  /** Accessible name when it differs from the label (an icon-only button). */
  ariaLabel?: string;
}

export interface ToggleGroupProps {
  /** Accessible name of the group. */
  label: string;
  options: ReadonlyArray<ToggleOption>;
  /** The pressed value, or the pressed values of a multiple choice. */
  value: string | ReadonlyArray<string>;
  /** Called with the button's value; the owner decides the new value. */
  onSelect: (value: string) => void;
  disabled?: boolean;
  invalid?: boolean;
  /** Shows a check mark on pressed buttons (a multiple choice). */
  checkMarks?: boolean;
  /** Hides the text and shows only the icon (the label stays the name). */
  iconOnly?: boolean;
  className?: string;
  /** Set by FormField: the visible label names the group instead of `label`. */
  'aria-labelledby'?: string;
  'aria-describedby'?: string;
  'aria-invalid'?: boolean;
}

/** Buttons of which the chosen ones are pressed (aria-pressed). */
export function ToggleGroup({
  label,
  options,
  value,
  onSelect,
  disabled = false,
  invalid = false,
  checkMarks = false,
  iconOnly = false,
  className,
  ...aria
}: ToggleGroupProps) {
  const pressed = (v: string) => (typeof value === 'string' ? value === v : value.includes(v));
  const bad = invalid || Boolean(aria['aria-invalid']);
  const classes = ['toggle-group', bad ? 'toggle-group--invalid' : '', className ?? ''].filter(Boolean).join(' ');
  return (
    <div
      className={classes}
      role="group"
      aria-label={aria['aria-labelledby'] ? undefined : label}
      aria-labelledby={aria['aria-labelledby']}
      aria-describedby={aria['aria-describedby']}
    >
      {options.map((option) => {
        const on = pressed(option.value);
        return (
          <button
            key={option.value}
            type="button"
            className={on ? 'toggle-group__button toggle-group__button--on' : 'toggle-group__button'}
            aria-pressed={on}
            aria-label={option.ariaLabel ?? (iconOnly ? option.label : undefined)}
            title={iconOnly ? option.label : undefined}
            disabled={disabled}
            onClick={() => onSelect(option.value)}
          >
            {checkMarks && on && <Check size={14} aria-hidden="true" />}
            {option.icon}
            {!iconOnly && <span>{option.label}</span>}
          </button>
        );
      })}
    </div>
  );
}
