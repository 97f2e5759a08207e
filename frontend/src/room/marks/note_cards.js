// A note card the author takes out (a cut, a selection holding only cards) takes its calls with
// it, as its Remove does, in the same step, so one undo brings both back: a call left behind
// shows a number no note holds, and another note may take that number later.
// Only the author's own edits count. A long chapter's window, moving as the author scrolls, takes
// cards out of the editor that stay in the chapter; a peer sharing the chapter sends the steps
// its own edit took (those carry addToHistory false); an undo puts back what was.
import { Plugin } from "prosemirror-state";
import { runKeys, schema } from "../editor/schema.js";
import { takeCalls } from "./note_numbers.js";
import { windowMeta } from "../chapter_window.js";
import { historyMeta } from "../outline/chapter_history.js";

const callKeys = { Footnote: "footnoteRef", Endnote: "endnoteRef" };

// The note card `node` holds, by its call's key and id ("footnoteRef:n2"), or null.
function cardRef(node) {
  const block = node.type === schema.nodes.card ? node.attrs.block : null;
  return callKeys[block?.kind] ? `${callKeys[block.kind]}:${block.id}` : null;
}

// The notes `node` (a call, or words carrying one) calls, as cardRef names them.
function callRefs(node) {
  const keys = runKeys(node);
  return keys ? Object.values(callKeys).filter((key) => keys[key]).map((key) => `${key}:${keys[key]}`) : [];
}

function authorsOwn(tr, history) {
  const root = tr.getMeta("appendedTransaction") ?? tr;
  return tr.docChanged && ![tr, root].some((t) => t.getMeta("addToHistory") === false || t.getMeta(windowMeta) ||
    t.getMeta(historyMeta) || (history && t.getMeta(history)));
}

// The cards (ref -> block) `tr` took out of, or rewrote in, the document it began from.
function touched(tr, cards) {
  tr.steps.forEach((step, i) => {
    const doc = tr.docs[i];
    step.getMap().forEach((from, to) => {
      if (to <= from) return;
      doc.nodesBetween(from, to, (node) => {
        const card = cardRef(node);
        if (card) cards.set(card, node.attrs.block);
      });
    });
  });
}

// `history`: the editor's history plugin, whose undo and redo are passed over.
export function noteCardsPlugin(history = null) {
  return new Plugin({
    appendTransaction(trs, _before, state) {
      const cards = new Map();
      for (const tr of trs) if (authorsOwn(tr, history)) touched(tr, cards);
      if (!cards.size) return null;
      const shownCards = new Set(), shownCalls = new Set();
      state.doc.descendants((node) => {
        const card = cardRef(node);
        if (card) shownCards.add(card);
        for (const ref of callRefs(node)) shownCalls.add(ref);
      });
      const tr = state.tr;
      for (const [ref, block] of cards) if (!shownCards.has(ref) && shownCalls.has(ref)) takeCalls(tr, block);
      return tr.docChanged ? tr : null;
    },
  });
}
