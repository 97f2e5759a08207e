// The words a comment is about, marked in the text as long as the comment is open. Each comment
// names its paragraph by the block's identifier and its words by their place in the paragraph's
// text; the marks follow the author's edits (and a flush takes their places back into the
// comments, so that they are stored where the words went), and are placed anew when the comments
// change. When the editor's window over a long chapter moves, the marks that stayed are kept.
// A resolved comment's words are followed the same way by marks that are not shown, so that it
// is on its words when it is reopened.
import { Plugin, PluginKey } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import { windowMeta } from "../chapter_window.js";
import { blockOffset, blockText, textOffset } from "../editor/block_text.js";
import { numberCall } from "../editor/schema.js";
import { blockText as recordText } from "./text_diff.js";

export const commentMarksKey = new PluginKey("comment-marks");

// `lost`: "start" or "end" for a mark that lost the note's call at that end of its place (see
// callLost), `call` that call's digits.
const markOf = (from, to, t, lost, call) => Decoration.inline(from, to,
  { class: "comment-mark", title: `Comment: ${t.messages?.[0]?.text ?? ""}`.slice(0, 200) }, { thread: t.id, lost, call });

// The comment thread a mark stands for (kept in the options the mark was made with). It stays in
// them, not in a table beside the marks: marks are equal when their options are, and taking away
// one comment's mark (followed) would take another's on the same words and message with it.
export const threadOf = (mark) => mark.spec.thread;

// A mark whose words lost only the note's call at one end of them (an edit deleted that call
// node) stays on the words left, shown and said to be on its words, but it gives no place: its
// comment keeps the place it had, with the call, so that an undo putting the call back finds it
// there as it was stored. Its comment is otherwise taken as one without a mark (placed again
// from its place at each edit, which replaces this mark once the place holds its words). The
// comments file keeps the call's digits with the place (`lostCallStart`, `lostCallEnd`), so that
// the comment is marked so again when the book is opened anew.
export const lostCall = (mark) => Boolean(mark.spec.lost);

// The calls the marks of `state` lost, by comment: { lostCallStart } or { lostCallEnd }, the digits.
export function lostCalls(state) {
  const marks = state && commentMarksKey.getState(state);
  const lost = new Map();
  for (const m of marks ? [...marks.marks.find(), ...marks.resolved.find()] : []) {
    if (lostCall(m)) lost.set(threadOf(m), m.spec.lost === "start" ? { lostCallStart: m.spec.call } : { lostCallEnd: m.spec.call });
  }
  return lost;
}

// The mark of comment `id` in `state` when it is one that lost a note's call ({ from, to }), else null.
export function markedWithoutCall(state, id) {
  const marks = state && commentMarksKey.getState(state);
  return (marks && [...marks.marks.find(), ...marks.resolved.find()].find((m) => lostCall(m) && threadOf(m) === id)) ?? null;
}

const isCall = (node) => node?.type.name === "note_call";

// The words of mark `m` in `doc` with the call it lost written back at that end, for onItsWords.
const withLostCall = (doc, m) => (m.spec.lost === "start" ? kCall : "") + wordsBetween(doc, m.from, m.to) +
  (m.spec.lost === "end" ? kCall : "");

// The end ("start" or "end") of mark `was` (in `before`) whose note's call the edit deleted and
// nothing else of its words, now mark `m` in `doc`, with that call's digits: { side, call }; null
// when the edit did more or other.
function callLost(before, was, doc, m) {
  const words = wordsBetween(doc, m.from, m.to);
  const last = before.nodeAt(was.to - 1), first = before.nodeAt(was.from);
  if (isCall(last) && words === wordsBetween(before, was.from, was.to - 1)) return { side: "end", call: last.attrs.text };
  if (isCall(first) && words === wordsBetween(before, was.from + 1, was.to)) return { side: "start", call: first.attrs.text };
  return null;
}

// Whether `text`, the words at a comment's place, still begins with the first word of its quote
// and ends with its last: once those are deleted the place falls on other words, and the comment
// is marked nowhere (its words and thread kept in the margin). Words are whole: one ends at a
// space, a sign or the place's end. A note's call in `text` is written as its digits' kCall (see
// wordsBetween, recordWords) and stands for any number in the quote, as its number may change;
// digits of the text itself are words like any other. A quote the comments file cut short tells
// its first word only, however long its passage is now.
export function onItsWords(text, quote) {
  const said = wordsOf(quote ?? "");
  if (!said.length) return true;
  const here = wordsOf(text);
  if (!here.length) return false;
  const cut = [...quote].length >= kQuoteCut;
  return sameWord(here[0], said[0], 1) && (cut || sameWord(here[here.length - 1], said[said.length - 1], -1));
}
const kQuoteCut = 500;  // the comments file keeps a quote's first 500 characters (Unicode scalar values)

