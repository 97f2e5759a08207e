// Under a chosen "Footnote numbers" print numbers a note marked by a sign ("*") among the others;
// the room shows that number on its calls and its card, while the sign stays in the text and the
// note's record, so that "As written" gives it back. What is shown is a decoration only.
import { Plugin } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import { runKeys, runText, schema } from "../editor/schema.js";
import { signNumbers } from "./note_numbers.js";

const digits = /^\s*\d+\s*$/;

// The decorations of `doc` under `scheme` (as signNumbers takes it): each call of a sign-marked
// footnote shows the number in place of its sign, and the note's card names it (`printed` in the
// card's decoration).
function signDecorations(doc, scheme) {
  const numbers = signNumbers(doc, "Footnote", scheme);
  if (!numbers.size) return DecorationSet.empty;
  const decorations = [];
  doc.descendants((node, pos) => {
    if (node.type === schema.nodes.card) {
      const block = node.attrs.block;
      if (block?.kind === "Footnote" && numbers.has(block.id)) decorations.push(Decoration.node(pos, pos + node.nodeSize, {}, { printed: numbers.get(block.id) }));
      return false;
    }
    const ref = runKeys(node)?.footnoteRef;
    if (!numbers.has(ref) || digits.test(runText(node))) return true;
    const number = String(numbers.get(ref));
    decorations.push(Decoration.widget(pos, () => {
      const shown = document.createElement("span");
      shown.className = "run-extra noted sign-number";
      shown.textContent = number;
      return shown;
    }, { side: -1, key: `sign-${ref}-${number}`, printed: Number(number) }));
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
