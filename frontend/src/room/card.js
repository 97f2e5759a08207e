// A story block shown as a card in the chapter: its kind, and its fields in a form. A change
// in the form replaces the block in the document (one undoable step per change).
import { blockKinds, kindLabel } from "./editor/blocks.js";
import { buildForm, el } from "./form.js";
import { removeCard } from "./marks/note_numbers.js";
import { calledOf, printedOf } from "./marks/note_signs.js";

export class CardView {
  constructor(node, view, getPos, context, decorations = []) {
    this.node = node;
    this.view = view;
    this.getPos = getPos;
    this.context = context;
    this.printed = printedNumber(decorations);
    this.called = calledNumbers(decorations);
    this.dom = el("div", { class: "card", "data-kind": node.attrs.block.kind, contenteditable: "false" });
    this.render();
  }

  render() {
    const block = this.node.attrs.block;
    // How the block looks is set in the inspector when the card is selected.
    const fields = blockKinds[block.kind]?.filter((f) => !f.style);
    this.dom.replaceChildren(this.head(),
      fields ? buildForm(fields, block, (next, redraw) => this.change(next, redraw), this.context)
        : el("p", {}, `A block of kind “${block.kind}”, kept as it is.`));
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
    this.view.dispatch(this.view.state.tr.setNodeMarkup(pos, null, { block }));
    if (redraw) this.render();
  }

  remove() {
    const pos = this.getPos();
    if (pos !== undefined) this.view.dispatch(removeCard(this.view.state, pos));
  }

  update(node, decorations = []) {
    if (node.type !== this.node.type) return false;
    const printed = printedNumber(decorations), called = calledNumbers(decorations);
    const renumbered = printed !== this.printed || JSON.stringify(called) !== JSON.stringify(this.called);
    this.printed = printed;
    this.called = called;
    // The form already shows what it handed over; anything else (undo, redo, find and replace)
    // is drawn again. What was handed over counts once: a redo brings back that same record,
    // which the form, drawn again by the undo before it, no longer shows.
    const shown = node.attrs.block === this.node.attrs.block || node.attrs.block === this.emitted;
    this.emitted = null;
    this.node = node;
    // Numbers moved by the count alone change the head's words: the form, where the author may
    // be typing, stays as it is.
    if (!shown) this.render();
    else if (renumbered) this.dom.firstElementChild.replaceChildren(...this.head().childNodes);
    return true;
  }

  selectNode() { this.dom.classList.add("selected"); }
  deselectNode() { this.dom.classList.remove("selected"); }
  // The form's own keys and clicks stay in the form.
  stopEvent(event) { return event.target !== this.dom && !event.target.closest?.(".card-head") ; }
  ignoreMutation() { return true; }
}

// The number print gives the card's note when it is marked by a sign (note_signs.js), or null.
const printedNumber = (decorations) => printedOf(decorations.find((d) => printedOf(d) !== undefined)) ?? null;
// The numbers print gives the sign-marked notes the card's record calls (note_signs.js).
const calledNumbers = (decorations) => calledOf(decorations.find((d) => calledOf(d) !== undefined)) ?? [];
