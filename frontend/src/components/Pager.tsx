import { ChevronLeft, ChevronRight } from 'lucide-react';
import type { PageButton } from '../lib/paging';

export interface PagerProps {
  /** The current page (1-based). */
  page: number;
  /** Which page buttons to show (see pageButtons). */
  buttons: ReadonlyArray<PageButton>;
  pageCount: number;
  onChange: (page: number) => void;
  /** Accessible name of the navigation region; "分页" by default. */
  label?: string;
}

/** Previous, page buttons (the current one marked) and next. */
export function Pager({ page, buttons, pageCount, onChange, label = '分页' }: PagerProps) {
  return (
    <nav className="pager" aria-label={label}>
      <button
        type="button"
        className="pager__button"
        aria-label="上一页"
        disabled={page <= 1}
        onClick={() => onChange(page - 1)}
      >
        <ChevronLeft size={16} aria-hidden="true" />
      </button>
      {buttons.map((button, i) =>
        button === 'gap' ? (
          <span key={`gap-${i}`} className="pager__gap" aria-hidden="true">
            …
          </span>
        ) : (
          <button
            key={button}
            type="button"
            className={button === page ? 'pager__button pager__button--current' : 'pager__button'}
            aria-current={button === page ? 'page' : undefined}
            onClick={() => onChange(button)}
          >
            {button}
          </button>
        ),
      )}
      <button
        type="button"
        className="pager__button"
        aria-label="下一页"
        disabled={page >= pageCount}
        onClick={() => onChange(page + 1)}
      >
        <ChevronRight size={16} aria-hidden="true" />
      </button>
    </nav>
  );
}
