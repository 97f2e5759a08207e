// A story block shown as a card in the chapter: its kind, and its fields in a form. A change
// in the form replaces the block in the document (one undoable step per change).
import { blockKinds, kindLabel } from "./editor/blocks.js";
import { Decoration, DecorationSet } from "prosemirror-view";
import { idsMeta } from "./editor/chapter_doc.js";
import { historyMeta } from "./outline/chapter_history.js";
import { buildForm, caretKeyedIn, el, followText } from "./form.js";
import { removeCard } from "./marks/note_numbers.js";
import { calledOf, printedOf } from "./marks/note_signs.js";

// The card view that drew each card's element.
const cardOf = new WeakMap();

export class CardView {
  constructor(node, view, getPos, context, decorations = []) {
    this.node = node;
    this.view = view;
    this.getPos = getPos;
    this.context = context;
    this.printed = printedNumber(decorations);
    this.called = calledNumbers(decorations);
    // The view draws a card anew when a card before it was taken away and its own record changed
    // in the same step (its calls renumbered by a note's Remove). When the author is typing in it,
    // the new card takes over the element, and the form with the keyboard, from the card it
    // follows, and shows the record there (a guest moving it draws it anew too). Several cards may
    // carry one identifier (a book saved so, a guest's copy): the new card follows only the one
    // whose own block it now draws (see placeAfter), also when the room gave that block an
    // identifier of its own (the second of two that carried one).
    const held = typedIn(view, node.attrs.block) ?? renamedAt(view, node.attrs.block, getPos());
    if (held && !held.heir && follows(view, held, getPos())) {
      held.heir = this;
      this.dom = held.dom;
      this.form = held.form;
      cardOf.set(this.dom, this);
      if (!this.form.refresh(node.attrs.block)) this.render();
      else this.dom.firstElementChild.replaceChildren(...this.head().childNodes);
      return;
    }
    this.dom = el("div", { class: "card", "data-kind": node.attrs.block.kind, contenteditable: "false" });
    cardOf.set(this.dom, this);
    this.render();
  }

  render() {
    const block = this.node.attrs.block;
    // How the block looks is set in the inspector when the card is selected.
    const fields = blockKinds[block.kind]?.filter((f) => !f.style);
    // A change goes to the card that now draws the form (see the constructor).
    const owner = () => { let card = this; while (card.heir) card = card.heir; return card; };
    this.form = fields ? buildForm(fields, block, (next, redraw) => owner().change(next, redraw), this.context) : null;
    this.dom.replaceChildren(this.head(), this.form ?? el("p", {}, `A block of kind “${block.kind}”, kept as it is.`));
  }

  head() {
    const block = this.node.attrs.block;
    return el("div", { class: "card-head", draggable: "true", title: "Drag to move this block" },
      el("strong", {}, kindLabel(block.kind)),
      // A note marked by a sign, which print numbers under the design's "Footnote numbers".
      this.printed === null ? "" : el("span", { class: "card-printed",
        title: `Print numbers this note ${this.printed} under the design's “Footnote numbers”; its mark “${block.marker}” is kept for “As written”.` },
      `Printed as ${this.printed}`),
      // The calls its record holds to such notes: print shows their numbers, the fields the marks.
      this.called.length ? el("span", { class: "card-printed-calls" }, ...this.called.map(({ marker, number }) => el("span", { class: "card-printed",
        title: `Print numbers the note “${marker}” called here ${number} under the design's “Footnote numbers”; its mark is kept for “As written”.` },
      `Note “${marker}” printed as ${number}`))) : "",
      el("button", { type: "button", class: "card-remove", title: "Remove this block (Delete when it is selected)",
        onclick: () => this.remove() }, "Remove"));
  }

  change(block, redraw) {
    const pos = this.getPos();
    if (pos === undefined) return;
    this.emitted = block;
    const before = this.view.state;
    const replaced = before.doc.nodeAt(pos)?.attrs.block;
    this.view.dispatch(this.view.state.tr.setNodeMarkup(pos, null, { block }));
    // Turned down (the book takes no edits): the field shows the record as it is kept, in place.
    if (this.view.state === before) {
      this.emitted = null;
      return false;
    }
    if (redraw) this.render();
    // The record the chapter held, which may be an equal one the form was never shown (a key that
    // left the number as it was): an undo back to it finds the key by it.
    return { replaced };
  }

  remove() {
    const pos = this.getPos();
    if (pos !== undefined) this.view.dispatch(removeCard(this.view.state, pos));
  }

