// Note calls in a pasted passage. A call whose note stands in the chapter (or comes with it in
// the passage) with no call left outside what the paste replaces keeps calling it: a cut passage
// pasted back moves its calls. A call whose note is called already (a copy pasted beside the
// original) or is in neither is left out, and so is a copy of its note's card, so no note gets
// a second call, no call points at nothing and no card is left without one; the author is told.
import { Fragment, Slice } from "prosemirror-model";
import { runKeys, schema } from "../editor/schema.js";

const noteOf = (node) => {
  const keys = runKeys(node);
  return keys?.footnoteRef ?? keys?.endnoteRef;
};
const cardOf = (node) => (node.type === schema.nodes.card ? node.attrs.block?.id : undefined);

// `slice` as it goes into `state` in place of its selection, and how many calls were left out.
export function pastedCalls(state, slice) {
  const { from, to } = state.selection;
  const notes = new Set(), called = new Set(), brought = new Set();
  state.doc.descendants((node, pos) => {
    if (pos >= from && pos < to) return true;
    if (cardOf(node)) notes.add(cardOf(node));
    else if (node.type === schema.nodes.note_call) called.add(noteOf(node));
    return true;
  });
  slice.content.descendants((node) => { if (cardOf(node)) brought.add(cardOf(node)); });
  const left = new Set();
  let dropped = 0;
  const keep = (fragment) => {
    const out = [];
    fragment.forEach((node) => {
      if (node.type === schema.nodes.note_call) {
        const id = noteOf(node);
        if (called.has(id) || !(notes.has(id) || brought.has(id))) { dropped++; left.add(id); return; }
        called.add(id);
        out.push(node);
      } else if (!(left.has(cardOf(node)) && notes.has(cardOf(node)))) {  // a copy of a card goes with its call
        out.push(node.isLeaf ? node : node.copy(keep(node.content)));
      }
    });
    return Fragment.from(out);
  };
  // Calls come before their cards in a passage, so one pass leaves out both.
  const content = keep(slice.content);
  return { slice: dropped ? new Slice(content, slice.openStart, slice.openEnd) : slice, dropped };
}

// The words the room shows when a paste left calls out.
export const leftOutWords = (n) =>
  `${n === 1 ? "A note call was" : `${n} note calls were`} left out of the paste: a note is called once, in its own chapter. ` +
  "Insert a footnote where a note of its own is wanted.";
