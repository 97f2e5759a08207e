// Note calls (by number or by sign) and cards in a pasted or dropped passage. A call whose note
// stands in the chapter (or comes with it in the passage) with no call left outside what the
// paste replaces keeps calling it: a cut passage pasted back moves its calls. A call whose note
// is called already (a copy pasted beside the original) or is in neither is left out. A note's
// card comes only where no card of that note stands in the book and its note is called once the
// paste is in: a copy of a passage brings neither a second card nor a call without its card. The
// author is told.
// Any other card a copy brings while its block stands in the book gets an identifier of its own.
import { Fragment, Slice } from "prosemirror-model";
import { runKeys, schema } from "../editor/schema.js";
import { newId } from "../ids.js";
import { callRefs } from "./note_cards.js";

// A note is named by its identifier and its kind: a footnote and an endnote of one identifier are
// two notes. The sets below map an identifier to the kinds held, one bit each (no string built
// per call: a long chapter has thousands).
const kindBits = { Footnote: 1, Endnote: 2 };
const keyBits = { footnoteRef: 1, endnoteRef: 2 };
const holds = (set, id, bit) => ((set.get(id) ?? 0) & bit) !== 0;
const put = (set, id, bit) => set.set(id, (set.get(id) ?? 0) | bit);
// The keys of a call, by its number (a note_call) or by its sign (text under the note's keys).
const callKeysOf = (node) => {
  const keys = node.type === schema.nodes.note_call || (node.isText && node.marks.length) ? runKeys(node) : undefined;
  return keys && (keys.footnoteRef !== undefined || keys.endnoteRef !== undefined) ? keys : undefined;
};
const calledId = (keys) => keys.footnoteRef ?? keys.endnoteRef;
const calledBit = (keys) => (keys.footnoteRef !== undefined ? 1 : 2);
const cardOf = (node) => (node.type === schema.nodes.card ? node.attrs.block?.id : undefined);
const noteBitOf = (node) => (node.type === schema.nodes.card && typeof node.attrs.block?.id === "string" ? kindBits[node.attrs.block.kind] : undefined);