  update(node, decorations = []) {
    // Another block's card (one added before this one, which the view offers this card first) is
    // drawn by a card of its own, so that this one, and the field being typed in, stays.
    if (node.type !== this.node.type || node.attrs.block.id !== this.node.attrs.block.id) return false;
    // Where several cards carry the identifier, the card being typed in is not sure to be offered
    // its own record (an undo bringing back a removed copy offers that one first): a record it did
    // not hand over is drawn by a card of its own, which follows this one only where that is sure.
    // Where the step is known, the card being typed in draws its own block alone, another card
    // leaves the place that block lands on to it (a guest moving it past this one and changing its
    // words offers this card that record first), and a card that handed its element on draws
    // nothing more.
    const own = placeOf(this);
    if (this.heir || (own !== undefined && (own === null || this.view.state.doc.nodeAt(own) !== node))) return false;
    if (own === undefined && landsAt(this.view) === this.getPos()) return false;
    if (own === undefined && node.attrs.block !== this.node.attrs.block && node.attrs.block !== this.emitted
      && typedIn(this.view, node.attrs.block) === this && carriers(this.view.state.doc, node.attrs.block).length > 1) return false;
    const printed = printedNumber(decorations), called = calledNumbers(decorations);
    const renumbered = printed !== this.printed || JSON.stringify(called) !== JSON.stringify(this.called);
    this.printed = printed;
    this.called = called;
    // The form already shows what it handed over; anything else (undo, redo, find and replace)
    // is drawn again. What was handed over counts once: a redo brings back that same record,
    // which the form, drawn again by the undo before it, no longer shows.
    const shown = node.attrs.block === this.node.attrs.block || node.attrs.block === this.emitted;
    const sameKind = node.attrs.block.kind === this.node.attrs.block.kind;
    this.emitted = null;
    this.node = node;
    // Another record of the same kind (its calls renumbered, a guest's edit, an undo) is shown in
    // the form as it stands, so that the field the author is typing in keeps the keyboard and the
    // caret; only a form whose shape changes (entries added or taken away) is drawn again. Numbers
    // moved by the count alone change the head's words.
    if (!shown && !(sameKind && this.form?.refresh(node.attrs.block))) this.render();
    else if (renumbered || !shown) this.dom.firstElementChild.replaceChildren(...this.head().childNodes);
    return true;
  }

  selectNode() { this.dom.classList.add("selected"); }
  deselectNode() { this.dom.classList.remove("selected"); }
  // The form's own keys and clicks stay in the form.
  stopEvent(event) { return event.target !== this.dom && !event.target.closest?.(".card-head") ; }
  ignoreMutation() { return true; }
}

// The field of a card that has the keyboard before the view draws a step, and what gives it back
// after: a card a guest moved keeps its element, which the view takes out and puts back elsewhere,
// and a browser takes the keyboard from an element taken out: the next letters were lost. The
// field (a text field, a choice, a box) gets it back, a text field with its caret and selection,
// which follow what the step changed in its text as the form's own do. `transactions`: the step
// the view is about to draw, which tells where the card's own block goes (placeAfter). A move may
// come as two steps (a guest's removal, then its insertion, sent apart): the field of a card the
// first took out waits beside the view, and the card that the next change of the chapter alone
// brings back, its very record, takes its element and gives it the keyboard back, unless the
// author has gone elsewhere meanwhile. Another record of its identifier and kind (a guest's
// paste after a removal, a copy of a like card) is no move: the keyboard stays out.
export function heldKeyboard(view, transactions = []) {
  const page = view.dom?.ownerDocument, active = page?.activeElement;
  const card = active && view.dom.contains(active) ? cardOf.get(active.closest?.(".card")) : null;
  let held = card ? { card, node: card.node, record: recordOf(view.state.doc, card), field: active,
    at: placeAfter(view.state.doc, card, transactions), ...caretOf(active) } : null;
  const parted = parting.get(view);
  if (parted && transactions.some((tr) => tr.docChanged)) {
    parting.delete(view);
    if (!held && (!active || active === page.body)) held = { ...parted, at: placeAfter(view.state.doc, parted.card, transactions, parted.node), back: true };
  }
  if (!held) return () => {};
  const { field, at: place, value, start, end, direction } = held;
  drawing.set(view, { card: held.card, at: place });
  if (place != null) likes.set(transactions.at(-1).doc, { block: held.card.node.attrs.block, at: place });
  return () => {
    drawing.delete(view);
    // Taken out with its card: the next change of the chapter may bring the card back.
    if (place === null && !held.back && !view.dom.contains(field) && field.closest?.(".record-form")) parting.set(view, held);
    // Kept, gone with its card, or the keyboard given elsewhere meanwhile: nothing to give back,
    // but for the author's own undo or redo in the field being typed in, whose caret goes where the
    // chapter's history puts its cursor: an undo where the key found it in the record it puts back,
    // a redo where the undo found it. Where neither is known, the caret follows the text as for any
    // change it did not make (the key that began the undone change may have been in another field).
    const kept = page.activeElement === field;
    if (!kept && (!view.dom.contains(field) || (page.activeElement && page.activeElement !== page.body))) return;
    if (!kept) field.focus({ preventScroll: true });
    if (typeof start !== "number") return;
    // A number field keeps its text where the number is the same ("1.50" undone to 1.5): its undo or
    // redo is told too.
    const number = typeof field.showTyped === "function";
    const back = field.value !== value || number ? undoneOrRedone(transactions) : null;
    if (kept && !back) return;
    if (back === "undo") undoneAt.set(held.record, { field, value, start, end, direction });
    const block = recordOf(view.state.doc, cardOf.get(field.closest?.(".card")));
    const known = back === "undo" ? typedOn(block, held.record) : back && undoneAt.get(block);
    // The number as it was typed when the record put back stood, which the record alone cannot tell.
    if (number && known?.field === field && known.value !== field.value) field.showTyped(known.value);
    if (known?.field === field && known.value === field.value) return field.setSelectionRange(known.start, known.end, known.direction);
    const at = followText(value, field.value);
    field.setSelectionRange(at(start), at(end), direction);
  };
}

