// The status line's word count of the book and of the open section, counted in slices while no
// key comes, with a section's count kept until its blocks change.
import { blocksFromDoc } from "./editor/chapter_doc.js";
import { blocksWords, flatten, hasText } from "./outline/outline.js";

const wordCounts = new WeakMap();  // a section's blocks -> its words
const counted = (blocks) => {
  let n = wordCounts.get(blocks);
  if (n === undefined) wordCounts.set(blocks, (n = blocksWords(blocks)));
  return n;
};
// Work over the whole book (the word count) runs in slices of this many milliseconds, so keys
// typed meanwhile wait no longer than that.
const kSliceMs = 8;
// Such work waits until no key has come for this long.
const kTypingMs = 300;
// Runs `fn` once the next frame has been painted (as the room's own slices do).
const afterPaint = (fn) => requestAnimationFrame(() => setTimeout(fn, 0));

export const wordCountMethods = {
  // Counted a moment after typing stops; a section's count is kept until its blocks change.
  showWords() {
    clearTimeout(this.wordTimer);
    this.wordTimer = setTimeout(() => this.countWordsNow(), 400);
  },

  // The section's words at once; the book's in slices (a long book's first count takes a while).
  countWordsNow() {
    this.flush();
    const here = this.sectionWordsNow();
    this.tellSectionWords(here, false);
    const count = (section) => (section === this.current ? here : hasText(section) ? counted(section.nodes) : 0);
    const chapter = `${here.toLocaleString()} words in this section`;
    if (this.pending.size) {
      // The book's count waits for its last sections.
      this.setText(this.statusWords, `${chapter} · counting the book…`);
      if (!this.countAfterWhole) {
        this.countAfterWhole = true;
        this.whole.then((whole) => { this.countAfterWhole = false; if (whole) this.showWords(); });
      }
      return;
    }
    const entries = flatten(this.book.sections);
    const counting = (this.counting = {});
    let book = 0, next = 0;
    const step = () => {
      if (counting !== this.counting) return;  // the text changed meanwhile: counted again
      // The book's first count takes a while: it waits while the author types.
      if (performance.now() - this.lastKeyAt < kTypingMs) return this.whenIdle().then(step);
      const until = performance.now() + kSliceMs;
      while (next < entries.length && performance.now() < until) book += count(entries[next++].section);
      if (next < entries.length) {
        this.setText(this.statusWords, `${chapter} · counting the book…`);
        return afterPaint(step);
      }
      // The book's count as the shelf and the drafts count it (whole book, every section).
      this.bookWords = book;
      document.body.dataset.bookWords = String(book);
      this.setText(this.statusWords, `${book.toLocaleString()} words in the book · ${here.toLocaleString()} in this section`);
    };
    step();
  },

  // The open section's words as the editor holds them now. A long chapter is counted by its
  // parts: the records around the editor's window keep their counts until the window moves, so a
  // pause in typing counts the window's blocks alone.
  sectionWordsNow() {
    if (!this.current || !hasText(this.current) || this.pending.has(this.current)) return 0;
    this.flush();
    const kept = this.states.get(this.current);
    return kept && (kept.before.length || kept.after.length)
      ? counted(kept.before) + counted(blocksFromDoc(kept.state.doc)) + counted(kept.after) : counted(this.current.nodes);
  },

  // The writing desk counts the day's words from each section's count as it changes: it hears the
  // count when a section is shown (where its words start from), after each pause in typing and
  // as the author leaves it. The shown count is taken the same way as the later ones, so that the
  // two never differ by the way they were counted.
  tellSectionWords(words, shown) {
    if (!this.current) return;
    if (words === undefined) words = this.sectionWordsNow();
    document.dispatchEvent(new CustomEvent("sorvel-section-words",
      { detail: { path: this.path, bookId: this.book.id, sectionId: this.current.id, words, shown } }));
  },

  // The book is left (back to the shelf, or the window closes): the open section's last words
  // are counted and the writing session ends on the desk. Resolves once the desk has them.
  endDeskSession() {
    clearTimeout(this.wordTimer);
    this.tellSectionWords(undefined, false);
    const detail = { bookId: this.book.id, sent: [] };
    document.dispatchEvent(new CustomEvent("sorvel-writing-session-end", { detail }));
    return Promise.all(detail.sent);
  },

  // Resolves once no key has come for a moment: long work over the whole book waits for it.
  whenIdle() {
    return new Promise((resolve) => {
      const wait = () => {
        const left = this.lastKeyAt + kTypingMs - performance.now();
        if (left > 0) setTimeout(wait, left);
        else resolve();
      };
      wait();
    });
  },
};
