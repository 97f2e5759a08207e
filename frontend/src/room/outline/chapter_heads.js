// A chapter's title and subtitle as its editor's document holds them (the document's `heads`),
// so that a version taken in from outside with a new title is one edit of the text: one undo
// takes the title back out with the words. The document's value changes only with such an edit,
// its undo and its redo; each change is written into the section.
export const headKeys = ["title", "subtitle"];

export const headsOf = (section) => ({ title: section.title ?? null, subtitle: section.subtitle ?? null });

// The section's heads with the given ones (strings) in their place.
export function headsWith(section, heads) {
  const next = headsOf(section);
  for (const key of headKeys) if (typeof heads?.[key] === "string") next[key] = heads[key];
  return next;
}

const sameHeads = (a, b) => Boolean(a && b) && headKeys.every((key) => a[key] === b[key]);

// A transaction that makes the document hold the section's heads as they are now, outside the
// undo history (the binder and the inspector rename a chapter without the text knowing); null
// when it holds them already. An undo of the edit that follows puts these back.
export function heldHeads(state, section) {
  const now = headsOf(section);
  if (sameHeads(state.doc.attrs.heads, now)) return null;
  return state.tr.setDocAttribute("heads", now).setMeta("addToHistory", false);
}

// Writes into the section what changed from `was` to `now`: a head the author changed since by
// other means stays theirs. Answers whether anything changed.
export function followHeads(section, was, now) {
  if (!was || !now || was === now) return false;
  let moved = false;
  for (const key of headKeys) {
    if (now[key] === was[key] || (section[key] ?? null) !== was[key]) continue;
    if (now[key] === null) delete section[key];
    else section[key] = now[key];
    moved = true;
  }
  return moved;
}
