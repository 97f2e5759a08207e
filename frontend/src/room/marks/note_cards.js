// A note's calls and its card go together. A card the author takes out (a cut, a selection
// holding only cards) takes its calls, as its Remove does: a call left behind shows a number no
// note holds. A call the author takes out (Backspace or Delete at it, a selection deleted, typed
// over or cut) takes its card when no other call to it is left: a card with no call is still
// counted, and the next note would share its number. Both go in the author's own step, so one
// undo brings them back.
// Only the author's own edits count. A long chapter's window, moving as the author scrolls, takes
// cards and calls out of the editor that stay in the chapter; a peer sharing the chapter sends
// the steps its own edit took (those carry addToHistory false); an undo puts back what was.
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

// The cards (ref -> block) and the calls `tr` took out of, or rewrote in, the document it began
// from.
function touched(tr, cards, calls) {
  tr.steps.forEach((step, i) => {
    const doc = tr.docs[i];
    step.getMap().forEach((from, to) => {
      if (to <= from) return;
      doc.nodesBetween(from, to, (node) => {
        const card = cardRef(node);
        if (card) cards.set(card, node.attrs.block);
        for (const ref of callRefs(node)) calls.add(ref);
      });
    });
  });
}

// `history`: the editor's history plugin, whose undo and redo are passed over.
export function noteCardsPlugin(history = null) {
  return new Plugin({
    appendTransaction(trs, _before, state) {
      const cards = new Map(), calls = new Set();
      for (const tr of trs) if (authorsOwn(tr, history)) touched(tr, cards, calls);
      if (!cards.size && !calls.size) return null;
      const shownCards = new Map(), shownCalls = new Set();
      state.doc.descendants((node, pos) => {
        const card = cardRef(node);
        if (card) shownCards.set(card, { node, pos });
        for (const ref of callRefs(node)) shownCalls.add(ref);
      });
      const tr = state.tr;
      const callless = [...calls].filter((ref) => !shownCalls.has(ref) && shownCards.has(ref)).map((ref) => shownCards.get(ref));
      // From the end back, so that the places still to change stay where they are.
      for (const { node, pos } of callless.sort((a, b) => b.pos - a.pos)) tr.delete(pos, pos + node.nodeSize);
      for (const [ref, block] of cards) if (!shownCards.has(ref) && shownCalls.has(ref)) takeCalls(tr, block);
      return tr.docChanged ? tr : null;
    },
  });
}
