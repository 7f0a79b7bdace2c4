import { Search } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { ListOrganizations, ListPeople } from '../bridge/backend';
import {
  SEARCH_PAUSE_MS,
  buildSearchItems,
  matchSearchItems,
  searchItemHash,
  searchKey,
  type SearchItem,
} from './search';

interface FinishedSearch {
  text: string;
  items: SearchItem[];
}

/**
 * The top bar's search over people and organizations. A search starts
 * SEARCH_PAUSE_MS after the last keystroke; a newer keystroke cancels a
 * pending search and discards the answer of one already in flight.
 */
export function GlobalSearch() {
  const [query, setQuery] = useState('');
  const [finished, setFinished] = useState<FinishedSearch>({ text: '', items: [] });
  const generation = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(
    () => () => {
      generation.current += 1;
      clearTimeout(timer.current);
    },
    [],
  );

  async function run(mine: number, text: string) {
    let items: SearchItem[] = [];
    try {
      const [people, organizations] = await Promise.all([ListPeople(), ListOrganizations()]);
      items = matchSearchItems(buildSearchItems(people, organizations), searchKey(text));
    } catch {
      items = [];
    }
    if (mine !== generation.current) return;
    setFinished({ text, items });
  }

  function onChange(value: string) {
    setQuery(value);
    generation.current += 1;
    clearTimeout(timer.current);
    const text = value.trim();
    if (!text) return;
    const mine = generation.current;
    timer.current = setTimeout(() => void run(mine, text), SEARCH_PAUSE_MS);
  }

  function choose(item: SearchItem) {
    generation.current += 1;
    clearTimeout(timer.current);
    setQuery('');
    window.location.hash = searchItemHash(item);
  }

  const text = query.trim();
  let body;
  if (text && text !== finished.text) {
    body = (
      <p className="search-results__status" role="status">
        正在搜索 PostgreSQL 数据…
      </p>
    );
  } else if (!text || finished.items.length === 0) {
    body = (
      <p className="search-results__status" role="status">
        没有找到匹配的人物或组织
      </p>
    );
  } else {
    body = (
      <ul className="search-results__list" aria-label="搜索结果">
        {finished.items.map((item) => (
          <li key={`${item.kind}:${item.id}`}>
            <button type="button" className="search-result" onClick={() => choose(item)}>
              <span className={`search-result__initial search-result__initial--${item.kind}`} aria-hidden="true">
                {item.initial}
              </span>
              <span className="search-result__text">
                <span className="search-result__name">{item.name}</span>
                {item.subtitle && <span className="search-result__subtitle">{item.subtitle}</span>}
              </span>
            </button>
          </li>
        ))}
      </ul>
    );
  }

  return (
    <div className="global-search" role="search">
      <Search className="global-search__icon" size={17} aria-hidden="true" />
      <input
        className="global-search__input"
        type="search"
        value={query}
        aria-label="搜索人、公司、资源或项目"
        placeholder="搜索人、公司、资源，或直接说你想找谁…"
        onChange={(event) => onChange(event.target.value)}
      />
      {query !== '' && <div className="search-results">{body}</div>}
    </div>
  );
}
