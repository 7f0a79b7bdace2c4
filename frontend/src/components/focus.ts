// Which elements a keyboard user can reach inside a container, in document
// order: enabled buttons, inputs, selects and text areas, and anything
// explicitly marked focusable with a non-negative tabindex.

const FOCUSABLE = [
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'a[href]',
  '[tabindex]',
].join(',');

export function focusableWithin(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => {
    if (el.hasAttribute('disabled')) return false;
    const tabindex = el.getAttribute('tabindex');
    return tabindex === null || Number(tabindex) >= 0;
  });
}

/**
 * Where Tab (or Shift+Tab) must go to keep focus inside `container`, or
 * undefined when the browser's own order already stays inside.
 */
export function trapTarget(
  container: HTMLElement,
  active: Element | null,
  backwards: boolean,
): HTMLElement | undefined {
  const items = focusableWithin(container);
  if (items.length === 0) return container;
  const first = items[0]!;
  const last = items[items.length - 1]!;
  const atContainer = active === container || !active || !container.contains(active);
  if (backwards) return atContainer || active === first ? last : undefined;
  return atContainer || active === last ? first : undefined;
}
