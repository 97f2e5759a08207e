// A note an undo or redo puts back that stands by now in another chapter (its passage cut here
// and pasted there) comes back as a note of its own: its card and calls get a new identifier in
// the same step. The book would otherwise hold one note twice under one identifier, and each
// chapter's cut or Remove of it would reach the other's.
import { Plugin, PluginKey } from "prosemirror-state";
import { runKeys, schema } from "../editor/schema.js";
import { historyMeta } from "../outline/chapter_history.js";
import { newId } from "../ids.js";
import { callsTwinned, cutAt } from "../editor/sign_calls.js";

const keyOf = { Footnote: "footnoteRef", Endnote: "endnoteRef" };
const key = new PluginKey("sorvel-notes-put-back");
const noteOf = (node) => (node.type === schema.nodes.card && keyOf[node.attrs.block?.kind] ? node.attrs.block : null);

// `history`: the editor's history plugin (null for a long chapter's, whose steps carry
// historyMeta); `elsewhere()`: the identifiers of the blocks the book holds beyond this editor.
export function notesPutBackPlugin(history, elsewhere) {
  return new Plugin({
    key,
    // The identifiers the last change gave the notes it put back (old -> new), kept until the next
    // change, so that the room follows those notes' numbers under their new identifiers.
    state: {
      init: () => null,
      apply: (tr, value) => tr.getMeta(key) ?? (tr.getMeta("appendedTransaction") ? value : null),
    },
    appendTransaction(trs, before, state) {
      if (!trs.some((t) => t.docChanged && ((history && t.getMeta(history)) || t.getMeta(historyMeta)))) return null;
      const had = new Set();
      before.doc.descendants((node) => { if (noteOf(node)) had.add(noteOf(node).id); });
      const back = [];
      state.doc.descendants((node, pos) => { if (noteOf(node) && !had.has(noteOf(node).id)) back.push({ node, pos }); });
      if (!back.length) return null;
      const held = elsewhere();
      const renamed = new Map(), ids = new Map(), tr = state.tr, cuts = [];
      for (const { node, pos } of back) {
        const block = node.attrs.block;
        if (!held.has(block.id)) continue;
        const id = newId();
        renamed.set(`${keyOf[block.kind]}:${block.id}`, id);
        ids.set(block.id, id);
        tr.setNodeMarkup(pos, null, { ...node.attrs, block: { ...block, id } });
      }
      if (!renamed.size) return null;
      tr.doc.descendants((node, pos) => {
        const next = renamedKeys(runKeys(node), (k, id) => renamed.get(`${k}:${id}`));
        if (next) giveCallKeys(tr, node, pos, next, cuts);
      });
      return callsTwinned(tr, cuts).setMeta(key, new Map([...(key.getState(state) ?? []), ...ids]));
    },
  });
}

// Gives the call `node` at `pos` of `tr`'s document the keys `next`: a number call's node, or the
// letters of a call by a sign under a mark of them, its edges cuts of whole calls only (two halves
// of one call "**" an earlier step split join again).
function giveCallKeys(tr, node, pos, next, cuts) {
  if (node.type === schema.nodes.note_call) {
    tr.setNodeMarkup(pos, null, { ...node.attrs, keys: next });
    return;
  }
  tr.addMark(pos, pos + node.nodeSize, schema.marks.extra.create({ keys: next }));
  cuts.push(cutAt(tr, pos, true), cutAt(tr, pos + node.nodeSize, true));
}

// A call's `keys` with each of its notes that `newIdOf(key, id)` gives a new identifier under that
// identifier (a call of a footnote and an endnote may have both renamed); null if none is.
function renamedKeys(keys, newIdOf) {
  let next = null;
  for (const k of Object.values(keyOf)) {
    const id = keys?.[k] && newIdOf(k, keys[k]);
    if (id) next = { ...(next ?? keys), [k]: id };
  }
  return next;
}

// The notes the change that made `state` put back under new identifiers: old id -> new id.
export function notesPutBackAs(state) {
  return key.getState(state) ?? new Map();
}