// A digit of a note's call in the words onItsWords is given (a character no author types).
const kCall = "\uE000";
const isWordChar = (c) => /[\p{L}\p{N}\p{M}]/u.test(c);
const isSign = (c) => c !== kCall && !isWordChar(c);

// The words of `text` split at spaces: those with a letter, a digit or a call (all of them when none has).
function wordsOf(text) {
  const all = text.split(/\s+/).filter(Boolean);
  const words = all.filter((w) => [...w].some((c) => !isSign(c)));
  return words.length ? words : all;
}

// Whether `here`, the first (`dir` 1) or the last (-1) word of a comment's place, is `word` of its
// quote read from that end: the same characters, signs before them aside, and no letter or digit
// after them (a sign, or a call, may follow). A call in `here` takes the place of any digits there
// in `word`, or of none.
function sameWord(here, word, dir) {
  const h = [...here], w = [...word];
  if (dir < 0) {
    h.reverse();
    w.reverse();
  }
  let i = 0, j = 0;
  const signs = () => {
    while (i < h.length && isSign(h[i])) i++;
    while (j < w.length && isSign(w[j])) j++;
  };
  signs();
  for (;;) {
    if (h[i] === kCall) {
      while (h[i] === kCall) i++;
      while (j < w.length && /\d/u.test(w[j])) j++;
      signs();
    } else if (i < h.length && h[i] === w[j]) {
      i++;
      j++;
    } else {
      break;
    }
  }
  return w.slice(j).every(isSign) && (i === h.length || !isWordChar(h[i]));
}

const called = (digits) => digits.replace(/\d/gu, kCall);

// The words of `node` (a block of the editor, or its document) from `from` to `to`, for onItsWords:
// a note's call as its digits' kCall, another inline node as one character, as blockText counts them.
export const wordsBetween = (node, from, to) => node.textBetween(from, to, "",
  (leaf) => (leaf.type.name === "note_call" ? called(leaf.attrs.text) : "\ufffc"));

// The text of the block record `block` as a comment's place counts it, for onItsWords: the digits
// of a call that shows its note's number as kCall.
export const recordWords = (block) => (Array.isArray(block?.runs)
  ? block.runs.map((run) => (numberCall(run) ? called(run.text) : run.text || "")).join("") : recordText(block));

// The marks of `threads` (those of the open chapter) in `doc`.
function marksIn(doc, threads) {
  if (!threads.length) return DecorationSet.empty;
  const byBlock = new Map();
  for (const t of threads) {
    if (!byBlock.has(t.blockId)) byBlock.set(t.blockId, []);
    byBlock.get(t.blockId).push(t);
  }
  const marks = [];
  doc.forEach((node, offset) => {
    const here = node.isTextblock ? byBlock.get(node.attrs.src?.id) : null;
    if (!here) return;
    const size = node.content.size, text = blockText(node);
    // A place that ends within a call (its number has more digits now) takes the whole call.
    const upTo = (end) => (end > text.text.length ? size : Math.min(text.to(end), size));
    for (const t of here) {
      const from = Math.min(blockOffset(node, t.start), size), to = upTo(Math.max(t.end, t.start));
      if (to > from && onItsWords(wordsBetween(node, from, to), t.quote)) {
        marks.push(markOf(offset + 1 + from, offset + 1 + to, t));
        continue;
      }
      // A place stored without the call it lost: the words left, short of the call's text (a file
      // edited elsewhere may hold another kind of value there: taken as no call lost).
      const text = (value) => typeof value === "string" && value !== "";
      const side = text(t.lostCallEnd) ? "end" : text(t.lostCallStart) ? "start" : null;
      const call = side === "end" ? t.lostCallEnd : t.lostCallStart;
      const short = side && Math.min(blockOffset(node, Math.max(t.end - call.length, t.start)), size);
      const mark = short > from && markOf(offset + 1 + from, offset + 1 + short, t, side, call);
      if (mark && onItsWords(withLostCall(doc, mark), t.quote)) marks.push(mark);
    }
  });
  return DecorationSet.create(doc, marks);
}

