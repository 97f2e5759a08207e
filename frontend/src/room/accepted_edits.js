// Suggested edits accepted while the book is open, made in the room's own text as the author's
// typing would be: the chapter and the cursor stay where they were, and undo takes an edit back.
import { Fragment } from "prosemirror-model";
import { closeHistory } from "prosemirror-history";
import { docFromBlocks } from "./chapter_doc.js";
import { flatten } from "./outline.js";

// Where the patch's blocks are in the section's list: [start, end), or null when they are not.
function runOf(nodes, patch) {
  let at;
  if (patch.before.length) at = nodes.findIndex((n) => n.id === patch.before[0].id);
  else if (patch.precedingId == null) at = 0;
  else {
    at = nodes.findIndex((n) => n.id === patch.precedingId);
    if (at >= 0) at++;
  }
  const end = at + patch.before.length;
  return at < 0 || end > nodes.length ? null : [at, end];
}

export const acceptedEditMethods = {
  // The edits the book on disk took, in the order it took them; when one cannot be made here
  // (its blocks are outside a long chapter's window, say), the room reads the book anew and
  // stays on the chapter it showed.
  takeAcceptedEdits(patches) {
    const all = patches.every((patch) => this.takeAcceptedEdit(patch));
    document.body.dataset.acceptedEdits = String(Number(document.body.dataset.acceptedEdits || 0) + patches.length);
    if (!all) return this.reopen(true);
  },

  // A new version of a whole chapter, taken in from outside the room: made in its text as one
  // edit, so that one undo takes it back out, and shown. False when the room cannot make it there
  // (a chapter too long for the editor's window), with nothing changed.
  takeChapterVersion(sectionId, nodes) {
    const section = flatten(this.book.sections).find((e) => e.section.id === sectionId)?.section;
    if (!section) return false;
    this.flush(section);
    if (!this.takeAcceptedEdit({ sectionId, before: section.nodes || [], precedingId: null, after: nodes })) return false;
    if (section !== this.current) this.select(section);
    return true;
  },

  takeAcceptedEdit(patch) {
    const section = flatten(this.book.sections).find((e) => e.section.id === patch.sectionId)?.section;
    if (!section) return false;
    this.flush(section);
    const nodes = section.nodes || [];
    const run = runOf(nodes, patch);
    if (!run) return false;
    const kept = this.keptFor(section);
    if (!kept) {
      section.nodes = [...nodes.slice(0, run[0]), ...patch.after, ...nodes.slice(run[1])];
      this.changed();
      return true;
    }
    const first = kept.before.length, doc = kept.state.doc;
    if (run[0] < first || run[1] > first + doc.childCount) return false;
    let from = 0;
    for (let i = 0; i < run[0] - first; i++) from += doc.child(i).nodeSize;
    let to = from;
    for (let i = run[0] - first; i < run[1] - first; i++) to += doc.child(i).nodeSize;
    if (nodes.length === 0) to = doc.content.size;  // an empty chapter's editor holds one empty line
    let tr;
    try {
      // Undone on its own, never with what was typed just before.
      tr = closeHistory(kept.state.tr.replaceWith(from, to, patch.after.length ? docFromBlocks(patch.after).content : Fragment.empty));
    } catch {
      return false;  // a chapter left with no block at all: read anew
    }
    kept.history?.record(this.chapterNow(kept), Date.now(), true);
    if (section === this.current && this.view) {
      this.view.dispatch(tr);
    } else {
      kept.state = kept.state.apply(tr);
      this.changed();
    }
    this.flush(section);
    return true;
  },
};
