// Comments whose marked words the author's edits moved (words typed before them, a split by
// Return that took them into the next paragraph) take the place the marks show at each flush,
// and that place is stored once the book holding those words is saved, so that reopening the
// book marks the same words. A comment whose words were deleted (its first or last word) has no
// mark and keeps its place, which no later edit moves.
import { refusalWords } from "../../ui/refusal-words.js";
import { commentMarksTransaction, keptMarks, lostCall, lostCalls, markedPlaces, onItsWords, recordWords, threadOf,
  withRestoredMarks, wordsBetween } from "./comment_marks.js";
import { blockOffset, textOffset } from "../editor/block_text.js";
import { blockText as recordText, wordDiff } from "./text_diff.js";
import { docFromBlocks } from "../editor/chapter_doc.js";
import { groupDiff, range, rewordPlan } from "./reword_plan.js";

// `threads` with the places of the comments whose words moved since the last save.
export function withCommentMoves(room, threads) {
  const moves = room.commentMoves;
  return moves?.size ? threads.map((t) => (moves.has(t.id) ? { ...t, ...moves.get(t.id) } : t)) : threads;
}

// After `section` was flushed into `blocks`: its comments whose marks moved take their new place,
// and those whose marks lost a note's call keep its digits with their place (see lostCalls),
// until they are marked on their words again.
export function followComments(room, section, kept, blocks) {
  const state = section === room.current && room.view ? room.view.state : kept.state;
  const was = room.commentThreads;
  const places = markedPlaces(state, blocks);
  for (const { id, ...place } of places) moveThread(room, id, place);
  const lost = lostCalls(state);
  for (const id of [...lost.keys(), ...places.map((p) => p.id)]) keepLostCall(room, id, lost.get(id) ?? {});
  followParked(room, section, new Map([...kept.before, ...blocks, ...kept.after].map((b) => [b.id, b])), was);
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
// `section`: the comments on words it keeps follow them, through the joins and splits of `plan`
// (rewordPlan's, by the indices of `before` and `after`), or in a block put in whole that keeps
// their block's identifier. Answers whether any did: markCommentsAnew then marks them in the
// chapter's editor, once it holds the suggestion and was flushed.
export function followAcceptedEdit(room, section, before, after, plan = recordPlan(before, after)) {
  const next = new Map(after.map((b) => [b.id, b]));
  const was = room.commentThreads;
  // Each group's texts and their comparison, made once for all the comments on it.
  const compared = new Map();
  for (const t of room.commentThreads ?? []) {
    const own = t.sectionId === section.id ? before.findIndex((b) => b.id === t.blockId) : -1;
    if (own < 0) continue;
    // A comment whose words were deleted keeps the place it had.
    if (!onItsWords(recordWords(before[own]).slice(t.start, t.end), t.quote)) continue;
    const group = plan?.groups.find((g) => g.olds[0] <= own && own <= g.olds[1]);
    let place = group && placeThroughGroup(before, after, group, own, t, compared);
    if (!place && next.has(t.blockId)) {
      const at = placeThrough(recordText(before[own]), recordText(next.get(t.blockId)), t);
      place = at && { blockId: t.blockId, ...at };
    }
    if (place) moveThread(room, t.id, place);
  }
  return room.commentThreads !== was;
}

// The place `t` (on block `own` of `before`) takes in the blocks of `after` its group is made into
// (`compared`: the group's texts and their comparison, by group, kept for its other comments).
function placeThroughGroup(before, after, group, own, t, compared = new Map()) {
  if (!compared.has(group)) {
    const olds = range(group.olds).map((k) => recordText(before[k]));
    const news = range(group.news).map((j) => recordText(after[j]));
    const [from, to] = [olds.join(" "), news.join(" ")];
    const starts = [0];
    for (const text of olds) starts.push(starts[starts.length - 1] + text.length + 1);
    compared.set(group, { starts, news, from, to, pieces: from === to ? null : groupDiff(group, news)(from, to) });
  }
  const { starts, news, from, to, pieces } = compared.get(group);
  const shift = starts[own - group.olds[0]];
  const at = placeThrough(from, to, { start: t.start + shift, end: t.end + shift }, () => pieces);
  if (!at) return null;
  // In the new block where its first word is, up to that block's end at most.
  let start = at.start;
  for (let j = 0; j < news.length; j++) {
    if (start < news[j].length || j === news.length - 1) {
      const end = Math.min(start + at.end - at.start, news[j].length);
      return end > start ? { blockId: after[group.news[0] + j].id, start, end } : null;
    }
    start -= news[j].length + 1;
  }
  return null;
}

// After an accepted suggestion changed `section` (its blocks were `was`): the comments on blocks it
// took out, their words followed nowhere, are kept with their quotes and threads but on no words,
// at the end of the nearest block of text before theirs that is still there (or the start of the
// first), so that none names a block gone; an undo that brings their block back puts them back on
// it, one park back for each undo when a later suggestion took out the block one was parked on
// (see followParked). So too a comment of `then` (the comments before the suggestion) that a split
// left on what its words became before the new block put after theirs: an undo that takes that
// block out again and gives its paragraph back the text it was cut from gives it back all its
// words, a redo takes it back to those it kept; that block taken out otherwise leaves it where it is.
export function parkDroppedComments(room, section, was, then = []) {
  const now = new Map((section.nodes ?? []).map((b) => [b.id, b]));
  const holdsText = (id) => kTextKinds.includes(now.get(id)?.kind);
  const at = new Map(was.map((b, k) => [b.id, k]));
  for (const t of room.commentThreads ?? []) {
    if (t.sectionId !== section.id || now.has(t.blockId) || !at.has(t.blockId)) continue;
    let k = at.get(t.blockId) - 1;
    while (k >= 0 && !holdsText(was[k].id)) k--;
    const host = k >= 0 ? now.get(was[k].id) : section.nodes?.find((b) => holdsText(b.id));
    if (!host) continue;
    const end = k >= 0 ? recordText(host).length : 0;
    const parked = { blockId: host.id, start: end, end };
    keepPark(room, section, t.id, { place: placeOf(t), parked });
    moveThread(room, t.id, parked);
  }
  const nodes = section.nodes ?? [];
  for (const t of then) {
    const moved = room.commentThreads.find((x) => x.id === t.id);
    if (t.sectionId !== section.id || !moved || moved.blockId !== t.blockId || !at.has(t.blockId) ||
      moved.end - moved.start >= t.end - t.start) continue;
    const own = nodes.findIndex((b) => b.id === t.blockId), rest = nodes[own + 1];
    if (rest && !at.has(rest.id)) {
      keepPark(room, section, t.id, { place: placeOf(t), parked: placeOf(moved), rest: rest.id,
        from: recordText(was[at.get(t.blockId)]), into: recordText(nodes[own]) });
    }
  }
}

const placeOf = (t) => ({ blockId: t.blockId, start: t.start, end: t.end });

// After an accepted suggestion changed `section` in its editor (flushed; its blocks were `was`,
// its comments `then`): a comment the suggestion took to other words, or to its own in another
// block, is parked where it went, marked or not. Its mark does not always come back with the undo:
// the comparison pairing words with others the same, the editor takes its words out and puts them
// in again, or takes out those after its first word and puts the same in again within its mark,
// and the undo takes out those words put in with the mark on them (leaving it on its first word
// alone, or nowhere). An undo that gives its own block back the text it had (and takes out the new
// block it went to) puts it back on its words, a redo takes it to those it went to again; one
// whose mark came back is on its place already.
export function parkFollowedAnew(room, section, was, then) {
  const old = new Map(was.map((b) => [b.id, b])), now = new Map((section.nodes ?? []).map((b) => [b.id, b]));
  for (const t of then) {
    const moved = room.commentThreads.find((x) => x.id === t.id);
    if (t.sectionId !== section.id || !moved || samePlace(moved, t) || !old.has(t.blockId) || !now.has(moved.blockId) ||
      !onItsWords(recordWords(old.get(t.blockId)).slice(t.start, t.end), t.quote)) continue;
    const parks = room.parkedComments?.get(t.id)?.parks;
    if (parks && samePlace(parks[parks.length - 1].at ?? parks[parks.length - 1].parked, moved)) continue;
    const rest = old.has(moved.blockId) ? undefined : moved.blockId;
    const from = recordText(old.get(t.blockId)), into = now.has(t.blockId) ? recordText(now.get(t.blockId)) : null;
    if (!rest && from === into) continue;
    keepPark(room, section, t.id, { place: placeOf(t), parked: placeOf(moved), rest, from, into });
  }
}

// `park` of comment `id` kept: after those before it when it starts where the last of them left
// the comment (parked again by a later suggestion), else alone.
function keepPark(room, section, id, park) {
  const kept = room.parkedComments?.get(id);
  const last = kept?.sectionId === section.id && kept.parks[kept.parks.length - 1];
  const parks = last && samePlace(last.at ?? last.parked, park.place) ? [...kept.parks, park] : [park];
  (room.parkedComments ??= new Map()).set(id, { sectionId: section.id, parks });
}

// The kinds of blocks that hold text in the editor, where a parked comment can be.
const kTextKinds = ["paragraph", "heading", "block_quote"];
const samePlace = (t, place) => t.blockId === place.blockId && t.start === place.start && t.end === place.end;

// The comments parked by parkDroppedComments in `section`, whose blocks are now `blocks` (by their
// identifiers; the comments were `was` before this flush): back where a park took them from when
// an undo brought its block back (the last park first), parked again when a redo took it out again
// (the first park first); one moved since is no longer followed so, but one cut short by a split
// that words typed in its paragraph moved, or one its words took elsewhere (see `at` below).
function followParked(room, section, blocks, was = room.commentThreads) {
  const now = (id) => room.commentThreads.find((x) => x.id === id);
  const then = (id) => was.find((x) => x.id === id);
  // Where a park has the comment now: where it was parked, or where edits since took its words.
  const at = (park) => park.at ?? park.parked;
  const textIs = (id, text) => blocks.has(id) && recordText(blocks.get(id)) === text;
  // Undone: the comment's block back, or the block split off after it gone and its own text what
  // it was cut from; redone: its block gone, or the block split off back and its text what it was cut to.
  // So too for a comment parked on words put in anew (parkFollowedAnew), the block split off being
  // the new one it went to, if any.
  const undone = ({ place, rest, from }) => (from != null ? !(rest && blocks.has(rest)) && textIs(place.blockId, from)
    : blocks.has(place.blockId));
  const redone = ({ place, rest, from, into }) => (from != null ? (!rest || blocks.has(rest)) && textIs(place.blockId, into)
    : !blocks.has(place.blockId));
  for (const [id, { sectionId, parks }] of room.parkedComments ?? []) {
    if (sectionId !== section.id || !now(id)) continue;
    // Its block's text what it was, a comment within its old place (its mark cut short) takes it whole again.
    const within = (t, place) => t.blockId === place.blockId && t.start >= place.start && t.end <= place.end;
    // An undo or redo of many pieces can map its mark off its words (its own with those beside
    // them): where it stood before this flush tells it then. A mark still on its words followed
    // them (a guest's join took them into the paragraph cut from): they stay, though the
    // paragraph's text reads as it did, a copy of them typed where they were.
    const stood = (place) => samePlace(now(id), place) ||
      (then(id) && samePlace(then(id), place) && !onWordsIn(blocks, now(id)));
    // One its words took back into the paragraph it was cut from before this flush, its mark not
    // moved since, is on them: an edit making that text read as it did brings no words back.
    const home = (park) => park.rest && then(id)?.blockId === park.place.blockId && samePlace(then(id), now(id)) &&
      onWordsIn(blocks, now(id));
    let back = false;
    for (const park of [...parks].reverse()) {
      if ((stood(at(park)) || (park.from != null && within(now(id), park.place))) && undone(park) && !home(park)) {
        moveThread(room, id, park.place);
        back = true;
      }
    }
    // An undo that took out the block split off with it but kept words typed since in its own block
    // (a live-share guest's, which the host's undo keeps) puts it back on its words there: found by
    // the comparison of the text it was cut from with the text now; else at its old place. A redo
    // then takes it where it went again.
    for (const park of [...parks].reverse()) {
      if (back || blocks.has(now(id).blockId) || !samePlace(now(id), at(park)) || park.from == null ||
        !park.rest || blocks.has(park.rest) || !blocks.has(park.place.blockId)) continue;
      park.back = wordsFound(blocks.get(park.place.blockId), park, now(id).quote);
      moveThread(room, id, park.back);
      back = true;
    }
    // Redone, it goes where the suggestion took it, or where later edits undone with it had taken
    // it when that block is back too.
    for (const park of parks) {
      // One that stood there before the redo goes too when its mark, mapped, is off its words
      // (stretched over a guest's words after them); a mark on its words elsewhere is followed.
      if (!stood(park.back ?? park.place) || !redone(park)) continue;
      moveThread(room, id, park.at && blocks.has(park.at.blockId) ? park.at : park.parked);
      delete park.at;
      delete park.back;
      back = true;
    }
    // Edits since (words typed before or within its words, Return pressed before them or in them,
    // and their undos) take the park with its words: into another block too, as the undo of a
    // Return at the start of the block it was parked in does (the words are then in the half split
    // off before them, under that half's identifier). So their undo and then that of the
    // suggestion still put it back.
    const t = now(id), before = then(id);
    for (const park of parks) {
      const moved = !back && before && samePlace(before, at(park)) && !samePlace(t, at(park));
      if (moved || (t.blockId === at(park).blockId && t.blockId !== park.place.blockId)) park.at = placeOf(t);
    }
    const followed = (park) => samePlace(now(id), park.place) || samePlace(now(id), at(park)) ||
      (park.back && samePlace(now(id), park.back)) ||
      (park.rest && now(id).blockId === park.place.blockId);
    if (!parks.some(followed)) room.parkedComments.delete(id);
  }
}

// Whether comment `t` is on its words in `blocks` (by their identifiers).
const onWordsIn = (blocks, t) => blocks.has(t.blockId) && onItsWords(recordWords(blocks.get(t.blockId)).slice(t.start, t.end), t.quote);

// The place of `quote` in `block`, whose text was `park.from` when `park.place` held it: that place
// through their comparison when it gives those words, the part of them before the block's
// end when a Return kept within them cut them, else `park.place`. Like words elsewhere in
// the block are not taken: when a guest's edit changed the comment's own words, another sentence
// that reads as they did is not what the author commented on.
function wordsFound(block, park, quote) {
  const text = recordText(block), words = recordWords(block);
  const at = placeThrough(park.from, text, park.place);
  if (at && onItsWords(words.slice(at.start, at.end), quote)) return { blockId: block.id, ...at };
  // A guest's Return within its words kept: the part before it, as a mark cut by a Return keeps.
  const head = placeThrough(park.from, text, { start: park.place.start, end: park.place.start + 1 });
  const own = park.from.slice(park.place.start, park.place.end);
  if (head && text.length > head.start && text.length - head.start < own.length && own.startsWith(text.slice(head.start))) {
    return { blockId: block.id, start: head.start, end: text.length };
  }
  return park.place;
}

// The plan of the suggestion `after` made of the blocks `before` (book blocks) without an
// editor's text to reword.
function recordPlan(before, after) {
  const nodes = docFromBlocks(before);
  if (nodes.childCount !== before.length) return null;
  const olds = [];
  nodes.forEach((node) => olds.push(node));
  return rewordPlan(olds, after, docFromBlocks(after));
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

// Thread `id` keeping the digits of the note's call its place lost, `lost` ({ lostCallStart } or
// { lostCallEnd }, or neither), to be stored with the next save when they changed.
function keepLostCall(room, id, lost) {
  const i = room.commentThreads.findIndex((t) => t.id === id);
  const t = room.commentThreads[i];
  if (!t || (t.lostCallStart === lost.lostCallStart && t.lostCallEnd === lost.lostCallEnd)) return;
  const calls = { lostCallStart: lost.lostCallStart, lostCallEnd: lost.lostCallEnd };
  room.commentMoves.set(id, { ...(room.commentMoves.get(id) ?? placeOf(t)), ...calls });
  room.commentThreads = room.commentThreads.map((other, j) => (j === i ? { ...t, ...calls } : other));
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
    .filter((m) => !lostCall(m)).map(threadOf));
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
// it), counted as a comment counts it, a note's call as onItsWords reads it (whatever its number);
// null when the chapter has no such block.
function chapterBlockText(chapter, id) {
  let text = null;
  chapter.doc.forEach((node) => { if (node.isTextblock && node.attrs.src?.id === id) text = wordsBetween(node, 0, node.content.size); });
  const record = text == null && [...chapter.before, ...chapter.after].find((b) => b.id === id);
  return record ? recordWords(record) : text;
}

// Where the words at `start`..`end` of the text `before` are in the text `after`, the two
// compared word by word; null when the first or the last of them is not in both.
export function placeThrough(before, after, { start, end }, compare = wordDiff) {
  if (before === after) return { start, end };
  let a = 0, b = 0, from = null, to = null;
  for (const piece of compare(before, after)) {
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
