export interface ChipsProps {
  items: ReadonlyArray<string>;
  /** Accessible name of the list, when the chips need one. */
  label?: string;
  tone?: 'neutral' | 'forest' | 'copper';
  className?: string;
}

/** Small rounded labels (tags, field names) in one line that wraps. */
export function Chips({ items, label, tone = 'neutral', className }: ChipsProps) {
  if (items.length === 0) return null;
  return (
    <ul className={`chips chips--${tone}${className ? ` ${className}` : ''}`} aria-label={label}>
      {items.map((item, i) => (
        <li key={`${i}:${item}`} className="chip">
          {item}
        </li>
      ))}
    </ul>
  );
}
