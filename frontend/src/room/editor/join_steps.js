// A paragraph joined to the one beside it (Backspace at its start, Delete at its end, a deletion
// across paragraphs) is an undo step of its own. The history groups changes by time and by place,
// and a join touches the very place of the letter deleted or typed just before or after it: one
// undo took back the join with the deletion and the typing around it.
import { Plugin, PluginKey } from "prosemirror-state";
import { ReplaceStep } from "prosemirror-transform";
import { closeHistory } from "prosemirror-history";

// Whether a step of `tr` takes out a text block's edge: two blocks made one, or a whole block gone.
export function joinsBlocks(tr) {
  return tr.steps.some((step, i) => {
    if (!(step instanceof ReplaceStep) || step.from === step.to) return false;
    const doc = tr.docs[i], $from = doc.resolve(step.from), $to = doc.resolve(step.to);
    if ($from.parent !== $to.parent) return true;
    let whole = false;
    doc.nodesBetween(step.from, step.to, (node, pos) => {
      if (node.isTextblock && pos >= step.from && pos + node.nodeSize <= step.to) whole = true;
      return !whole && !node.isTextblock;
    });
    return whole;
  });
}

const joinedKey = new PluginKey("sorvel-join-apart");

// An edit the history keeps: the author's own, not an undo or a redo (nor a plugin's step after one).
function kept(tr) {
  const root = tr.getMeta("appendedTransaction") ?? tr;
  return tr.docChanged && tr.getMeta("addToHistory") !== false && !root.getMeta("history$");
}

// Whether the last kept edit joined blocks; a step a plugin added to it (a note's card taken with
// its call) joins with it.
function joinedNow(tr, joined) {
  const root = tr.getMeta("appendedTransaction") ?? tr;
  if (root.getMeta("history$")) return false;
  if (!kept(tr)) return joined;
  return root === tr ? joinsBlocks(tr) : joined || joinsBlocks(tr);
}

// Closes the history's group before a join and after it. Marked on the transaction as the state
// takes it in, just before the history plugin (which comes after this one) reads it, so every
// editor of a chapter — the room's, a guest's of a shared one — gets the same steps whichever way
// the change is dispatched. Not in filterTransaction: a step a plugin adds to an edit is filtered
// before it is marked as added, and would be parted from its edit.
export const joinsApart = new Plugin({
  key: joinedKey,
  state: {
    init: () => false,
    apply(tr, joined) {
      const root = !tr.getMeta("appendedTransaction");
      if (root && kept(tr) && (joined || joinsBlocks(tr))) closeHistory(tr);
      return joinedNow(tr, joined);
    },
  },
});
