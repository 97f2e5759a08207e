// Comments whose marked words the author's edits moved (words typed before them, a split by
// Return that took them into the next paragraph) take the place the marks show at each flush,
// and that place is stored once the book holding those words is saved, so that reopening the
// book marks the same words. A comment whose words were deleted has no mark and keeps its place.
import { refusalWords } from "../../ui/refusal-words.js";
import { commentMarksTransaction, markedPlaces } from "./comment_marks.js";

// `threads` with the places of the comments whose words moved since the last save.
export function withCommentMoves(room, threads) {
  const moves = room.commentMoves;
  return moves?.size ? threads.map((t) => (moves.has(t.id) ? { ...t, ...moves.get(t.id) } : t)) : threads;
}

// After `section` was flushed into `blocks`: its comments whose marks moved take their new place.
export function followComments(room, section, kept, blocks) {
  const state = section === room.current && room.view ? room.view.state : kept.state;
  let moved = false;
  for (const { id, blockId, start, end } of markedPlaces(state, blocks)) {
    const i = room.commentThreads.findIndex((t) => t.id === id);
    const t = room.commentThreads[i];
    if (!t || (t.blockId === blockId && t.start === start && t.end === end)) continue;
    room.commentMoves.set(id, { blockId, start, end });
    room.commentThreads = room.commentThreads.map((other, j) => (j === i ? { ...t, blockId, start, end } : other));
    moved = true;
  }
  if (!moved) return;
  // The marks' comments as moved, so that marks placed anew (a long chapter's window) agree.
  const tr = commentMarksTransaction(state, room.commentThreads, section.id);
  if (!tr) return;
  if (section === room.current && room.view) room.view.dispatch(tr);
  else kept.state = kept.state.apply(tr);
}

// Stores the moved places; those that could not be stored wait for the next save, and the
// refusal stays said in place of "Saved" (`room.placesError`) until a store of them succeeds.
export async function storeCommentMoves(room) {
  if (!room.commentMoves?.size) {
    room.placesError = "";
    return;
  }
  const sent = new Map(room.commentMoves);
  const threads = room.commentThreads.filter((t) => sent.has(t.id));
  try {
    const stored = await window.__SORVEL__.invoke("comment_threads_move", { projectPath: room.path, threads });
    for (const [id, place] of sent) if (room.commentMoves.get(id) === place) room.commentMoves.delete(id);
    room.commentThreads = withCommentMoves(room, stored.threads);
    room.placesError = "";
  } catch (error) {
    room.placesError = `The comments could not follow their words: ${refusalWords(error)}`;
    room.status(room.placesError, "bad");
  }
}
