// Undo and redo over a long chapter the editor holds a window of. The editor's own history cannot
// reach an edit whose block has left the window (its steps have nowhere to go once the block is a
// record again), nor a replace-all in the records outside it. Here a state of the chapter is the
// records before the window, the editor's document and the records after it: all three are
// never changed in place, so keeping a state costs three references, and undo puts one back whole.
import { Selection } from "prosemirror-state";

// The meta of a transaction that puts a kept state back: not itself a change to undo.
export const historyMeta = "sorvel-chapter-history";
// Changes closer together than this are undone as one, as the editor's own history groups them.
const kGroupMs = 500;
// States kept for undo; the oldest go first.
const kDepth = 200;

export class ChapterHistory {
  constructor() {
    this.done = [];    // states before each group of changes, the latest last
    this.undone = [];  // states undone, to redo
    this.last = -Infinity;
  }

  // Called before a change of the chapter with the chapter as it is: `{ before, doc, selection,
  // after }`. A change soon after the last one belongs to its group; `apart` starts a new group,
  // and `alone` (a join of two paragraphs) one that the next change does not join either.
  record(chapter, time, apart = false, alone = false) {
    this.undone.length = 0;
    if (!apart && !alone && time - this.last < kGroupMs && this.done.length) {
      this.last = time;
      return;
    }
    this.last = alone ? -Infinity : time;
    this.done.push(chapter);
    if (this.done.length > kDepth) this.done.shift();
  }

  // A copy to go back to, changed by nothing done to this one.
  copy() { return Object.assign(new ChapterHistory(), { done: [...this.done], undone: [...this.undone], last: this.last }); }

  // Every kept state replaced by `change(state)` (numbers moved from outside the chapter).
  map(change) {
    this.done = this.done.map(change);
    this.undone = this.undone.map(change);
  }

  // The state to go back to, given the chapter as it is now; null when there is none.
  undo(now) { return this.step(this.done, this.undone, now); }
  redo(now) { return this.step(this.undone, this.done, now); }

  step(from, to, now) {
    const chapter = from.pop();
    if (!chapter) return null;
    to.push(now);
    this.last = -Infinity;  // what is typed next is a group of its own
    return chapter;
  }
}

// The transaction that puts a kept state's document and selection back into the editor.
export function restoreTransaction(state, chapter) {
  const tr = state.tr.replaceWith(0, state.doc.content.size, chapter.doc.content);
  // The title and subtitle go back with the text they were taken in with.
  if (chapter.doc.attrs.heads !== state.doc.attrs.heads) tr.setDocAttribute("heads", chapter.doc.attrs.heads);
  return tr.setSelection(Selection.fromJSON(tr.doc, chapter.selection.toJSON())).scrollIntoView();
}
