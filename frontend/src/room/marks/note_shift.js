// A chapter's note numbers moved from outside it (a note added or taken away in an earlier
// chapter of a book numbered through) without losing the chapter's undo. The move is a step kept
// out of the history, which maps the history through it; but what an undo puts back (a deleted
// paragraph's calls, a note card's earlier words, numbers its own note moved) carries the numbers
// of the time it was taken, so each undo and redo event remembers how far the numbers had moved
// then, and what it puts back is moved on by what has moved since.
import { Plugin, PluginKey } from "prosemirror-state";
import { closeHistory, redoDepth, undoDepth } from "prosemirror-history";
import { Transform } from "prosemirror-transform";
import { schema } from "../editor/schema.js";
import { shiftNoteNumbers } from "./note_numbers.js";
import { mappedComments } from "../editorial/comment_places.js";

const digits = /^\d+$/;
const key = new PluginKey("sorvel-note-shift");
const keyOf = { Footnote: "footnoteRef", Endnote: "endnoteRef" };
const none = Object.freeze({ Footnote: 0, Endnote: 0 });

// Moves, on `tr`, the plain numbers of the notes of `kind` by `by`: each card's marker, and each
// call showing its note's number (its card in the document or among the records `outside` it).
// `within(from, to)`, when given, picks the nodes to move, and a call with a plain number moves
// then whatever its card shows (the card may be put back later). Without it the move only sets
// the nodes' numbers, which changes no place in the document.
export function moveNoteNumbers(tr, kind, by, within = null, outside = []) {
  const callKey = keyOf[kind];
  const markers = new Map(outside.filter((b) => b.kind === kind).map((b) => [b.id, b.marker?.trim() ?? ""]));
  const calls = [], holders = [];
  tr.doc.descendants((node, pos) => {
    if (node.type === schema.nodes.card && node.attrs.block?.kind === kind) {
      const marker = node.attrs.block.marker?.trim() ?? "";
      markers.set(node.attrs.block.id, marker);
      if (digits.test(marker) && (!within || within(pos, pos + node.nodeSize))) {
        const moved = node.attrs.block.marker.replace(marker, String(Number(marker) + by));
        tr.setNodeAttribute(pos, "block", { ...node.attrs.block, marker: moved });
      }
    } else if (node.type === schema.nodes.card && !keyOf[node.attrs.block?.kind]) holders.push({ node, pos });
    const ref = node.type === schema.nodes.note_call && node.attrs.keys[callKey];
    if (ref) calls.push({ ref, node, pos });
  });
  const moves = (ref, shown, pos, size) => digits.test(shown) && (within ? within(pos, pos + size) : markers.get(ref) === shown);
  for (const { ref, node, pos } of calls) {
    const shown = node.attrs.text.trim();
    if (!moves(ref, shown, pos, node.nodeSize)) continue;
    const text = node.attrs.text.replace(shown, String(Number(shown) + by));
    // What an undo put back is moved on in a step of the history's own, so that a redo sees it written.
    if (within) tr.setNodeMarkup(pos, null, { ...node.attrs, text });
    else tr.setNodeAttribute(pos, "text", text);
  }
  // The calls a card's record holds (a list's items) move as the calls in the text do.
  for (const { node, pos } of holders) {
    const block = movedCalls(node.attrs.block, callKey, by, (ref, shown) => moves(ref, shown, pos, node.nodeSize));
    if (block === node.attrs.block) continue;
    if (within) tr.setNodeMarkup(pos, null, { ...node.attrs, block });
    else tr.setNodeAttribute(pos, "block", block);
  }
  return tr;
}

// A copy of `value` (a card's record, or anything within it) with each run calling a note by
// `callKey` whose text `moves(ref, shown)` picks given its number moved by `by`; `value` itself
// when none moves.
function movedCalls(value, callKey, by, moves) {
  if (Array.isArray(value)) {
    const out = value.map((v) => movedCalls(v, callKey, by, moves));
    return out.some((v, i) => v !== value[i]) ? out : value;
  }
  if (!value || typeof value !== "object") return value;
  let out = value;
  const shown = typeof value.text === "string" && typeof value[callKey] === "string" ? value.text.trim() : "";
  if (shown && moves(value[callKey], shown)) out = { ...value, text: value.text.replace(shown, String(Number(shown) + by)) };
  for (const [k, v] of Object.entries(value)) {
    if (k === "text" || !v || typeof v !== "object") continue;
    const w = movedCalls(v, callKey, by, moves);
    if (w !== v) out = out === value ? { ...value, [k]: w } : Object.assign(out, { [k]: w });
  }
  return out;
}

