import {
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
  type ReactNode,
} from 'react';
import { createPortal } from 'react-dom';
import { floatingMenuPosition } from './menuPlacement';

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
  /**
   * Floats the panel above the page at a place fitted to the window (see
   * floatingMenuPosition), for menus inside lists and tables. A floating
   * menu also closes when the window is resized, when anything outside it
   * scrolls, and when the focus leaves it for anything but its button.
   */
  floating?: boolean;
}

const FLOATING: CSSProperties = { position: 'fixed', top: 0, left: 0, right: 'auto' };

/**
 * A menu button: Enter, Space or ArrowDown opens the menu on its first item,
 * ArrowUp on its last; ArrowUp/ArrowDown move (wrapping), Home/End jump,
 * Escape closes and gives the focus back to the button, Tab closes, and a
 * press outside closes. Choosing an item closes the menu first, then runs it.
 */
export function Menu({
  label,
  buttonContent,
  buttonClassName,
  header,
  items,
  className,
  align = 'end',
  floating = false,
}: MenuProps) {
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const itemRefs = useRef<Array<HTMLButtonElement | null>>([]);
  const focusOnOpen = useRef<'first' | 'last'>('first');
  const menuId = useId();
  const enabled = items.map((item, i) => (item.disabled ? -1 : i)).filter((i) => i >= 0);

  useEffect(() => {
    if (!open) return undefined;
    const at = focusOnOpen.current === 'last' ? enabled[enabled.length - 1] : enabled[0];
    if (at !== undefined) itemRefs.current[at]?.focus();
    const inside = (target: EventTarget | null) =>
      target instanceof Node && Boolean(rootRef.current?.contains(target) || panelRef.current?.contains(target));
    function onPointerDown(event: MouseEvent) {
      if (!inside(event.target)) setOpen(false);
    }
    function onResize() {
      setOpen(false);
    }
    function onScroll(event: Event) {
      if (!(event.target instanceof Node && panelRef.current?.contains(event.target))) setOpen(false);
    }
    document.addEventListener('mousedown', onPointerDown);
    if (floating) {
      window.addEventListener('resize', onResize);
      document.addEventListener('scroll', onScroll, true);
    }
    return () => {
      document.removeEventListener('mousedown', onPointerDown);
      window.removeEventListener('resize', onResize);
      document.removeEventListener('scroll', onScroll, true);
    };
    // Opening decides the first focus; later renders keep the user's place.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  // A floating panel is measured once drawn, then placed before it is painted.
  useLayoutEffect(() => {
    const button = buttonRef.current?.getBoundingClientRect();
    const panel = panelRef.current;
    if (!open || !floating || !button || !panel) return;
    const { top, left } = floatingMenuPosition(
      button,
      { width: panel.offsetWidth, height: panel.offsetHeight },
      { width: window.innerWidth, height: window.innerHeight },
    );
    panel.style.top = `${top}px`;
    panel.style.left = `${left}px`;
  }, [open, floating]);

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
  const panelContent = (
    <div
      ref={panelRef}
      className={panel}
      style={floating ? FLOATING : undefined}
      onBlur={(event) => {
        // Only a focus that moved somewhere else closes; a press outside is handled above.
        const next = event.relatedTarget;
        if (!floating || !(next instanceof Node)) return;
        if (panelRef.current?.contains(next) || buttonRef.current === next) return;
        setOpen(false);
      }}
    >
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
  );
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
      {open && (floating ? createPortal(panelContent, document.body) : panelContent)}
    </div>
  );
}
