// The title a shelf card shows. A copy of a book (a backup restored beside it) keeps the book's
// title inside, so its card would read the same as the original's: where the book's name on the
// shelf is the title with more after it ("The Long Road (restored from the backup of 3 March
// 2025)"), the card shows that name.
export function cardTitle(title, shelfName) {
  const name = String(shelfName ?? "").trim();
  const own = String(title ?? "").trim();
  if (!own) return name;
  return name.length > own.length && name.startsWith(own) ? name : own;
}

// The name a restored backup is given on the shelf by default.
export function restoredName(title, takenOn) {
  return `${title || "Book"} (restored from the backup of ${takenOn})`;
}
