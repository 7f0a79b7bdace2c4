import type { InputHTMLAttributes } from 'react';
import { splitTags } from '../lib/text';
import { Chips } from './Chips';

export interface TagInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'onChange' | 'value'> {
  /** The typed text; the tags are splitTags of it. */
  value: string;
  onChange: (value: string) => void;
}

/** A text field for tags separated by blanks or commas, with chips previewing the tags it yields. */
export function TagInput({ value, onChange, className, ...rest }: TagInputProps) {
  const tags = splitTags(value);
  return (
    <div className={className ? `tag-input ${className}` : 'tag-input'}>
      <input {...rest} type="text" value={value} onChange={(e) => onChange(e.target.value)} />
      <Chips items={tags} label="标签预览" tone="forest" />
    </div>
  );
}
