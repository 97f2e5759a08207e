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

// The notes `node` (a call, words carrying one, or a card whose record holds calls, as a List's
// items or a Table's cells do) calls, as cardRef names them: what a cut carries and a paste keeps
// goes by this too (note_carry.js, note_paste.js).
export function callRefs(node) {
  if (node.type === schema.nodes.card) return [...notesAmong(node.attrs.block).calls];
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

// The refs of the note cards and of the calls a document holds.
function notesIn(doc) {
  const cards = new Set(), calls = new Set();
  doc.descendants((node) => {
    const card = cardRef(node);
    if (card) cards.add(card);
    for (const ref of callRefs(node)) calls.add(ref);
  });
  return { cards, calls };
}

// The refs of the note cards and of the calls among stored blocks, and each card's record.
function notesAmong(records) {
  const cards = new Map(), calls = new Set();
  const walk = (value) => {
    if (Array.isArray(value)) return value.forEach(walk);
    if (!value || typeof value !== "object") return;
    if (callKeys[value.kind] && typeof value.id === "string") cards.set(`${callKeys[value.kind]}:${value.id}`, value);
    for (const key of Object.values(callKeys)) if (typeof value[key] === "string" && typeof value.text === "string") calls.add(`${key}:${value[key]}`);
    Object.values(value).forEach(walk);
  };
  walk(records);
  return { cards, calls };
}

// A copy of `value` (stored blocks) without its calls `ref` names: a run showing the note's
// `marker` goes, other words keep their words and lose only the call (as takeCalls does).
export function withoutCalls(value, ref, marker) {
  const [key, id] = ref.split(/:(.*)/s);
  const visit = (v) => {
    if (Array.isArray(v)) {
      const out = [];
      for (const item of v) {
        if (item && typeof item === "object" && item[key] === id && typeof item.text === "string") {
          const { [key]: _gone, ...rest } = item;
          const left = marker && item.text.trim() === marker ? item.text.replace(marker, "") : item.text;
          if (left) out.push({ ...rest, text: left });
        } else out.push(visit(item));
      }
      return out.length === v.length && out.every((item, i) => item === v[i]) ? v : out;
    }
    if (!v || typeof v !== "object") return v;
    let out = v;
    for (const [k, w] of Object.entries(v)) {
      const next = w && typeof w === "object" ? visit(w) : w;
      if (next !== w) out = out === v ? { ...v, [k]: next } : Object.assign(out, { [k]: next });
    }
    return out;
  };
  return visit(value);
}

// A copy of `value` (a card's record, or anything within it) with each call to a note of `typed`
// (ref -> the number typed in its card) that shows a number showing that one; `value` itself when
// none changes.
function withTypedCalls(value, typed) {
  if (Array.isArray(value)) {
    const out = value.map((v) => withTypedCalls(v, typed));
    return out.some((v, i) => v !== value[i]) ? out : value;
  }
  if (!value || typeof value !== "object") return value;
  let out = value;
  const ref = typeof value.text === "string" && ["footnoteRef", "endnoteRef"].map((k) => `${k}:${value[k]}`).find((r) => typed.has(r));
  const shown = ref ? value.text.trim() : "";
  if (/^\d+$/.test(shown) && shown !== typed.get(ref)) out = { ...value, text: value.text.replace(shown, typed.get(ref)) };
  for (const [k, v] of Object.entries(value)) {
    if (k === "text" || !v || typeof v !== "object") continue;
    const w = withTypedCalls(v, typed);
    if (w !== v) out = out === value ? { ...value, [k]: w } : Object.assign(out, { [k]: w });
  }
  return out;
}

// A long chapter's records beyond the editor's window (`before`, `after`) as the author's step
// from `was` to `doc` leaves them: a call the step took takes its card there, and a card it took
// takes its calls there, unless another call to that note is left in the chapter. (The plugin
// below does the same within the window.) The same lists when nothing there goes.
export function notesBeyondWindow(was, doc, { before, after }) {
  const then = notesIn(was), now = notesIn(doc);
  // Most steps take neither (a key typed): the records, maybe thousands, are not read then.
  if ([...then.calls].every((ref) => now.calls.has(ref)) && [...then.cards].every((ref) => now.cards.has(ref))) return { before, after };
  const beyond = notesAmong([before, after]);
  const called = new Set([...now.calls, ...beyond.calls]);
  const cards = [...then.calls].filter((ref) => !called.has(ref) && beyond.cards.has(ref)).map((ref) => beyond.cards.get(ref));
  const calls = [...then.cards].filter((ref) => !now.cards.has(ref) && !beyond.cards.has(ref) && beyond.calls.has(ref) && !now.calls.has(ref));
  if (!cards.length && !calls.length) return { before, after };
  const markers = new Map();
  was.descendants((node) => { const ref = cardRef(node); if (ref) markers.set(ref, node.attrs.block.marker?.trim() ?? ""); });
  const side = (records) => {
    let out = cards.length ? records.filter((b) => !cards.includes(b)) : records;
    for (const ref of calls) out = withoutCalls(out, ref, markers.get(ref));
    return out.length === records.length && out.every((b, i) => b === records[i]) ? records : out;
  };
  return { before: side(before), after: side(after) };
}

// A long chapter's records beyond the editor's window (`before`, `after`) with their calls to a
// note whose card in the window the step from `was` to `doc` gave a new number (its marker field
// typed) showing it, as the window's calls do (noteCardsPlugin). The same lists when none changes.
export function typedBeyondWindow(was, doc, { before, after }) {
  const markers = (d) => { const out = new Map(); d.forEach((node) => { const ref = cardRef(node); if (ref) out.set(ref, node.attrs.block.marker?.trim() ?? ""); }); return out; };
  const then = markers(was), typed = new Map();
  for (const [ref, marker] of markers(doc)) if (/^\d+$/.test(marker) && then.has(ref) && then.get(ref) !== marker) typed.set(ref, marker);
  return typed.size ? { before: withTypedCalls(before, typed), after: withTypedCalls(after, typed) } : { before, after };
}

// The notes called among stored blocks (a long chapter's records beyond the window), as refs.
export const callsAmong = (records) => notesAmong(records).calls;

// `history`: the editor's history plugin, whose undo and redo are passed over. `calledBeyond()`:
// the notes called beyond the editor (callsAmong a long chapter's records outside the window),
// whose cards stay while such a call is left.
export function noteCardsPlugin(history = null, calledBeyond = () => new Set()) {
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
      // A number the author gave a note's card (its marker field, typed letter by letter): the
      // note's calls that show a number show it, so that no call shows another note's number.
      const typed = new Map();
      for (const [ref, block] of cards) {
        const marker = shownCards.get(ref)?.node.attrs.block.marker?.trim() ?? "";
        if (/^\d+$/.test(marker) && marker !== block.marker?.trim()) typed.set(ref, marker);
      }
      if (typed.size) {
        state.doc.descendants((node, pos) => {
          // The calls a card's record holds (a list's items) too.
          if (node.type === schema.nodes.card && !cardRef(node)) {
            const block = withTypedCalls(node.attrs.block, typed);
            if (block !== node.attrs.block) tr.setNodeMarkup(pos, null, { ...node.attrs, block });
          }
          const [ref] = node.type === schema.nodes.note_call ? callRefs(node).filter((r) => typed.has(r)) : [];
          const shown = ref && node.attrs.text.trim();
          if (/^\d+$/.test(shown ?? "") && shown !== typed.get(ref)) {
            tr.setNodeMarkup(pos, null, { ...node.attrs, text: node.attrs.text.replace(shown, typed.get(ref)) });
          }
        });
      }
      const beyond = calls.size ? calledBeyond() : new Set();
      const callless = [...calls].filter((ref) => !shownCalls.has(ref) && !beyond.has(ref) && shownCards.has(ref)).map((ref) => shownCards.get(ref));
      // From the end back, so that the places still to change stay where they are.
      for (const { node, pos } of callless.sort((a, b) => b.pos - a.pos)) tr.delete(pos, pos + node.nodeSize);
      for (const [ref, block] of cards) if (!shownCards.has(ref) && shownCalls.has(ref)) takeCalls(tr, block);
      return tr.docChanged ? tr : null;
    },
  });
}
