// Where a comment (or a claim) is: the open chapter's block under the cursor, the words selected
// in it and their place in its text (counted as the editor counts them, in UTF-16 code units),
// and back from a comment to its words in the editor.
import { TextSelection } from "prosemirror-state";
import { blockOffset, textOffset } from "../editor/block_text.js";
import { markedWithoutCall, onItsWords, recordWords } from "./comment_marks.js";

// The index, in the chapter's blocks, of the editor's top-level node number `index`.
function blockIndex(room, index) {
  const kept = room.states.get(room.current);
  return (kept?.before?.length ?? 0) + index;
}

// { sectionId, blockId, quote, start, end } for the selection, or a sentence saying what to do
// for the `thing` that is to be put on the words.
export function selectionAnchor(room, thing = "comment") {
  const view = room.view;
  if (!view || !room.current) return { problem: `Open a chapter and select the words the ${thing} is about.` };
  const { $from, $to, empty } = view.state.selection;
  if (empty) return { problem: `Select the words the ${thing} is about first.` };
  if ($from.depth < 1 || !$from.sameParent($to) || !$from.parent.isTextblock) {
    return { problem: `Select words within one paragraph for a ${thing}.` };
  }
  const index = $from.index(0);
  const start = textOffset($from.parent, $from.parentOffset), end = textOffset($from.parent, $to.parentOffset);
  const quote = $from.parent.textBetween($from.parentOffset, $to.parentOffset);
  room.flush();
  const block = room.current.nodes?.[blockIndex(room, index)];
  if (!block?.id) return { problem: `That paragraph cannot carry a ${thing} yet.` };
  // A paragraph typed since the chapter opened gets its identifier anew at each save; the node
  // keeps the block it was saved as from now on, so the comment stays on it.
  if (!$from.parent.attrs.src) {
    const at = $from.before(1);
    const node = view.state.doc.nodeAt(at);
    const tr = view.state.tr.setNodeMarkup(at, null, { ...node.attrs, src: block }).setMeta("addToHistory", false);
    view.dispatch(tr);
  }
  return { sectionId: room.current.id, blockId: block.id, quote, start, end };
}

// Selects a comment's words in the editor when its chapter is open; false when they are not there.
export function revealAnchor(room, thread) {
  const view = room.view;
  if (!view || room.current?.id !== thread.sectionId) return false;
  room.flush();
  const kept = room.states.get(room.current);
  const before = kept?.before?.length ?? 0;
  let found = null;
  view.state.doc.forEach((node, offset, index) => {
    if (found !== null) return;
    const block = room.current.nodes?.[before + index];
    if (block?.id === thread.blockId) found = { node, offset };
  });
  if (!found) return false;
  const inner = found.offset + 1;
  const size = found.node.content.size;
  // A mark that lost a note's call is on the words left, its place still counting the call.
  const short = markedWithoutCall(view.state, thread.id);
  const from = short?.from ?? inner + Math.min(blockOffset(found.node, thread.start), size);
  const to = short?.to ?? inner + Math.min(blockOffset(found.node, Math.max(thread.end, thread.start)), size);
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, from, to)).scrollIntoView());
  view.focus();
  return true;
}

// The id of the block the cursor is in, once the chapter's blocks are current; null without one.
export function cursorBlockId(room) {
  const view = room.view;
  if (!view || !room.current) return null;
  const index = view.state.selection.$from.index(0);
  room.flush();
  return room.current.nodes?.[blockIndex(room, index)]?.id ?? null;
}

// What comment `thread` of the open chapter is on now: "words" while its place holds its words
// (it begins and ends with its quote's first and last words, see onItsWords), "gone" once they
// were deleted, "none" when its place holds no words at all (an imported comment its importer
// could not place on words of the text, whose words were never there to delete; "gone" for one
// an accepted suggestion parked on no words, see parkDroppedComments, while the room knows it);
// "words" for a comment of another chapter, and for one whose mark lost only a note's call at an
// end of its words (see markedWithoutCall), its place kept for the call.
export function anchorWords(room, thread) {
  room.flush();
  const now = room.commentThreads?.find((t) => t.id === thread.id) ?? thread;
  if (!room.current || room.current.id !== now.sectionId) return "words";
  if (!(now.end > now.start)) return room.parkedComments?.has(now.id) ? "gone" : "none";
  const block = room.current.nodes?.find((b) => b.id === now.blockId);
  if (block && onItsWords(recordWords(block).slice(now.start, now.end), now.quote)) return "words";
  return room.view && markedWithoutCall(room.view.state, now.id) ? "words" : "gone";
}
