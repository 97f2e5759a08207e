// Comments whose marked words the author's edits moved (words typed before them, a split by
// Return that took them into the next paragraph) take the place the marks show at each flush,
// and that place is stored once the book holding those words is saved, so that reopening the
// book marks the same words. A comment whose words were deleted (its first or last word) has no
// mark and keeps its place, which no later edit moves.
import { refusalWords } from "../../ui/refusal-words.js";
import { commentMarksTransaction, keptMarks, markedPlaces, onItsWords, threadOf, withRestoredMarks, wordsBetween }
  from "./comment_marks.js";
import { blockOffset, blockText, textOffset } from "../editor/block_text.js";
import { blockText as recordText, wordDiff } from "./text_diff.js";
import { docFromBlocks } from "../editor/chapter_doc.js";

// `threads` with the places of the comments whose words moved since the last save.
export function withCommentMoves(room, threads) {
  const moves = room.commentMoves;
  return moves?.size ? threads.map((t) => (moves.has(t.id) ? { ...t, ...moves.get(t.id) } : t)) : threads;
}

// After `section` was flushed into `blocks`: its comments whose marks moved take their new place.
export function followComments(room, section, kept, blocks) {
  const state = section === room.current && room.view ? room.view.state : kept.state;
  const was = room.commentThreads;
  for (const { id, ...place } of markedPlaces(state, blocks)) moveThread(room, id, place);
  // The marks' comments as moved, so that marks placed anew (a long chapter's window) agree.
  if (room.commentThreads !== was) markCommentsAnew(room, section, kept);
}

// The comments of `section` marked anew in its editor (open, or `kept` for later) from their places.
export function markCommentsAnew(room, section, kept) {
  const open = section === room.current && room.view;
  const tr = commentMarksTransaction(open ? room.view.state : kept.state, room.commentThreads, section.id);
  if (!tr) return;
  if (open) room.view.dispatch(tr);
  else kept.state = kept.state.apply(tr);
}

// An accepted suggestion puts the blocks `after` in place of `before` (as the book holds them) in
// `section`: the comments on words it keeps, in a paragraph that keeps its identifier or merged
// into the one before it that does (their texts joined by a space), follow them. Answers whether
// any did: markCommentsAnew then marks them in the chapter's editor, once it holds the suggestion
// and was flushed. `joins` are the joins the edit made (rewordPlan's), by the indices of `before`.
export function followAcceptedEdit(room, section, before, after, joins = recordJoins(before, after)) {
  const next = new Map(after.map((b) => [b.id, b]));
  const was = room.commentThreads;
  for (const t of room.commentThreads ?? []) {
    let at = t.sectionId === section.id ? before.findIndex((b) => b.id === t.blockId) : -1;
    let text = "", shift = 0;
    const own = at;
    // A comment whose words were deleted keeps the place it had.
    if (at >= 0 && !onItsWords(recordText(before[at]).slice(t.start, t.end), t.quote)) continue;
    for (; at >= 0; at--) {
      text = text ? `${recordText(before[at])} ${text}` : recordText(before[at]);
      if (next.has(before[at].id)) break;
      shift += recordText(before[at - 1] ?? {}).length + 1;
    }
    // A paragraph dropped follows into the one kept before it only when the edit joins it there.
    if (at >= 0 && at !== own && !joins.get(at)?.includes(own)) continue;
    const host = at >= 0 && before[at].id;
    const place = host && placeThrough(text, recordText(next.get(host)), { start: t.start + shift, end: t.end + shift });
    if (place) moveThread(room, t.id, { blockId: host, ...place });
  }
  return room.commentThreads !== was;
}

// The joins of the paragraphs `before` (book blocks) as the suggestion `after` is made of them
// without an editor's text to reword.
function recordJoins(before, after) {
  const nodes = docFromBlocks(before);
  if (nodes.childCount !== before.length) return new Map();
  const olds = [];
  nodes.forEach((node) => olds.push(node));
  return rewordPlan(olds, after, docFromBlocks(after))?.joins ?? new Map();
}

// Whether the blocks `dropped` that an accepted suggestion no longer holds right after the
// paragraph `kept` it keeps, with nothing new put between, are joined to it (their words, a space
// between) rather than replaced whole: each is a paragraph that joins the one before it.
export function joinsInto(kept, dropped) {
  let last = kept;
  return dropped.length > 0 && dropped.every((node) => {
    const joins = node.isTextblock && last.isTextblock && last.canAppend(node);
    last = node;
    return joins;
  });
}