// The plugin's state for `threads` in `doc`: the open ones' marks shown, the resolved ones' kept apart.
function placed(doc, threads) {
  return { threads, marks: marksIn(doc, threads.filter((t) => !t.resolved)),
    resolved: marksIn(doc, threads.filter((t) => t.resolved)) };
}

// `set` after a window's move: the words still in the window carry their marks as edited; only
// those of `threads` that came into it are placed from the comments.
function movedWith(set, tr, doc, threads) {
  const stayed = set.map(tr.mapping, tr.doc);
  const marked = new Set(stayed.find().filter((m) => !lostCall(m)).map(threadOf));
  return placedOver(stayed, doc, marksIn(doc, threads.filter((t) => !marked.has(t.id))).find());
}

// `set` given the marks `again` placed from the comments: one on its words in place of a mark
// that lost a call, one that lost a call only for a comment `set` does not mark.
function placedOver(set, doc, again) {
  const marked = new Set(set.find().map(threadOf));
  const onWords = new Set(again.filter((m) => !lostCall(m)).map(threadOf));
  const stale = set.find().filter((m) => lostCall(m) && onWords.has(threadOf(m)));
  const add = again.filter((m) => !lostCall(m) || !marked.has(threadOf(m)));
  return (stale.length ? set.remove(stale) : set).add(doc, add);
}

// The marks of `old` after the edit `tr`: a mark whose first or last words it deleted is taken
// away (but one that lost only a note's call at an end, see lostCall), and a comment without a
// mark whose place holds its words again (an undo gave them back) is marked there.
function followed(old, tr, doc) {
  const byId = new Map(old.threads.map((t) => [t.id, t]));
  const kept = (set) => {
    const was = new Map(set.find().map((m) => [threadOf(m), m]));
    const mapped = set.map(tr.mapping, doc);
    const gone = [], short = [];
    for (const m of mapped.find()) {
      const t = byId.get(threadOf(m));
      if (lostCall(m)) {
        if (!onItsWords(withLostCall(doc, m), t?.quote)) gone.push(m);
      } else if (!onItsWords(wordsBetween(doc, m.from, m.to), t?.quote)) {
        gone.push(m);
        const lost = t && was.has(t.id) && callLost(tr.before, was.get(t.id), doc, m);
        const mark = lost && markOf(m.from, m.to, t, lost.side, lost.call);
        if (mark && onItsWords(withLostCall(doc, mark), t.quote)) short.push(mark);
      }
    }
    return gone.length ? mapped.remove(gone).add(doc, short) : mapped;
  };
  const marks = kept(old.marks), resolved = kept(old.resolved);
  const marked = new Set([...marks.find(), ...resolved.find()].filter((m) => !lostCall(m)).map(threadOf));
  const loose = old.threads.filter((t) => !marked.has(t.id));
  if (!loose.length) return { threads: old.threads, marks, resolved };
  const again = placed(doc, loose);
  return { threads: old.threads, marks: placedOver(marks, doc, again.marks.find()),
    resolved: placedOver(resolved, doc, again.resolved.find()) };
}

// The marks placed for `threads` in `doc` (`next`), with the marks of `old` (before the
// transaction `tr`) that lost a call kept for those comments it does not mark on their words.
function keptLost(next, old, tr, doc, threads) {
  const byId = new Map(threads.map((t) => [t.id, t]));
  const onWords = new Set([...next.marks.find(), ...next.resolved.find()].filter((m) => !lostCall(m)).map(threadOf));
  const lost = [old.marks, old.resolved].flatMap((set) => set.map(tr.mapping, doc).find())
    .filter((m) => lostCall(m) && byId.has(threadOf(m)) && !onWords.has(threadOf(m)) &&
      onItsWords(withLostCall(doc, m), byId.get(threadOf(m)).quote))
    .map((m) => markOf(m.from, m.to, byId.get(threadOf(m)), m.spec.lost, m.spec.call));
  if (!lost.length) return next;
  const ids = new Set(lost.map(threadOf));
  const without = (set) => {
    const stale = set.find().filter((m) => ids.has(threadOf(m)));
    return stale.length ? set.remove(stale) : set;
  };
  const of = (resolved) => lost.filter((m) => Boolean(byId.get(threadOf(m)).resolved) === resolved);
  return { threads, marks: without(next.marks).add(doc, of(false)), resolved: without(next.resolved).add(doc, of(true)) };
}

