// Note calls (by number or by sign) and cards in a pasted or dropped passage. A call whose note
// stands in the chapter (or comes with it in the passage) with no call left outside what the
// paste replaces keeps calling it: a cut passage pasted back moves its calls. A call whose note is called already (a
// copy pasted beside the original) or is in neither is left out. A note's card comes only where
// no card of that note stands in the book and its note is called once the paste is in: a copy of
// a passage brings neither a second card nor a call without its card. The author is told.
// Any other card a copy brings while its block stands in the book gets an identifier of its own.
import { Fragment, Slice } from "prosemirror-model";
import { runKeys, schema } from "../editor/schema.js";
import { newId } from "../ids.js";
import { callRefs } from "./note_cards.js";

const callKeys = { Footnote: "footnoteRef", Endnote: "endnoteRef" };
// A note as calls and cards name it, by kind and identifier ("footnoteRef:n1"): a footnote and an
// endnote of one identifier are two notes.
const refOf = (kind, id) => `${callKeys[kind]}:${id}`;
// The note a call calls, by its number (a note_call) or by its sign (text under the note's keys).
const callOf = (node) => {
  if (!(node.type === schema.nodes.note_call || node.isText)) return undefined;
  const keys = runKeys(node);
  if (!keys) return undefined;
  if (keys.footnoteRef !== undefined) return `footnoteRef:${keys.footnoteRef}`;
  return keys.endnoteRef !== undefined ? `endnoteRef:${keys.endnoteRef}` : undefined;
};
const cardOf = (node) => (node.type === schema.nodes.card ? node.attrs.block?.id : undefined);
const noteCardOf = (node) => (node.type === schema.nodes.card && callKeys[node.attrs.block?.kind] && node.attrs.block.id
  ? refOf(node.attrs.block.kind, node.attrs.block.id) : undefined);

// Adds to `into` ({ blocks, called, signs }) the ids of the blocks `records` hold, the notes they
// call and the signs of their notes (ref -> marker), so that a paste into another chapter reads a
// sign call as the book does.
export function recordsHeld(records, into = { blocks: new Set(), called: new Set(), signs: new Map() }) {
  into.signs ??= new Map();
  const walk = (value) => {
    if (Array.isArray(value)) return value.forEach(walk);
    if (!value || typeof value !== "object") return;
    if (typeof value.kind === "string" && typeof value.id === "string") {
      into.blocks.add(value.id);
      if (callKeys[value.kind] && typeof value.marker === "string") into.signs.set(refOf(value.kind, value.id), value.marker.trim());
    }
    for (const key of ["footnoteRef", "endnoteRef"]) if (typeof value[key] === "string") into.called.add(`${key}:${value[key]}`);
    Object.values(value).forEach(walk);
  };
  walk(records);
  return into;
}

