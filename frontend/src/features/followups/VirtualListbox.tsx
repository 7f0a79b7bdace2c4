import { observeElementRect, useVirtualizer } from '@tanstack/react-virtual';
import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';

export interface ListboxOption {
  value: string;
  label: string;
}

export interface VirtualListboxProps {
  /** Accessible name of the list. */
  label: string;
  options: ReadonlyArray<ListboxOption>;
  value: string;
  onChange: (value: string) => void;
  disabled?: boolean;
  /** Height of the visible box in pixels. */
  height?: number;
}

const OPTION_HEIGHT = 36;

/**
 * A single-choice list box that puts only the options in view into the
 * document, so that it stays quick with tens of thousands of options. Keys
 * work as in a native list: arrows, Home, End, Page Up and Page Down move the
 * choice; the chosen option is scrolled into view and announced as the
 * active descendant.
 */
export function VirtualListbox({ label, options, value, onChange, disabled = false, height = 216 }: VirtualListboxProps) {
  const id = useId();
  const boxRef = useRef<HTMLDivElement>(null);
  const chosen = options.findIndex((option) => option.value === value);
  const [active, setActive] = useState(Math.max(0, chosen));
  const virtualizer = useVirtualizer({
    count: options.length,
    getScrollElement: () => boxRef.current,
    estimateSize: () => OPTION_HEIGHT,
    overscan: 8,
    initialRect: { width: 0, height },
    // The box has a fixed height; before layout (or without any) use it.
    observeElementRect: (instance, callback) =>
      observeElementRect(instance, (rect) => callback(rect.height > 0 ? rect : { width: rect.width, height })),
  });

  // The active option follows the chosen one when the list or the choice
  // changes, and the chosen one is brought into view (a choice made before
  // the options arrived, e.g. a preselected person, too).
  useEffect(() => {
    if (chosen >= 0) {
      setActive(chosen);
      virtualizer.scrollToIndex(chosen, { align: 'auto' });
    } else {
      setActive((current) => Math.min(current, Math.max(0, options.length - 1)));
    }
    // The virtualizer is stable for the component's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [chosen, options.length]);

  function move(index: number) {
    if (options.length === 0) return;
    const next = Math.min(options.length - 1, Math.max(0, index));
    setActive(next);
    virtualizer.scrollToIndex(next, { align: 'auto' });
    onChange(options[next]!.value);
  }

  function onKeyDown(event: KeyboardEvent<HTMLDivElement>) {
    const page = Math.max(1, Math.floor(height / OPTION_HEIGHT) - 1);
    const steps: Record<string, number> = {
      ArrowDown: active + 1,
      ArrowUp: active - 1,
      Home: 0,
      End: options.length - 1,
      PageDown: active + page,
      PageUp: active - page,
    };
    if (event.key in steps) {
      event.preventDefault();
      move(steps[event.key]!);
    }
  }

  const optionId = (index: number) => `${id}-option-${index}`;
  const items = virtualizer.getVirtualItems();
  const activeRendered = items.some((item) => item.index === active);
  return (
    <div
      ref={boxRef}
      className="virtual-listbox"
      role="listbox"
      aria-label={label}
      aria-disabled={disabled || undefined}
      aria-activedescendant={activeRendered ? optionId(active) : undefined}
      tabIndex={disabled ? -1 : 0}
      style={{ height }}
      onKeyDown={disabled ? undefined : onKeyDown}
    >
      <div className="virtual-listbox__space" style={{ height: virtualizer.getTotalSize() }}>
        {items.map((item) => {
          const option = options[item.index]!;
          const selected = option.value === value;
          return (
            <div
              key={item.key}
              id={optionId(item.index)}
              role="option"
              aria-selected={selected}
              aria-setsize={options.length}
              aria-posinset={item.index + 1}
              className={[
                'virtual-listbox__option',
                selected ? 'virtual-listbox__option--selected' : '',
                item.index === active ? 'virtual-listbox__option--active' : '',
              ]
                .filter(Boolean)
                .join(' ')}
              style={{ transform: `translateY(${item.start}px)`, height: OPTION_HEIGHT }}
              onClick={() => {
                if (disabled) return;
                setActive(item.index);
                onChange(option.value);
              }}
            >
              {option.label}
            </div>
          );
        })}
      </div>
    </div>
  );
}