// The cards of the identifier and kind of the card being typed in, when there are several, once
// a step puts that card's block at a sure place: marked (node decorations of no attributes), the
// card typed in apart from the others. The view hands an element on to any record equal to the
// one it drew (two like cards, a choice chosen in one, the other moved): a card like the one typed
// in took its element and the keyboard with it, or the other way round. `decorations` of the
// chapter's view.
export function heldDecorations(state) {
  const held = likes.get(state.doc), found = held ? carriers(state.doc, held.block) : [];
  if (found.length < 2) return null;
  return DecorationSet.create(state.doc, found.map((at) =>
    Decoration.node(at, at + state.doc.nodeAt(at).nodeSize, {}, { likeCard: at === held.at ? "typed in" : "like it" })));
}
// The place of the card being typed in by the document a step made (heldDecorations).
const likes = new WeakMap();

// The key whose place an undo from `undone` back to `record` puts the caret at: the first of the
// keys it takes back, when each went on from where the one before left the caret in the same field
// (letters typed on, Backspaces in a row), as the chapter's history puts its cursor where such a
// run began; none when the caret was moved between them.
function typedOn(record, undone) {
  const first = caretKeyedIn(record);
  for (let key = first, steps = 0; key && steps < 10000; steps++) {
    if (key.made === undone) return first;
    const next = caretKeyedIn(key.made);
    if (!next || next.field !== key.field || next.start !== next.end || next.start !== key.left) return null;
    key = next;
  }
  return null;
}

// Whether `transactions` are an undo or a redo ("undo", "redo", or null): of the editor's history
// (which marks its own steps under its key, as live sharing reads them too), or of a long
// chapter's, the room's own (which marks them by their way).
function undoneOrRedone(transactions) {
  for (const tr of transactions) {
    const own = tr.getMeta("history$"), room = tr.getMeta(historyMeta);
    if (own) return own.redo ? "redo" : "undo";
    if (room === "undo" || room === "redo") return room;
  }
  return null;
}
// The record `card` draws, as the chapter holds it: a change the form made that left the record
// equal (a number typed on as "1.5" to "1.50") is not offered to the card, which keeps the record
// before it, but the history knows that change by its own record.
const recordOf = (doc, card) => {
  const pos = card?.getPos?.();
  const node = pos === undefined ? null : doc.nodeAt(pos);
  return node?.attrs.block?.id === card?.node.attrs.block.id ? node.attrs.block : card?.node.attrs.block;
};
// Where the author's undo found the caret of the field being typed in, by the record it took back,
// which a redo puts back (heldKeyboard).
const undoneAt = new WeakMap();
// A field's text and selection (none for a choice or a box).
const caretOf = (field) => ({ value: field.value, start: field.selectionStart, end: field.selectionEnd, direction: field.selectionDirection });
// The field of the card a step took out while it had the keyboard, with its text and selection
// then, until the next change of the chapter (heldKeyboard).
const parting = new WeakMap();
// The card being typed in while the view draws a step, and where its own block stands after it.
const drawing = new WeakMap();
// Where `card`'s block stands once the view draws the step, by the step itself: undefined when
// nothing tells (a state given without its step), else that place, or null when none is sure.
const placeOf = (card) => { const known = drawing.get(card.view); return known?.card === card ? known.at : undefined; };
// Where the block of the card being typed in lands in the step the view draws, when that is sure.
// A card the view offers a record asks this while the view draws it, when `getPos()` already
// gives the record's new place.
const landsAt = (view) => drawing.get(view)?.at ?? undefined;

