// A note card taken out by any step (a cut, a selection holding only cards) takes its calls with
// it, as its Remove does: a call left behind would show a number no note holds, and another note
// may take that number later. Steps from a peer sharing the chapter carry their own.
import { Plugin } from "prosemirror-state";
import { schema } from "../editor/schema.js";
import { takeCalls } from "./note_numbers.js";
import { remoteMeta } from "../live_share.js";

const noteKinds = new Set(["Footnote", "Endnote"]);

function noteCards(doc) {
  const out = new Map();
  doc.forEach((node) => {
    const block = node.type === schema.nodes.card ? node.attrs.block : null;
    if (noteKinds.has(block?.kind)) out.set(block.id, block);
  });
  return out;
}

export function noteCardsPlugin() {
  return new Plugin({
    appendTransaction(trs, before, state) {
      if (!trs.some((tr) => tr.docChanged && !tr.getMeta(remoteMeta))) return null;
      const now = noteCards(state.doc);
      const gone = [...noteCards(before.doc).values()].filter((block) => !now.has(block.id));
      if (!gone.length) return null;
      const tr = state.tr;
      for (const block of gone) takeCalls(tr, block);
      return tr.docChanged ? tr : null;
    },
  });
}
