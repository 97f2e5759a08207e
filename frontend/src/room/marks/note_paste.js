// Note calls in a pasted passage. A call whose note stands in the chapter with no call left
// outside what the paste replaces keeps calling it: a cut passage pasted back moves its calls.
// A call whose note is called already (a copy pasted beside the original) or is not in this
// chapter is left out, so no note gets a second call and no call points at nothing; the author
// is told how many.
import { Fragment, Slice } from "prosemirror-model";
import { runKeys, schema } from "../editor/schema.js";

const noteOf = (node) => {
  const keys = runKeys(node);
  return keys?.footnoteRef ?? keys?.endnoteRef;
};

// `slice` as it goes into `state` in place of its selection, and how many calls were left out.
export function pastedCalls(state, slice) {
  const { from, to } = state.selection;
  const notes = new Set(), called = new Set();
  state.doc.descendants((node, pos) => {
    if (node.type === schema.nodes.card) notes.add(node.attrs.block?.id);
    else if (node.type === schema.nodes.note_call && (pos < from || pos >= to)) called.add(noteOf(node));
    return true;
  });
  let dropped = 0;
  const keep = (fragment) => {
    const out = [];
    fragment.forEach((node) => {
      if (node.type === schema.nodes.note_call) {
        const id = noteOf(node);
        if (!notes.has(id) || called.has(id)) { dropped++; return; }
        called.add(id);
        out.push(node);
      } else {
        out.push(node.isLeaf ? node : node.copy(keep(node.content)));
      }
    });
    return Fragment.from(out);
  };
  const content = keep(slice.content);
  return { slice: dropped ? new Slice(content, slice.openStart, slice.openEnd) : slice, dropped };
}

// The words the room shows when a paste left calls out.
export const leftOutWords = (n) =>
  `${n === 1 ? "A note call was" : `${n} note calls were`} left out of the paste: a note is called once, in its own chapter. ` +
  "Insert a footnote where a note of its own is wanted.";
