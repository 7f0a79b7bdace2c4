import { Search, X } from 'lucide-react';
import { useId, useMemo, useState } from 'react';
import { personPickerText } from '../lib/text';

export interface PickerPerson {
  id: string;
  name: string;
  initial: string;
  company: string;
  role: string;
}

export interface PersonPickerProps<P extends PickerPerson> {
  /** Accessible name of the search field. */
  label: string;
  placeholder?: string;
  candidates: ReadonlyArray<P>;
  /** Id of the chosen person; "" for none. */
  selectedId: string;
  onSelect: (person: P | null) => void;
  /**
   * Whether a candidate matches the trimmed search text (empty matches all);
   * by default its lower-cased "name company role" contains the lower-cased text.
   */
  match?: (person: P, text: string) => boolean;
  /** At most this many results; 6 by default. */
  limit?: number;
  /** Shown when no candidate matches. */
  noMatchText: string;
  /** Always shown under the field. */
  hint?: string;
  /** Accessible name of the remove button of the chosen person. */
  removeLabel: (person: P) => string;
  id?: string;
  disabled?: boolean;
  autoFocus?: boolean;
  'aria-describedby'?: string;
  'aria-invalid'?: boolean;
}

const defaultMatch = (person: PickerPerson, text: string) =>
  text === '' || personPickerText(person).includes(text.toLowerCase());

/** The candidates `match` keeps for `text` (trimmed), at most `limit`. */
export function pickerResults<P extends PickerPerson>(
  candidates: ReadonlyArray<P>,
  text: string,
  limit = 6,
  match: (person: P, text: string) => boolean = defaultMatch,
): P[] {
  const query = text.trim();
  const results: P[] = [];
  for (const person of candidates) {
    if (results.length >= limit) break;
    if (match(person, query)) results.push(person);
  }
  return results;
}

/** Chooses one person among many by searching; the list shows only the first few matches. */
export function PersonPicker<P extends PickerPerson>(props: PersonPickerProps<P>) {
  const { label, placeholder, candidates, selectedId, onSelect, match, limit = 6, noMatchText, hint, removeLabel } = props;
  const [text, setText] = useState('');
  const [open, setOpen] = useState(false);
  const listId = useId();
  const hintId = useId();
  const selected = selectedId ? candidates.find((person) => person.id === selectedId) : undefined;
  const results = useMemo(
    () => (open ? pickerResults(candidates, text, limit, match) : []),
    [open, candidates, text, limit, match],
  );
  const describedBy = [props['aria-describedby'], hint ? hintId : ''].filter(Boolean).join(' ') || undefined;

  const hintLine = hint && (
    <p id={hintId} className="person-picker__hint">
      {hint}
    </p>
  );

  if (selected) {
    return (
      <div className="person-picker">
        <div className="person-picker__chosen">
          <span className="person-picker__initial" aria-hidden="true">
            {selected.initial}
          </span>
          <span className="person-picker__text">
            <span className="person-picker__name">{selected.name}</span>
            <span className="person-picker__meta">
              {selected.company} · {selected.role}
            </span>
          </span>
          <button
            type="button"
            className="icon-button"
            aria-label={removeLabel(selected)}
            disabled={props.disabled}
            onClick={() => onSelect(null)}
          >
            <X size={16} aria-hidden="true" />
          </button>
        </div>
        {hintLine}
      </div>
    );
  }

  return (
    <div className="person-picker">
      <div className="person-picker__search">
        <Search size={16} aria-hidden="true" />
        <input
          id={props.id}
          type="search"
          value={text}
          aria-label={label}
          aria-describedby={describedBy}
          aria-invalid={props['aria-invalid']}
          placeholder={placeholder}
          disabled={props.disabled}
          // eslint-disable-next-line jsx-a11y/no-autofocus
          autoFocus={props.autoFocus}
          autoComplete="off"
          onFocus={() => setOpen(true)}
          onChange={(event) => {
            setText(event.target.value);
            setOpen(true);
          }}
        />
      </div>
      {open &&
        (results.length > 0 ? (
          <ul id={listId} className="person-picker__results" aria-label={`${label}结果`}>
            {results.map((person) => (
              <li key={person.id}>
                <button
                  type="button"
                  className="person-picker__result"
                  onClick={() => {
                    onSelect(person);
                    setText('');
                    setOpen(false);
                  }}
                >
                  <span className="person-picker__initial" aria-hidden="true">
                    {person.initial}
                  </span>
                  <span className="person-picker__text">
                    <span className="person-picker__name">{person.name}</span>
                    <span className="person-picker__meta">
                      {person.company} · {person.role}
                    </span>
                  </span>
                </button>
              </li>
            ))}
          </ul>
        ) : (
          <p className="person-picker__empty">{noMatchText}</p>
        ))}
      {hintLine}
    </div>
  );
}
