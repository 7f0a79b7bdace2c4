// Text rules shared by several screens.

/**
 * Tags in a typed text: split at every run of ASCII commas, full-width
 * commas and white space; each piece trimmed; empty pieces dropped; only the
 * first occurrence of each kept (exact, case-sensitive).
 */
export function splitTags(text: string): string[] {
  const seen = new Set<string>();
  const tags: string[] = [];
  for (const piece of text.split(/[,，\s]+/u)) {
    const tag = piece.trim();
    if (!tag || seen.has(tag)) continue;
    seen.add(tag);
    tags.push(tag);
  }
  return tags;
}

/** Lower-cased joined text of a person for the pickers: name, company and role joined by single spaces. */
export function personPickerText(person: { name: string; company: string; role: string }): string {
  return `${person.name} ${person.company} ${person.role}`.toLowerCase();
}
