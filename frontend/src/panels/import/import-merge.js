// How a prepared manuscript joins the author's book. The back end writes the book exactly as the
// screen sends it, so the screen is where a book that has no design yet takes the one its
// manuscript was read with: without it the book could not be exported until designed.

// The book's design, or the prepared book's when the book has none.
export function withDesignOf(book, prepared) {
  if ((book.styleProfiles ?? []).length || !(prepared?.styleProfiles ?? []).length) return book;
  return { ...book, styleProfiles: prepared.styleProfiles, activeStyleProfileId: prepared.activeStyleProfileId };
}

// The prepared sections after the book's own, its pictures after the book's.
export function appendedToBook(book, prepared) {
  return withDesignOf({ ...book, sections: [...book.sections, ...prepared.sections],
    assets: [...book.assets, ...prepared.assets] }, prepared);
}
