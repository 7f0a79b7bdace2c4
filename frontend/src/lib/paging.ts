// Paging of a list shown a fixed number of rows at a time.

/** A page number, or the gap "…" between page buttons. */
export type PageButton = number | 'gap';

/** Number of pages for `total` rows: at least 1. */
export function pageCount(total: number, size: number): number {
  return Math.max(1, Math.ceil(total / size));
}

/** The page actually shown: the chosen one, at most the last, at least 1. */
export function clampPage(page: number, total: number, size: number): number {
  return Math.max(1, Math.min(page, pageCount(total, size)));
}

/** The rows of page `page` (1-based, clamped). */
export function pageSlice<T>(rows: ReadonlyArray<T>, page: number, size: number): T[] {
  const shown = clampPage(page, rows.length, size);
  return rows.slice((shown - 1) * size, shown * size);
}

/** Page buttons: one per page up to 4 pages; else 1, 2, 3, "…", last. */
export function pageButtons(count: number): PageButton[] {
  if (count <= 4) return Array.from({ length: count }, (_, i) => i + 1);
  return [1, 2, 3, 'gap', count];
}