export const commentMarksPlugin = () => new Plugin({
  key: commentMarksKey,
  state: {
    init: () => ({ threads: [], marks: DecorationSet.empty, resolved: DecorationSet.empty }),
    apply(tr, old, _oldState, state) {
      const threads = tr.getMeta(commentMarksKey);
      if (threads) return keptLost(placed(state.doc, threads), old, tr, state.doc, threads);
      const restored = tr.getMeta(restoredMarksMeta);
      if (restored) return restoredMarks(state.doc, restored.threads, restored.kept);
      if (!tr.docChanged || !old.threads.length) return old;
      if (tr.getMeta(windowMeta)) {
        return { threads: old.threads, marks: movedWith(old.marks, tr, state.doc, old.threads.filter((t) => !t.resolved)),
          resolved: movedWith(old.resolved, tr, state.doc, old.threads.filter((t) => t.resolved)) };
      }
      return followed(old, tr, state.doc);
    },
  },
  props: { decorations: (state) => commentMarksKey.getState(state)?.marks },
});

// The meta of a transaction that puts back a long chapter's kept state: the marks it had then.
const restoredMarksMeta = "sorvel-comment-marks-restored";

// The marks as they were in a kept state of the same document (`kept`, see keptMarks), for the
// comments as they are now; a comment marked then is marked where its words were then, and the
// others are placed from the comments.
function restoredMarks(doc, threads, kept) {
  const byId = new Map(threads.map((t) => [t.id, t]));
  const again = [...kept.marks.find(), ...kept.resolved.find()].filter((m) => byId.has(threadOf(m)))
    .map((m) => markOf(m.from, m.to, byId.get(threadOf(m)), m.spec.lost, m.spec.call));
  const marked = new Set(again.filter((m) => !lostCall(m)).map(threadOf));
  const rest = placed(doc, threads.filter((t) => !marked.has(t.id)));
  const of = (resolved) => again.filter((m) => Boolean(byId.get(threadOf(m)).resolved) === resolved);
  return { threads, marks: placedOver(DecorationSet.create(doc, of(false)), doc, rest.marks.find()),
    resolved: placedOver(DecorationSet.create(doc, of(true)), doc, rest.resolved.find()) };
}

// The marks of `state`, to be given back with `restoredMarksTransaction` once the same document is back.
export function keptMarks(state) {
  const marks = state && commentMarksKey.getState(state);
  return marks && { marks: marks.marks, resolved: marks.resolved };
}

// `tr` (which puts back a document `kept` was taken of) marking the words as they were marked
// then, for the comments `threads` of its chapter as they are now.
export function withRestoredMarks(tr, kept, threads) {
  return kept ? tr.setMeta(restoredMarksMeta, { kept, threads }) : tr;
}

// The transaction that marks the comments of the chapter `state` holds (the resolved ones with
// marks not shown); null without marks.
export function commentMarksTransaction(state, threads, sectionId) {
  if (!commentMarksKey.getState(state)) return null;
  const here = (threads ?? []).filter((t) => t.sectionId === sectionId);
  return state.tr.setMeta(commentMarksKey, here).setMeta("addToHistory", false);
}

// Marks the comments of the chapter the editor shows.
export function showCommentMarks(view, threads, sectionId) {
  const tr = view && commentMarksTransaction(view.state, threads, sectionId);
  if (tr) view.dispatch(tr);
}

// Where the marked words of each comment lie in `state`: { id, blockId, start, end }, the block
// as `blocks` (the chapter's blocks made of the document) names it and the place counted as the
// comment counts it. Words deleted leave no mark, and their comment no place, nor does a mark
// that lost a call; a mark that an edit stretched over two paragraphs keeps the part in the first.
export function markedPlaces(state, blocks) {
  const marks = commentMarksKey.getState(state);
  if (!marks) return [];
  const places = [];
  for (const mark of [...marks.marks.find(), ...marks.resolved.find()].filter((m) => !lostCall(m))) {
    const $from = state.doc.resolve(mark.from);
    if ($from.depth !== 1 || !$from.parent.isTextblock) continue;
    const node = $from.parent, block = blocks[$from.index(0)];
    // A paragraph not yet saved is given a new identifier at each save: nothing to name it by.
    if (!node.attrs.src || !block?.id) continue;
    const inner = $from.start(1);
    const to = Math.min(mark.to, $from.end(1));
    places.push({ id: threadOf(mark), blockId: block.id, start: textOffset(node, mark.from - inner),
      end: textOffset(node, to - inner) });
  }
  return places;
}