// The step, on a kept chapter's state, that moves its notes of `kind` by `by` outside its undo.
export function shiftTransaction(state, kind, by, outside = []) {
  const tr = moveNoteNumbers(state.tr, kind, by, null, outside);
  return closeHistory(tr).setMeta("addToHistory", false).setMeta(key, { kind, by });
}

// The note cards of a document, as records.
function cardsOf(doc) {
  const out = [];
  doc.descendants((node) => { if (node.type === schema.nodes.card) out.push(node.attrs.block); });
  return out;
}

// A long chapter's records before and after the editor's window holding `doc`, with their notes
// of `kind` moved by `by`, and the calls on each side of the window's edges with their notes.
function shiftAround({ before, doc, after }, kind, by) {
  const inside = cardsOf(doc);
  return { before: shiftNoteNumbers(before, kind, 0, by, [...inside, ...after]),
    after: shiftNoteNumbers(after, kind, 0, by, [...before, ...inside]) };
}

// Moves the notes of `kind` by `by` in a kept chapter (see Room.keptFor): its editor's state,
// the records around a long chapter's window and the whole states its own undo keeps.
export function shiftKeptNotes(kept, kind, by) {
  const around = shiftAround({ before: kept.before, doc: kept.state.doc, after: kept.after }, kind, by);
  kept.state = kept.state.apply(shiftTransaction(kept.state, kind, by, [...kept.before, ...kept.after]));
  Object.assign(kept, around);
  kept.history?.map((chapter) => {
    const tr = moveNoteNumbers(new Transform(chapter.doc), kind, by, null, [...chapter.before, ...chapter.after]);
    return { ...shiftAround(chapter, kind, by), doc: tr.doc, selection: chapter.selection.map(tr.doc, tr.mapping),
      comments: mappedComments(chapter.comments, tr) };
  });
}

// The places in the final document that `tr` (followed by `after`) wrote, as [from, to] pairs.
function writtenRanges(tr, after) {
  const ranges = [];
  tr.steps.forEach((step, i) => {
    const rest = tr.mapping.slice(i + 1);
    step.getMap().forEach((_oldFrom, _oldTo, from, to) => {
      if (to <= from) return;
      let a = rest.map(from, -1), b = rest.map(to, 1);
      for (const t of after) [a, b] = [t.mapping.map(a, -1), t.mapping.map(b, 1)];
      if (b > a) ranges.push([a, b]);
    });
  });
  return ranges;
}

// Keeps, beside `history` (the chapter editor's history plugin), how far the numbers had moved
// at each undo and redo event, and moves on what an undo or redo puts back.
export function noteShiftPlugin(history) {
  const cut = (list, n) => (list.length > n ? list.slice(list.length - n) : list);
  return new Plugin({
    key,
    state: {
      init: () => ({ total: none, done: [], undone: [], back: null }),
      apply(tr, value, before, after) {
        const shift = tr.getMeta(key);
        if (shift?.by) return { ...value, total: { ...value.total, [shift.kind]: value.total[shift.kind] + shift.by } };
        if (shift) return { ...value, back: null };
        const done = undoDepth(after), undone = redoDepth(after);
        const step = tr.getMeta(history);
        if (step) {
          const [from, to] = step.redo ? [value.undone, value.done] : [value.done, value.undone];
          const then = from.at(-1) ?? value.total;
          const lists = { from: from.slice(0, -1), to: [...to, value.total] };
          return { total: value.total,
            done: cut(step.redo ? lists.to : lists.from, done), undone: cut(step.redo ? lists.from : lists.to, undone),
            back: { tr, by: { Footnote: value.total.Footnote - then.Footnote, Endnote: value.total.Endnote - then.Endnote } } };
        }
        let list = value.done;
        const added = done - undoDepth(before);
        if (added > 0) list = [...list, ...Array(added).fill(value.total)];
        else if (added < 0) list = [...list, value.total];  // the oldest events gave way to a new one
        return { ...value, done: cut(list, done), undone: cut(value.undone, undone) };
      },
    },
    appendTransaction(trs, _before, state) {
      const back = key.getState(state).back;
      const at = back ? trs.indexOf(back.tr) : -1;
      if (at < 0 || (!back.by.Footnote && !back.by.Endnote)) return null;
      const ranges = writtenRanges(back.tr, trs.slice(at + 1));
      if (!ranges.length) return null;
      const within = (from, to) => ranges.some(([a, b]) => from < b && a < to);
      const tr = state.tr.setMeta(key, { by: 0 });
      for (const kind of ["Footnote", "Endnote"]) if (back.by[kind]) moveNoteNumbers(tr, kind, back.by[kind], within);
      return tr.docChanged ? tr : null;
    },
  });
}
