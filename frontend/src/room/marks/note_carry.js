// The note cards a cut takes with its calls (note_cards.js) go with it in the clipboard, beside
// the passage's own HTML rather than inside it (a card inside would split the paragraph a few
// words are pasted into). A paste puts each back after the block its call lands in, numbered
// there. A copy carries none: its calls' notes stay where they are.
import { DOMSerializer, Fragment, Slice } from "prosemirror-model";
import { schema } from "../editor/schema.js";
import { pastedCalls } from "./note_paste.js";
import { callRefs } from "./note_cards.js";

const attr = "data-cut-notes";
const keyOf = { Footnote: "footnoteRef", Endnote: "endnoteRef" };
const refOf = (block) => (keyOf[block?.kind] && typeof block.id === "string" ? `${keyOf[block.kind]}:${block.id}` : null);

// The note cards of `doc` and of `beyond` (a long chapter's records outside the editor's window),
// as records, called in `fragment` (by its calls or by its cards' records, a List's items) that
// `fragment` does not hold itself.
function cardsCalledIn(doc, fragment, beyond = []) {
  const called = new Set(), inside = new Set();
  fragment.descendants((node) => {
    if (node.type === schema.nodes.card) inside.add(refOf(node.attrs.block));
    for (const ref of callRefs(node)) called.add(ref);
  });
  const out = [];
  doc.descendants((node) => {
    const ref = node.type === schema.nodes.card && refOf(node.attrs.block);
    if (ref && called.has(ref) && !inside.has(ref)) out.push(node.attrs.block);
  });
  for (const block of beyond) if (called.has(refOf(block)) && !inside.has(refOf(block))) out.push(block);
  return out;
}

// The editor's clipboard writer: the schema's own, which on a cut (`cutFrom()` answers the
// document being cut, or null) adds the cards the passage's calls call, in the document or
// among the records `beyond()` answers (a long chapter's outside the window).
export function clipboardWriter(cutFrom, beyond = () => []) {
  const base = DOMSerializer.fromSchema(schema);
  return {
    serializeNode: (node, options) => base.serializeNode(node, options),
    serializeFragment(fragment, options, target) {
      const dom = base.serializeFragment(fragment, options, target);
      const doc = cutFrom();
      const cards = doc ? cardsCalledIn(doc, fragment, beyond()) : [];
      if (cards.length) {
        const held = (options.document ?? document).createElement("div");
        held.setAttribute(attr, JSON.stringify(cards));
        dom.appendChild(held);
      }
      return dom;
    },
  };
}

// The clipboard's `html` without the cards a cut carried, and those cards (note records only;
// anything else there is no card and is passed over).
export function carriedCards(html, doc = document) {
  if (!html.includes(attr)) return { html, cards: [] };
  const box = doc.createElement("div");
  box.innerHTML = html;
  const cards = [];
  for (const held of box.querySelectorAll(`[${attr}]`)) {
    let list;
    try { list = JSON.parse(held.getAttribute(attr)); } catch { list = null; }
    if (Array.isArray(list)) cards.push(...list.filter((b) => b && typeof b === "object" && refOf(b) && b.id));
    held.remove();
  }
  return { html: box.innerHTML, cards };
}

// `slice` with the carried `cards` after its content, to be weighed with it (note_paste.js), and
// the nodes added.
function withCarried(slice, cards) {
  const nodes = cards.map((block) => schema.nodes.card.create({ block }));
  if (!nodes.length) return { slice, nodes: new Set() };
  return { slice: new Slice(slice.content.append(Fragment.from(nodes)), slice.openStart, slice.openEnd), nodes: new Set(nodes) };
}

// `slice` (weighed) without the carried card `nodes` it kept, and the records of those, to be
// placed after their calls' blocks; with the note cards the passage holds itself, the notes it
// brings.
function takeCarried(slice, nodes) {
  const kept = [], placed = [], brought = [];
  slice.content.forEach((node) => {
    (nodes.has(node) ? placed : kept).push(node);
    if (node.type === schema.nodes.card && refOf(node.attrs.block)) brought.push(node.attrs.block);
  });
  const out = nodes.size ? new Slice(Fragment.from(kept), slice.openStart, slice.openEnd) : slice;
  return { slice: out, cards: placed.map((node) => node.attrs.block), notes: brought };
}

// `slice` as it goes into `state` in place of [from, to) (note_paste.js's pastedCalls, whose
// `dropped` and `cards` it answers too), weighed with the cards a cut carried (`carried`);
// `placing`, those of them kept, to go after their calls' blocks; `kinds`, those of the notes the
// paste brings, to be numbered where they land (note_numbers.js's placePastedNotes).
export function pasteWithNotes(state, slice, { carried = [], ...where } = {}) {
  const added = withCarried(slice, carried);
  const pasted = pastedCalls(state, added.slice, where);
  const taken = takeCarried(pasted.slice, added.nodes);
  return { ...pasted, slice: taken.slice, placing: taken.cards, kinds: new Set([...taken.cards, ...taken.notes].map((b) => b.kind)) };
}
