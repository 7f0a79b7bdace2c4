// Where a floating menu opens, as a pure function of the button's box, the
// menu's size and the window's size (all in CSS pixels of the viewport).

export interface Box {
  top: number;
  bottom: number;
  right: number;
}

/** Gap between button and menu, and the least distance kept to the window's edges. */
export const MENU_MARGIN = 8;

/**
 * Below the button (top = button bottom + 8) unless the menu would then come
 * closer than 8 px to the window's bottom, in which case above it (top =
 * button top − menu height − 8). The right edges line up. Both coordinates
 * are then held inside the window with a margin of 8.
 */
export function floatingMenuPosition(
  button: Box,
  menu: { width: number; height: number },
  view: { width: number; height: number },
): { top: number; left: number } {
  let top = button.bottom + MENU_MARGIN;
  if (top + menu.height > view.height - MENU_MARGIN) top = button.top - menu.height - MENU_MARGIN;
  const left = button.right - menu.width;
  const hold = (value: number, size: number, extent: number) =>
    Math.max(MENU_MARGIN, Math.min(value, extent - size - MENU_MARGIN));
  return { top: hold(top, menu.height, view.height), left: hold(left, menu.width, view.width) };
}