// `slice` as it goes into `state` in place of the places [from, to) (the selection; what a drag
// moves; nothing for a drag that copies), and how many calls (`dropped`) and note cards (`cards`)
// were left out. `outside`: what the book holds beyond the editor (recordsHeld of the other
// chapters and of a long chapter's blocks outside its window).
export function pastedCalls(state, slice, { from = state.selection.from, to = state.selection.to, outside = null } = {}) {
  const notes = new Set(), called = new Set(outside?.called), standing = new Set(outside?.blocks);
  // Each note's sign, from the cards of the whole book, for a sign call left out.
  const signs = new Map(outside?.signs);
  const signOf = (node) => {
    const ref = noteCardOf(node);
    if (ref && typeof node.attrs.block.marker === "string") signs.set(ref, node.attrs.block.marker.trim());
    return ref;
  };
  state.doc.descendants((node, pos) => {
    const note = signOf(node);
    if (pos >= from && pos < to) return !node.isLeaf;
    const id = cardOf(node);
    if (id) {
      standing.add(id);
      if (note) notes.add(note);
      recordsHeld(node.attrs.block, { blocks: standing, called, signs });
    } else {
      const call = callOf(node);
      if (call) called.add(call);
    }
    return !node.isLeaf;
  });
  // The notes whose cards the passage may bring (no card of theirs stands), and the notes the
  // passage's other cards call in their records (a List's items): those stay as pasted.
  const brought = new Set(), calledInCards = new Set();
  slice.content.descendants((node) => {
    const note = signOf(node), id = cardOf(node);
    if (note && !standing.has(id)) brought.add(note);
    else if (id && !note) for (const ref of callRefs(node)) calledInCards.add(ref);
    return !node.isLeaf;
  });
  let dropped = 0, cards = 0, changed = false;
  // Calls first (wherever they stand in the passage), so that a card can follow its call's fate.
  // The passage's calls of one note go or stay together: a cut "a* b*", or two signs side by side,
  // keeps both.
  const kept = new Set();
  const keepCalls = (fragment) => {
    const out = [], nodes = [];
    fragment.forEach((node) => nodes.push(node));
    for (let i = 0; i < nodes.length; i++) {
      const node = nodes[i], id = callOf(node);
      if (!id) { out.push(node.isLeaf ? node : node.copy(keepCalls(node.content))); continue; }
      // A sign call may stand as several text nodes (half of "**" bold): one call.
      const call = [node];
      const mark = node.isText && node.marks.find((m) => m.type === schema.marks.extra);
      while (mark && nodes[i + 1]?.isText && nodes[i + 1].marks.some((m) => m.eq(mark))) call.push(nodes[++i]);
      if (!kept.has(id) && (called.has(id) || !(notes.has(id) || brought.has(id)))) {
        dropped++;
        if (mark) out.push(...signLeftOut(call, mark, signs.get(id)));
        continue;
      }
      called.add(id);
      kept.add(id);
      out.push(...call);
    }
    return Fragment.from(out);
  };
  const keepCards = (fragment) => {
    const out = [];
    fragment.forEach((node) => {
      const note = noteCardOf(node), id = cardOf(node);
      if (note) {
        if (brought.has(note) && (called.has(note) || calledInCards.has(note))) { brought.delete(note); out.push(node); }
        else cards++;
      } else if (id && standing.has(id)) {
        changed = true;
        out.push(node.type.create({ ...node.attrs, block: { ...node.attrs.block, id: newId() } }, null, node.marks));
      } else out.push(node.isLeaf ? node : node.copy(keepCards(node.content)));
    });
    return Fragment.from(out);
  };
  const content = keepCards(keepCalls(slice.content));
  const whole = !dropped && !cards && !changed;
  return { slice: whole ? slice : new Slice(content, slice.openStart, slice.openEnd), dropped, cards };
}

// What stays of a sign call left out (its text nodes `call`, under the call's `mark`), as a
// note's Remove leaves its calls: its words without its note's `sign` at either end of them ("*."
// leaves "."; a "‡" of the sign "‡‡" is no sign and stays), or, the sign not known (a note in no
// chapter of the book), only the spaces about words that read as a sign at all: no letter or
// figure, "*", "†".
function signLeftOut(call, mark, sign) {
  const { footnoteRef: _f, endnoteRef: _e, ...keys } = mark.attrs.keys;
  const plain = (node, text) => {
    const marks = node.marks.filter((m) => m !== mark);
    return text ? [schema.text(text, Object.keys(keys).length ? schema.marks.extra.create({ keys }).addToSet(marks) : marks)] : [];
  };
  const whole = call.map((node) => node.text).join(""), text = whole.trim();
  const start = whole.indexOf(text), end = start + text.length;
  let [cutFrom, cutTo] = [start, start];
  if (sign === undefined) { if (!/[\p{L}\p{N}]/u.test(text)) cutTo = end; }
  else if (sign && text.startsWith(sign)) { cutTo = start; while (cutTo < end && whole.startsWith(sign, cutTo)) cutTo += sign.length; }
  else if (sign && text.endsWith(sign)) { cutFrom = cutTo = end; while (cutFrom > start && whole.startsWith(sign, cutFrom - sign.length)) cutFrom -= sign.length; }
  // Each node keeps its letters outside [cutFrom, cutTo), on its own marks.
  let at = 0;
  return call.flatMap((node) => {
    const from = at, text = node.text;
    at += text.length;
    const clip = (n) => Math.min(text.length, Math.max(0, n - from));
    return [...plain(node, text.slice(0, clip(cutFrom))), ...plain(node, text.slice(clip(cutTo)))];
  });
}

// The words the room shows when a paste left calls or note cards out.
export function leftOutWords(n, cards = 0) {
  const words = [];
  if (n) {
    words.push(`${n === 1 ? "A note call was" : `${n} note calls were`} left out of the paste: ` +
      "a note is called once, in its own chapter.");
  }
  if (cards) {
    words.push(`${cards === 1 ? "A note card was" : `${cards} note cards were`} left out of the paste: ` +
      "a note stands once in the book, with its call.");
  }
  return [...words, "Insert a footnote where a note of its own is wanted."].join(" ");
}
