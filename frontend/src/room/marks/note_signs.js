// Under a chosen "Footnote numbers" print numbers a note marked by a sign ("*") among the others;
// the room shows that number on its calls and its card, while the sign stays in the text and the
// note's record, so that "As written" gives it back. What is shown is a decoration only.
import { Plugin } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import { runKeys, runText, schema } from "../editor/schema.js";
import { calledRuns, signNumbers } from "./note_numbers.js";

// The white space print trims from a call's text and a note's mark before it compares them.
const white = "[\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000]*";
const edges = new RegExp(`^(${white})(.*?)(${white})$`, "su");

// The number print gives the note of each decoration below, kept by the decoration's kind (which
// stays the same as the decoration is mapped through edits).
const printedNumbers = new WeakMap();
const printing = (decoration, number) => (printedNumbers.set(decoration.type, number), decoration);

// The number print gives a sign-marked note, as one of these decorations shows it (undefined for
// any other decoration, or none).
export const printedOf = (decoration) => (decoration ? printedNumbers.get(decoration.type) : undefined);

// The calls a card's record holds (a list's items, an epigraph's or a letter's words) to notes
// print numbers in place of their signs, as the card's decoration names them: [{ marker, number }]
// in the record's order, or undefined for any other decoration.
const calledNumbers = new WeakMap();
export const calledOf = (decoration) => (decoration ? calledNumbers.get(decoration.type) : undefined);

// The decorations of `doc` under `scheme` (as signNumbers takes it): a call of a sign-marked
// footnote shows the number in place of its sign where print renumbers it (a run of running text
// whose text, white space aside, is the note's mark: words carrying the reference stay), and the
// note's card names it (`printedOf` the card's decoration).
function signDecorations(doc, scheme) {
  const numbers = signNumbers(doc, "Footnote", scheme);
  if (!numbers.size) return DecorationSet.empty;
  const decorations = [];
  doc.descendants((node, pos) => {
    if (node.type === schema.nodes.heading) return false;
    if (node.type === schema.nodes.card) {
      const block = node.attrs.block;
      // Each decoration's options name its number, so that the view draws the card again when it moves.
      if (block?.kind === "Footnote" && numbers.has(block.id)) {
        const number = numbers.get(block.id).number;
        decorations.push(printing(Decoration.node(pos, pos + node.nodeSize, {}, { printedAs: number }), number));
      }
      // A call in the card's record whose text is its note's mark: the card names the number.
      const called = calledRuns(block ?? {}).flatMap((run) => {
        const sign = numbers.get(run.footnoteRef);
        const marker = sign?.marker.match(edges)[2];
        return marker && typeof run.text === "string" && run.text.match(edges)[2] === marker ? [{ marker, number: sign.number }] : [];
      });
      if (called.length) {
        const decoration = Decoration.node(pos, pos + node.nodeSize, {}, { calledAs: called.map((c) => `${c.marker}=${c.number}`).join(" ") });
        calledNumbers.set(decoration.type, called);
        decorations.push(decoration);
      }
      return false;
    }
    const sign = numbers.get(runKeys(node)?.footnoteRef);
    const [, lead, text, trail] = sign ? runText(node).match(edges) : [];
    const marker = sign?.marker.match(edges)[2];
    if (!marker || text !== marker) return true;
    const shown = `${lead}${sign.number}${trail}`;
    decorations.push(printing(Decoration.widget(pos, () => {
      const place = document.createElement("span");
      place.className = "run-extra noted sign-number";
      place.textContent = shown;
      return place;
    }, { side: -1, key: `sign-${runKeys(node).footnoteRef}-${shown}` }), sign.number));
    decorations.push(Decoration.inline(pos, pos + node.nodeSize, { class: "sign-as-written" }));
    return true;
  });
  return DecorationSet.create(doc, decorations);
}

// `scheme()`: where the chapter's count stands under the design's chosen "Footnote numbers" (the
// same object until it changes), or null under "As written".
export function noteSignsPlugin(scheme) {
  let last = null;
  return new Plugin({
    props: {
      decorations(state) {
        const now = scheme();
        if (!now) return null;
        if (last?.doc !== state.doc || last.scheme !== now) last = { doc: state.doc, scheme: now, set: signDecorations(state.doc, now) };
        return last.set;
      },
    },
  });
}
