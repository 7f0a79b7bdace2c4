import { Search } from 'lucide-react';
import { useId, useMemo, type RefObject } from 'react';
import type { PersonCard } from '../../bridge/helpers';
import { matchPicker, pickerEntries } from './followUpRules';

export interface FollowUpContactPickerProps {
  cards: PersonCard[];
  chosenId: string;
  search: string;
  onSearch: (search: string) => void;
  onChoose: (id: string) => void;
  error?: string;
  disabled?: boolean;
  searchRef?: RefObject<HTMLInputElement | null>;
}

/** Search over name, company, role and tags; offers the first five matches. */
export function FollowUpContactPicker({
  cards,
  chosenId,
  search,
  onSearch,
  onChoose,
  error,
  disabled = false,
  searchRef,
}: FollowUpContactPickerProps) {
  const id = useId();
  // Lowered texts are computed once per list, not per keystroke.
  const entries = useMemo(() => pickerEntries(cards), [cards]);
  const offered = useMemo(() => matchPicker(entries, search), [entries, search]);
  const chosen = chosenId ? cards.find((card) => card.id === chosenId) : undefined;
  const errorId = `${id}-error`;
  return (
    <div className={error ? 'contact-picker contact-picker--invalid' : 'contact-picker'}>
      <label className="form-field__label" htmlFor={`${id}-search`}>
        跟进对象
        <span className="form-field__required" aria-hidden="true">
          *
        </span>
      </label>
      <div className="contact-picker__search">
        <Search size={16} aria-hidden="true" />
        <input
          ref={searchRef}
          id={`${id}-search`}
          type="search"
          placeholder="搜索姓名、公司或标签"
          value={search}
          disabled={disabled}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? errorId : undefined}
          onChange={(event) => onSearch(event.target.value)}
          onKeyDown={(event) => {
            // Enter takes the first offered contact instead of sending the form.
            if (event.key !== 'Enter') return;
            event.preventDefault();
            const first = offered[0];
            if (search.trim() && first) {
              onChoose(first.id);
              onSearch('');
            }
          }}
        />
      </div>
      {error && (
        <p id={errorId} className="form-field__error">
          {error}
        </p>
      )}
      {chosen && search === '' ? (
        <div className="contact-picker__chosen">
          <span className="contact-picker__initial" aria-hidden="true">
            {chosen.initial}
          </span>
          <span className="contact-picker__text">
            <strong>{chosen.name}</strong>
            <span>
              {chosen.company} · {chosen.role}
            </span>
          </span>
          <span className="contact-picker__mark">已选择</span>
          <button type="button" className="button button--small" disabled={disabled} onClick={() => onChoose('')}>
            更换联系人
          </button>
        </div>
      ) : offered.length === 0 ? (
        <p className="contact-picker__empty">没有匹配的联系人</p>
      ) : (
        <ul className="contact-picker__list" aria-label="可选联系人">
          {offered.map((card) => (
            <li key={card.id}>
              <button
                type="button"
                className="contact-picker__option"
                aria-pressed={card.id === chosenId}
                disabled={disabled}
                onClick={() => {
                  onChoose(card.id);
                  onSearch('');
                }}
              >
                <span className="contact-picker__initial" aria-hidden="true">
                  {card.initial}
                </span>
                <span className="contact-picker__text">
                  <strong>{card.name}</strong>
                  <span>
                    {card.company} · {card.role}
                  </span>
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
