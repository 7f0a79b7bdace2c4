/**
 * Open editing surfaces. Every drawer, dialog and form carries the mark
 * below (spread `OPEN_SURFACE_MARK` onto its outermost element); a card that
 * edits in place sets `data-unsaved` to true while its edits are unsaved.
 * Anything that must not run while a user may lose typed work (installing an
 * update restarts the application) asks `openEditingSurface` first.
 */
export const OPEN_SURFACE_ATTRIBUTE = 'data-open-surface';

export const OPEN_SURFACE_MARK = { [OPEN_SURFACE_ATTRIBUTE]: 'true' } as const;

/** Props for an element that holds edits in place: marked only while unsaved. */
export function unsavedMark(unsaved: boolean): { 'data-unsaved'?: 'true' } {
  return unsaved ? { 'data-unsaved': 'true' } : {};
}

const SURFACES = [
  `[${OPEN_SURFACE_ATTRIBUTE}]`,
  '[data-unsaved="true"]',
  'form',
  '[role="dialog"]',
  '[role="alertdialog"]',
  'dialog[open]',
].join(', ');

/**
 * The first open editing surface under `root` that is neither `own` nor
 * inside it (the asking dialog does not count itself), or null.
 */
export function openEditingSurface(root: ParentNode, own?: Element | null): Element | null {
  for (const element of Array.from(root.querySelectorAll(SURFACES))) {
    if (own && (element === own || own.contains(element))) continue;
    return element;
  }
  return null;
}