// How the blocks `after` (`next`, as the editor holds them) are made of the blocks `olds` (as the
// editor holds them) by rewording in place: `paired`, for each new block the index of the old
// one it rewords (in order, a text block of the same type) or -1 for one put in; and `joins`, for
// each kept old block the indices of those right after it that are joined into it, with nothing
// put between (any other block not kept is replaced whole). Null when no block is reworded.
export function rewordPlan(olds, after, next) {
  if (next.childCount !== after.length) return null;
  const index = new Map(olds.map((o, k) => [o.attrs.src?.id, k]));
  let last = -1;
  const paired = [];
  for (let i = 0; i < after.length; i++) {
    const k = after[i].id == null ? undefined : index.get(after[i].id);
    const old = olds[k], now = next.child(i);
    if (k == null || k <= last || !old.isTextblock || old.type !== now.type) {
      paired.push(-1);
      continue;
    }
    paired.push(last = k);
  }
  if (!paired.some((k) => k >= 0)) return null;
  const joins = new Map();
  let end = olds.length, put = 0;
  for (let i = after.length - 1; i >= 0; i--) {
    if (paired[i] < 0) {
      put++;
      continue;
    }
    const start = paired[i] + 1, dropped = [];
    for (let k = start; k < end; k++) dropped.push(k);
    if (!put && joinsInto(olds[paired[i]], dropped.map((k) => olds[k]))) joins.set(paired[i], dropped);
    put = 0;
    end = paired[i];
  }
  return { paired, joins };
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

// Thread `id` put at `place` (to be stored with the next save) when it is elsewhere.
function moveThread(room, id, place) {
  const i = room.commentThreads.findIndex((t) => t.id === id);
  const t = room.commentThreads[i];
  if (!t || (t.blockId === place.blockId && t.start === place.start && t.end === place.end)) return;
  room.commentMoves.set(id, { blockId: place.blockId, start: place.start, end: place.end });
  room.commentThreads = room.commentThreads.map((other, j) => (j === i ? { ...t, ...place } : other));
}

// The comments' places as a long chapter's state is kept for its undo (with `state`, the
// editor's state of that moment): the marks in the editor's window and every comment's place.
export function commentsNow(room, state) {
  return { marks: keptMarks(state),
    places: new Map((room.commentThreads ?? []).map((t) => [t.id, { blockId: t.blockId, start: t.start, end: t.end }])) };
}

// A kept state's `comments` after `tr` changed its document (its note numbers moved).
export function mappedComments(comments, tr) {
  const marks = comments?.marks;
  return marks ? { ...comments, marks: { marks: marks.marks.map(tr.mapping, tr.doc), resolved: marks.resolved.map(tr.mapping, tr.doc) } }
    : comments;
}

// `tr`, which puts back the kept state `then` of `section` in place of the state `now` (see
// Room.chapterNow), taking the comments back to where their words were then: those marked then by
// their marks (a flush takes their places), the others of the chapter to the places they had.
// A comment made since is carried back to its words through the changes made to its paragraph.
export function restoreComments(room, section, now, then, tr) {
  const comments = then.comments;
  if (!comments) return tr;
  const marked = new Set([...(comments.marks?.marks.find() ?? []), ...(comments.marks?.resolved.find() ?? [])]
    .map(threadOf));
  restorePlaces(room, comments.places, [section.id], marked);
  for (const t of room.commentThreads) {
    if (t.sectionId !== section.id || comments.places.has(t.id)) continue;
    const was = chapterBlockText(now, t.blockId), back = chapterBlockText(then, t.blockId);
    const place = was != null && back != null && onItsWords(was.slice(t.start, t.end), t.quote) && placeThrough(was, back, t);
    if (place) moveThread(room, t.id, { blockId: t.blockId, ...place });
  }
  return withRestoredMarks(tr, comments.marks, room.commentThreads.filter((t) => t.sectionId === section.id));
}

// The text of block `id` in a long chapter's state (the editor's document and the records around
// it), counted as a comment counts it; null when the chapter has no such block.
function chapterBlockText(chapter, id) {
  let text = null;
  chapter.doc.forEach((node) => { if (node.isTextblock && node.attrs.src?.id === id) text = blockText(node).text; });
  const record = text == null && [...chapter.before, ...chapter.after].find((b) => b.id === id);
  return record ? recordText(record) : text;
}

// Where the words at `start`..`end` of the text `before` are in the text `after`, the two
// compared word by word; null when the first or the last of them is not in both.
export function placeThrough(before, after, { start, end }) {
  if (before === after) return { start, end };
  let a = 0, b = 0, from = null, to = null;
  for (const piece of wordDiff(before, after)) {
    const n = piece.text.length;
    if (piece.kind === "same") {
      if (from == null && start >= a && start < a + n) from = b + start - a;
      if (end > a && end <= a + n) to = b + end - a;
    }
    if (piece.kind !== "in") a += n;
    if (piece.kind !== "out") b += n;
  }
  return from != null && to != null && to > from ? { start: from, end: to } : null;
}

// The comments of the sections `sectionIds` back at the places `places` gave them (but those in `except`).
export function restorePlaces(room, places, sectionIds, except = new Set()) {
  for (const t of room.commentThreads ?? []) {
    const place = places.get(t.id);
    if (place && sectionIds.includes(t.sectionId) && !except.has(t.id)) moveThread(room, t.id, place);
  }
}

// After a Replace all changed blocks the editor does not hold (`out`, from replaceInBlocks), the
// comments on them follow their words as the editor's marks follow them; words replaced away
// leave the place as it was.
export function followReplaced(room, sectionId, out) {
  if (!out.count || !out.tr) return;
  const { tr } = out, doc = tr.before;
  const at = new Map();
  doc.forEach((node, offset) => { if (node.attrs.src?.id) at.set(node.attrs.src.id, { node, offset }); });
  for (const t of room.commentThreads ?? []) {
    const here = t.sectionId === sectionId && at.get(t.blockId);
    if (!here || !onItsWords(wordsBetween(here.node, 0, here.node.content.size).slice(t.start, t.end), t.quote)) continue;
    const inner = here.offset + 1, size = here.node.content.size;
    const from = tr.mapping.map(inner + Math.min(blockOffset(here.node, t.start), size), 1);
    const to = tr.mapping.map(inner + Math.min(blockOffset(here.node, Math.max(t.end, t.start)), size), -1);
    if (to <= from) continue;
    const $from = tr.doc.resolve(from);
    moveThread(room, t.id, { blockId: t.blockId, start: textOffset($from.parent, from - $from.start()),
      end: textOffset($from.parent, Math.min(to, $from.end()) - $from.start()) });
  }
}