// `value` (stored blocks) with the notes `ids` names (old id -> new id) under their new
// identifiers: their cards and their calls.
function renamedRecords(value, ids) {
  if (Array.isArray(value)) {
    const out = value.map((v) => renamedRecords(v, ids));
    return out.every((v, i) => v === value[i]) ? value : out;
  }
  if (!value || typeof value !== "object") return value;
  let out = value;
  const set = (k, v) => { out = out === value ? { ...value, [k]: v } : Object.assign(out, { [k]: v }); };
  if (keyOf[value.kind] && ids.has(value.id)) set("id", ids.get(value.id));
  for (const k of Object.values(keyOf)) if (typeof value[k] === "string" && ids.has(value[k])) set(k, ids.get(value[k]));
  for (const [k, v] of Object.entries(value)) if (v && typeof v === "object") { const next = renamedRecords(v, ids); if (next !== v) set(k, next); }
  return out;
}

// A long chapter's undo or redo from `now` to `chapter` (each `{ before, doc, after }`), made by
// `tr`: a note it puts back anywhere in the chapter, its card in the window or beyond it, that
// stands by now in another chapter (`held`: the identifiers the other chapters hold) comes back
// as a note of its own, as the plugin above does within the window. Its card and calls get a new
// identifier in the records (the answer: `{ before, after }`) and in `tr`'s document alike.
export function putBackUnderNewIds(now, chapter, tr, held) {
  const cardIds = ({ before, doc, after }) => {
    const ids = new Set([...before, ...after].filter((b) => keyOf[b?.kind]).map((b) => b.id));
    doc.forEach((node) => { if (noteOf(node)) ids.add(noteOf(node).id); });
    return ids;
  };
  const had = cardIds(now), ids = new Map();
  for (const id of cardIds(chapter)) if (!had.has(id) && held.has(id)) ids.set(id, newId());
  if (!ids.size) return { before: chapter.before, after: chapter.after };
  const before = renamedRecords(chapter.before, ids), after = renamedRecords(chapter.after, ids);
  // The note cards beyond the window give their signs to the calls in it: a call of a renamed
  // note may be read by another note's sign it calls too (a footnote's beside its endnote's).
  renameNotes(tr, ids, [...before, ...after].filter((b) => keyOf[b?.kind]));
  return { before, after };
}

// The notes whose cards `doc` holds and `was` did not that another chapter holds by now (`held()`
// answers the identifiers the other chapters hold, read only when such a card came), each with a
// new identifier: old id -> new id.
export function notesBackFromElsewhere(was, doc, held) {
  const had = new Set(), came = [], ids = new Map();
  was.descendants((node) => { if (noteOf(node)) had.add(noteOf(node).id); });
  doc.descendants((node) => { const block = noteOf(node); if (block && !had.has(block.id)) came.push(block.id); });
  const elsewhere = came.length ? held() : null;
  for (const id of came) if (elsewhere.has(id)) ids.set(id, newId());
  return ids;
}

// `tr` gives the notes `ids` names (old id -> new id) their new identifiers in its document:
// their cards and calls, those a card's record holds (a List's items) too. `beyond`: the note
// records outside `tr`'s document (beyond a long chapter's window), the renamed under their new
// identifiers: their signs say where one of its calls ends and the next begins.
export function renameNotes(tr, ids, beyond = []) {
  const cuts = [];
  tr.doc.descendants((node, pos) => {
    if (node.type === schema.nodes.card) {
      const block = renamedRecords(node.attrs.block, ids);
      if (block !== node.attrs.block) tr.setNodeMarkup(pos, null, { ...node.attrs, block });
      return false;
    }
    const next = renamedKeys(runKeys(node), (_k, id) => ids.get(id));
    if (next) giveCallKeys(tr, node, pos, next, cuts);
  });
  // Two calls of one renamed note side by side stay two.
  return callsTwinned(tr, cuts, beyond).setMeta(key, ids);
}
