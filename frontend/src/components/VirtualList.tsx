import { observeElementRect, useVirtualizer, type Virtualizer } from '@tanstack/react-virtual';
import { useRef, type ReactNode } from 'react';

export interface VirtualListProps<T> {
  items: ReadonlyArray<T>;
  /** Expected height of one row in px; rows are measured once drawn. */
  rowHeight: number;
  renderRow: (item: T, index: number) => ReactNode;
  getKey: (item: T, index: number) => string;
  /** Accessible name of the list. */
  label?: string;
  /** Role of the scrolling box (e.g. 'rowgroup' inside a table, or 'list'). */
  listRole?: string;
  /** Role of each row's wrapper (e.g. 'row', or 'listitem'). */
  rowRole?: string;
  className?: string;
  /** Rows drawn beyond the visible ones on each side. */
  overscan?: number;
}

// Until the box has a size of its own (not laid out yet, or no layout at
// all), assume a screenful so the first rows are drawn at once.
const ASSUMED_HEIGHT = 720;

function observeRect(instance: Virtualizer<HTMLDivElement, Element>, callback: (rect: { width: number; height: number }) => void) {
  return observeElementRect(instance, (rect) =>
    callback(rect.height > 0 ? rect : { width: rect.width, height: ASSUMED_HEIGHT }),
  );
}

/**
 * A scrolling list that draws only the rows in view (plus a few), for lists
 * that can hold thousands. The owner gives the box its height by CSS.
 */
export function VirtualList<T>({
  items,
  rowHeight,
  renderRow,
  getKey,
  label,
  listRole,
  rowRole,
  className,
  overscan = 6,
}: VirtualListProps<T>) {
  const scrollRef = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => rowHeight,
    overscan,
    getItemKey: (index) => getKey(items[index]!, index),
    initialRect: { width: 0, height: ASSUMED_HEIGHT },
    observeElementRect: observeRect,
  });
  return (
    <div
      ref={scrollRef}
      role={listRole}
      aria-label={label}
      className={className ? `virtual-list ${className}` : 'virtual-list'}
    >
      <div
        role={listRole ? 'presentation' : undefined}
        className="virtual-list__inner"
        style={{ height: virtualizer.getTotalSize() }}
      >
        {virtualizer.getVirtualItems().map((row) => (
          <div
            key={row.key}
            data-index={row.index}
            ref={virtualizer.measureElement}
            role={rowRole}
            className="virtual-list__row"
            style={{ transform: `translateY(${row.start}px)` }}
          >
            {renderRow(items[row.index]!, row.index)}
          </div>
        ))}
      </div>
    </div>
  );
}