// Adds to `into` ({ blocks, notes, called, signs }) the ids of the blocks `records` hold, their
// notes (id -> kinds), the notes they call (id -> kinds) and their notes' signs (signs[kind bit]:
// id -> marker), so that a paste into another chapter reads a sign call as the book does.
export function recordsHeld(records, into = { blocks: new Set(), notes: new Map(), called: new Map(), signs: [null, new Map(), new Map()] }) {
  const walk = (value) => {
    if (Array.isArray(value)) return value.forEach(walk);
    if (!value || typeof value !== "object") return;
    if (typeof value.kind === "string" && typeof value.id === "string") {
      into.blocks.add(value.id);
      const bit = kindBits[value.kind];
      if (bit) put(into.notes, value.id, bit);
      if (bit && typeof value.marker === "string") into.signs[bit].set(value.id, value.marker.trim());
    }
    for (const key in keyBits) if (typeof value[key] === "string") put(into.called, value[key], keyBits[key]);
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
  const notes = new Map(), called = new Map(outside?.called), standing = new Set(outside?.blocks);
  // The notes whose cards stand in the book (id -> kinds): a footnote's card standing brings in
  // no endnote of its identifier.
  const standingNotes = new Map(outside?.notes);
  // Each note's sign, from the cards of the whole book, for a sign call left out.
  const signs = [null, new Map(outside?.signs?.[1]), new Map(outside?.signs?.[2])];
  const signOf = (node) => {
    const bit = noteBitOf(node);
    if (bit && typeof node.attrs.block.marker === "string") signs[bit].set(node.attrs.block.id, node.attrs.block.marker.trim());
    return bit;
  };
  // The notes the passage calls or brings a card of: only theirs are weighed in the chapter.
  const named = new Set();
  slice.content.descendants((node) => {
    const keys = callKeysOf(node);
    if (keys) named.add(calledId(keys));
    else if (noteBitOf(node)) named.add(node.attrs.block.id);
    return true;
  });
  const held = { blocks: standing, notes: standingNotes, called, signs };
  state.doc.descendants((node, pos) => {
    const id = cardOf(node);
    if (id) {
      const bit = named.has(id) && signOf(node);
      if (pos >= from && pos < to) return false;
      standing.add(id);
      if (bit) put(notes, id, bit);
      recordsHeld(node.attrs.block, held);
      return false;
    }
    if (pos >= from && pos < to) return true;
    const keys = callKeysOf(node);
    if (keys && named.has(calledId(keys))) put(called, calledId(keys), calledBit(keys));
    return true;
  });
  // The notes whose cards the passage may bring (no card of theirs stands), and the notes the
  // passage's other cards call in their records (a List's items): those stay as pasted.
  const brought = new Map(), calledInCards = new Map();
  slice.content.descendants((node) => {
    const bit = signOf(node), id = cardOf(node);
    if (bit && !holds(standingNotes, id, bit)) put(brought, id, bit);
    else if (id && !bit) {
      for (const ref of callRefs(node)) {
        const at = ref.indexOf(":");
        put(calledInCards, ref.slice(at + 1), keyBits[ref.slice(0, at)]);
      }
    }
    return true;
  });
  let dropped = 0, cards = 0, changed = false;
  // Calls first (wherever they stand in the passage), so that a card can follow its call's fate.
  // The passage's calls of one note go or stay together: a cut "a* b*", or two signs side by side,
  // keeps both.
  const kept = new Map();
  const keepCalls = (fragment) => {
    const out = [], nodes = [];
    fragment.forEach((node) => nodes.push(node));
    for (let i = 0; i < nodes.length; i++) {
      const node = nodes[i], keys = callKeysOf(node);
      if (!keys) { out.push(node.isLeaf ? node : node.copy(keepCalls(node.content))); continue; }
      // A sign call may stand as several text nodes (half of "**" bold): one call.
      const call = [node];
      const mark = node.isText && node.marks.find((m) => m.type === schema.marks.extra);
      while (mark && nodes[i + 1]?.isText && nodes[i + 1].marks.some((m) => m.eq(mark))) call.push(nodes[++i]);
      const id = calledId(keys), bit = calledBit(keys);
      if (!holds(kept, id, bit) && (holds(called, id, bit) || !(holds(notes, id, bit) || holds(brought, id, bit)))) {
        dropped++;
        if (mark) out.push(...signLeftOut(call, mark, signs[bit].get(id)));
        continue;
      }
      put(called, id, bit);
      put(kept, id, bit);
      out.push(...call);
    }
    return Fragment.from(out);
  };
  const keepCards = (fragment) => {
    const out = [];
    fragment.forEach((node) => {
      const bit = noteBitOf(node), id = cardOf(node);
      if (bit) {
        if (holds(brought, id, bit) && (holds(called, id, bit) || holds(calledInCards, id, bit))) { brought.set(id, brought.get(id) & ~bit); out.push(node); }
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
// note's Remove leaves its calls: its words, plain, without its note's `sign` at either end of
// them ("*." leaves "."; a "‡" of the sign "‡‡" is no sign and stays). The sign not known (a note
// in no chapter of the book), it is a run of one of the signs notes are marked by at either end
// ("*", "††."); any other letter stays ("«Salt»", "(a)", "*†").
function signLeftOut(call, mark, sign) {
  const plain = (node, text) => (text ? [schema.text(text, node.marks.filter((m) => m !== mark))] : []);
  const whole = call.map((node) => node.text).join(""), text = whole.trim();
  const start = whole.indexOf(text), end = start + text.length;
  if (sign === undefined) sign = guessedSign(text);
  let [cutFrom, cutTo] = [start, start];
  if (sign && text.startsWith(sign)) { cutTo = start; while (cutTo < end && whole.startsWith(sign, cutTo)) cutTo += sign.length; }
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

// The signs notes are marked by, as printers have long used them; a note's sign may be one of
// them said twice or more ("**", "††").
const noteSigns = new Set(["*", "†", "‡", "§", "‖", "¶"]);

// The sign at the start or the end of a call's `text` whose note is not known: a run of one note
// sign that no other sign adjoins; "" where there is none.
function guessedSign(text) {
  const chars = [...text];
  const run = (list) => {
    let n = 0;
    while (n < list.length && list[n] === list[0] && noteSigns.has(list[0])) n++;
    return n && !noteSigns.has(list[n]) ? list[0] : "";
  };
  return run(chars) || run(chars.reverse());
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
