// The chapters of the World's books, for a story view at a point of a book: asked of the back end
// once for each map shown (as the Bible's sources are), the map drawn again when they come.
// Empty while they are read, and when the World was not opened from a book.
const chapters = new WeakMap();

const bookWords = (book) => (book.position ? `Book ${book.position}: ${book.title || "Untitled"}` : book.title || "The book");

export function bookChapters(m) {
  if (chapters.has(m)) return chapters.get(m);
  const list = [];
  chapters.set(m, list);
  const { context, session } = m;
  if (!context?.projectPath || !context.invoke) return list;
  context.invoke("world_bible_sources", { owner: { kind: "book", projectPath: context.projectPath }, worldFile: session.worldFile,
    worldId: session.world.id, branchLabel: context.branchLabel ?? null }).then((found) => {
    for (const book of found?.books ?? []) {
      for (const scene of book.scenes ?? []) {
        if (book.id && scene.id) list.push({ bookId: book.id, sectionId: scene.id, words: `${bookWords(book)}, “${scene.title || "Untitled chapter"}”` });
      }
    }
    if (list.length) m.redraw();
  }, () => {});
  return list;
}

export const chapterKey = (bookId, sectionId) => JSON.stringify([bookId, sectionId]);
