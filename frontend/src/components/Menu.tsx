import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';

export interface MenuItem {
  key: string;
  label: string;
  icon?: ReactNode;
  danger?: boolean;
  disabled?: boolean;
  onSelect: () => void;
}

export interface MenuProps {
  /** Accessible name of the button and of the menu. */
  label: string;
  /** What the button shows (an icon, an avatar …). */
  buttonContent: ReactNode;
  buttonClassName?: string;
  /** Shown at the top of the open menu, outside the items (not focusable). */
  header?: ReactNode;
  items: ReadonlyArray<MenuItem>;
  /** Root class; the panel is `${className}__panel` too, for placement. */
  className?: string;
  /** Which edge of the button the panel lines up with. */
  align?: 'start' | 'end';
}

/**
 * A menu button: Enter, Space or ArrowDown opens the menu on its first item,
 * ArrowUp on its last; ArrowUp/ArrowDown move (wrapping), Home/End jump,
 * Escape closes and gives the focus back to the button, Tab closes, and a
 * press outside closes. Choosing an item closes the menu first, then runs it.
 */
export function Menu({ label, buttonContent, buttonClassName, header, items, className, align = 'end' }: MenuProps) {
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const itemRefs = useRef<Array<HTMLButtonElement | null>>([]);
  const focusOnOpen = useRef<'first' | 'last'>('first');
  const menuId = useId();
  const enabled = items.map((item, i) => (item.disabled ? -1 : i)).filter((i) => i >= 0);

  useEffect(() => {
    if (!open) return undefined;
    const at = focusOnOpen.current === 'last' ? enabled[enabled.length - 1] : enabled[0];
    if (at !== undefined) itemRefs.current[at]?.focus();
    function onPointerDown(event: MouseEvent) {
      if (rootRef.current && !rootRef.current.contains(event.target as Node)) setOpen(false);
    }
    document.addEventListener('mousedown', onPointerDown);
    return () => document.removeEventListener('mousedown', onPointerDown);
    // Opening decides the first focus; later renders keep the user's place.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  function openAt(where: 'first' | 'last') {
    focusOnOpen.current = where;
    setOpen(true);
  }

  function close(returnFocus: boolean) {
    setOpen(false);
    if (returnFocus) buttonRef.current?.focus();
  }

  function onButtonKeyDown(event: KeyboardEvent<HTMLButtonElement>) {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      openAt(event.key === 'ArrowUp' ? 'last' : 'first');
    }
  }

  function onMenuKeyDown(event: KeyboardEvent<HTMLDivElement>) {
    const current = itemRefs.current.findIndex((el) => el === document.activeElement);
    const position = enabled.indexOf(current);
    let next: number | undefined;
    switch (event.key) {
      case 'ArrowDown':
        next = enabled[(position + 1) % enabled.length];
        break;
      case 'ArrowUp':
        next = enabled[(position - 1 + enabled.length) % enabled.length];
        break;
      case 'Home':
        next = enabled[0];
        break;
      case 'End':
        next = enabled[enabled.length - 1];
        break;
      case 'Escape':
        event.preventDefault();
        event.stopPropagation();
        close(true);
        return;
      case 'Tab':
        setOpen(false);
        return;
      default:
        return;
    }
    event.preventDefault();
    if (next !== undefined) itemRefs.current[next]?.focus();
  }

  const root = className ? `menu ${className}` : 'menu';
  const panel = `menu__panel menu__panel--${align}${className ? ` ${className}__panel` : ''}`;
  return (
    <div className={root} ref={rootRef}>
      <button
        ref={buttonRef}
        type="button"
        className={buttonClassName}
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => (open ? close(false) : openAt('first'))}
        onKeyDown={onButtonKeyDown}
      >
        {buttonContent}
      </button>
      {open && (
        <div className={panel}>
          {header}
          <div id={menuId} role="menu" aria-label={label} onKeyDown={onMenuKeyDown}>
            {items.map((item, i) => (
              <button
                key={item.key}
                ref={(el) => {
                  itemRefs.current[i] = el;
                }}
                type="button"
                role="menuitem"
                tabIndex={-1}
                disabled={item.disabled}
                className={item.danger ? 'menu__item menu__item--danger' : 'menu__item'}
                onClick={() => {
                  close(true);
                  item.onSelect();
                }}
              >
                {item.icon}
                {item.label}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