// Where the step of `transactions` puts `card`'s block: a block the step left in place (others
// moved around it, its record replaced there, the room's own step giving it an identifier of its
// own) where the step maps it; one the step took out and put in again (moved by a guest) at the
// block of its identifier that came in as it went, in the order they went. Null when as many did
// not come as went (the card removed). `parted`: the block the step before took out with the card
// (heldKeyboard), which counts as gone first and is followed only where the step brings it back.
function placeAfter(doc, card, transactions, parted = null) {
  const pos = parted ? null : card.getPos?.();
  if (pos === undefined || !transactions.length) return undefined;
  const next = transactions.at(-1).doc, block = card.node.attrs.block;
  if (!parted && transactions[0].getMeta(idsMeta)) {
    let at = pos;
    for (const tr of transactions) at = tr.mapping.map(at, 1);
    if (next.nodeAt(at)?.attrs.block?.kind === block.kind) return at;
  }
  const gone = parted ? [null] : [], stays = new Set();
  let own = null;
  for (const start of carriers(doc, block)) {
    // Its start and end mapped inward: a block the step took out (or cut into) maps to less.
    let at = start, end = start + doc.nodeAt(start).nodeSize;
    for (const tr of transactions) [at, end] = [tr.mapping.map(at, 1), tr.mapping.map(end, -1)];
    const now = next.nodeAt(at);
    if (!now || at + now.nodeSize !== end || !sameCard(now.attrs.block, block)) gone.push(start);
    else {
      stays.add(at);
      if (start === pos) own = at;
    }
  }
  if (own !== null) return own;
  const came = carriers(next, block).filter((at) => !stays.has(at));
  if (parted && !(came.length && next.nodeAt(came[0]).eq(parted))) return null;
  return came.length === gone.length && gone.includes(pos) ? came[gone.indexOf(pos)] : null;
}

// The card with the keyboard while the view draws a step that puts its block, under another
// identifier, at `pos` (placeAfter).
function renamedAt(view, block, pos) {
  const known = drawing.get(view);
  return known?.card.form && known.at === pos && known.card.node.attrs.block.kind === block.kind ? known.card : null;
}

// The card of the view whose form has the keyboard, when it draws `block` (by its id and kind).
function typedIn(view, block) {
  const active = view.dom?.ownerDocument?.activeElement;
  const card = active && view.dom.contains(active) ? cardOf.get(active.closest?.(".card")) : null;
  return card?.form && block.id && card.node.attrs.block.id === block.id && card.node.attrs.block.kind === block.kind ? card : null;
}

// Whether the new card at `pos` follows `card`: `card` is the one typed in, and the step put its
// block at `pos`; or, where the step is not known, the view drew as many cards of that identifier
// and kind before this step (their elements, not yet redrawn) as the document holds now, and the
// new one stands where `card` stood among them.
function follows(view, card, pos) {
  // A card that took the element over in the step being drawn is followed by none.
  const known = drawing.get(view);
  if (known) return known.card === card && known.at === pos;
  const now = carriers(view.state.doc, card.node.attrs.block);
  const drawn = [...view.dom.children].filter((child) => sameCard(cardOf.get(child)?.node.attrs.block, card.node.attrs.block));
  return now.length === drawn.length && now.indexOf(pos) !== -1 && now.indexOf(pos) === drawn.indexOf(card.dom);
}

// Whether two records are of one card by their identifier and kind.
const sameCard = (a, b) => a?.id === b.id && a.kind === b.kind;
// The positions of the document's blocks of `block`'s identifier and kind.
function carriers(doc, block) {
  const found = [];
  doc.forEach((child, at) => { if (sameCard(child.attrs.block, block)) found.push(at); });
  return found;
}

// The number print gives the card's note when it is marked by a sign (note_signs.js), or null.
const printedNumber = (decorations) => printedOf(decorations.find((d) => printedOf(d) !== undefined)) ?? null;
// The numbers print gives the sign-marked notes the card's record calls (note_signs.js).
const calledNumbers = (decorations) => calledOf(decorations.find((d) => calledOf(d) !== undefined)) ?? [];
