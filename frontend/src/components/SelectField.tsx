import { ChevronDown } from 'lucide-react';
import type { SelectHTMLAttributes } from 'react';

export interface SelectOption {
  value: string;
  label: string;
}

export interface SelectFieldProps extends Omit<SelectHTMLAttributes<HTMLSelectElement>, 'onChange' | 'value'> {
  /** Accessible name (used when the select has no visible label of its own). */
  label?: string;
  value: string;
  options: ReadonlyArray<SelectOption>;
  onChange: (value: string) => void;
}

/**
 * A native select with a name and our chevron. For a handful of options
 * only: a choice among thousands needs the person picker instead.
 */
export function SelectField({ label, value, options, onChange, className, ...rest }: SelectFieldProps) {
  return (
    <span className={className ? `select-field ${className}` : 'select-field'}>
      <select {...rest} aria-label={label ?? rest['aria-label']} value={value} onChange={(e) => onChange(e.target.value)}>
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
      <ChevronDown className="select-field__chevron" size={15} aria-hidden="true" />
    </span>
  );
}
