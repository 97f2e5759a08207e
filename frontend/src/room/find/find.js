// Find and replace in the chapter's text: matches are highlighted; "next" selects the following
// match, "replace" changes the selected match, "replace all" changes every match in one step.
import { EditorState, Plugin, PluginKey, TextSelection } from "prosemirror-state";
import { closeHistory } from "prosemirror-history";
import { Decoration, DecorationSet } from "prosemirror-view";
import { blocksFromDoc, docFromBlocks } from "../editor/chapter_doc.js";
import { numberCall } from "../editor/schema.js";

export const findKey = new PluginKey("find");

// A note's call is not text to find: a match stops at its edge, so no replace can take a call
// and leave its card behind. Each stretch of text between calls is searched on its own.
export function matches(doc, query, caseSensitive = false) {
  const out = [];
  if (!query) return out;
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return !node.isAtom;
    for (const stretch of textStretches(node)) {
      for (const i of hits(stretch.text, query, caseSensitive)) {
        out.push({ from: pos + 1 + stretch.at + i, to: pos + 1 + stretch.at + i + query.length });
      }
    }
    return false;
  });
  return out;
}

function textStretches(node) {
  const out = [];
  let open = null;
  node.forEach((child, offset) => {
    if (!child.isText) { open = null; return; }
    if (open) open.text += child.text;
    else out.push(open = { text: child.text, at: offset });
  });
  return out;
}

// The same stretches in a block's stored runs (a call that shows a number ends one).
function runStretches(runs) {
  const out = [""];
  for (const run of runs || []) {
    if (numberCall(run)) out.push("");
    else out[out.length - 1] += run.text ?? "";
  }
  return out;
}

// Where `query` begins in `text`, not overlapping.
function hits(text, query, caseSensitive = false) {
  const hay = caseSensitive ? text : text.toLowerCase(), needle = caseSensitive ? query : query.toLowerCase();
  const out = [];
  for (let i = hay.indexOf(needle); needle && i >= 0; i = hay.indexOf(needle, i + needle.length)) out.push(i);
  return out;
}

const blockStretches = (b) => (b.runs ? runStretches(b.runs) : typeof b.text === "string" ? [b.text] : []);

// Every match is marked; the selected one (the current match) is marked apart.
export const findPlugin = () => new Plugin({
  key: findKey,
  state: {
    init: () => ({ query: "", found: [], current: -1, decorations: DecorationSet.empty }),
    apply(tr, old, _oldState, state) {
      const query = tr.getMeta(findKey)?.query ?? old.query;
      if (query === old.query && !tr.docChanged && !tr.selectionSet) return old;
      const found = query === old.query && !tr.docChanged ? old.found : matches(state.doc, query);
      const { from, to } = state.selection;
      const current = found.findIndex((m) => m.from === from && m.to === to);
      if (found === old.found && current === old.current) return old;
      return { query, found, current, decorations: DecorationSet.create(state.doc, found.map((m, i) =>
        Decoration.inline(m.from, m.to, { class: i === current ? "found current" : "found" }))) };
    },
  },
  props: { decorations: (state) => findKey.getState(state).decorations },
});

// How many times `query` is in the text of blocks the editor does not hold (as the editor counts
// them: in paragraphs, headings and block quotes, in any case, not overlapping).
export function countInBlocks(blocks, query) {
  if (!query || !blocks?.length) return 0;
  let n = 0;
  for (const b of blocks) {
    if (b.kind === "heading" || b.kind === "paragraph" || b.kind === "block_quote") {
      for (const text of blockStretches(b)) n += hits(text, query).length;
    }
  }
  return n;
}

export function setQuery(view, query) { view.dispatch(view.state.tr.setMeta(findKey, { query })); }

// Selects the next match after the selection, or with `wrap` the first one; false when there is none.
export function findNext(view, query, wrap = true) {
  const found = matches(view.state.doc, query);
  const { from, to } = view.state.selection;
  const next = found.find((m) => m.from >= to && !(m.from === from && m.to === to)) || (wrap ? found[0] : null);
  if (!next) return false;
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, next.from, next.to)).scrollIntoView());
  return true;
}

// `next` finds the following match (over the whole chapter when the editor holds only part of it).
export function replaceOne(view, query, replacement, next = findNext) {
  const { from, to } = view.state.selection;
  const hit = matches(view.state.doc, query).find((m) => m.from === from && m.to === to);
  if (!hit) return next(view, query);
  view.dispatch(view.state.tr.insertText(replacement, from, to));
  next(view, query);
  return true;
}

// The place in `blocks` of the first whose text holds `query` (in any case), or -1.
export function matchingBlock(blocks, query) {
  return query ? blocks.findIndex((b) => blockStretches(b).some((text) => hits(text, query).length)) : -1;
}

// Every match replaced in blocks the editor does not hold: the blocks without one come back as
// the same records; `tr` is the change made over them (for what follows their words).
export function replaceInBlocks(blocks, query, replacement) {
  if (!blocks.length || matchingBlock(blocks, query) < 0) return { blocks, count: 0 };
  const state = EditorState.create({ doc: docFromBlocks(blocks) });
  const found = matches(state.doc, query);
  const tr = state.tr;
  for (const m of found.reverse()) tr.insertText(replacement, m.from, m.to);
  return { blocks: blocksFromDoc(tr.doc), count: found.length, tr };
}

// Every match replaced in a chapter kept but not open (see Room.keptFor) as one step of its own
// undo, so that the undo it had stays: in its editor's state and a long chapter's records around
// the editor's window (each side's change given to `replaced`); the undo keeps the places of the
// comments as they were (`comments`, see commentsNow) with the chapter. Answers how many.
export function replaceInKept(kept, query, replacement, replaced = () => {}, comments = null) {
  const { before, after, state } = kept;
  kept.history?.record({ before, doc: state.doc, selection: state.selection, after, comments }, Date.now(), true);
  const found = matches(state.doc, query);
  const tr = closeHistory(state.tr);
  for (const m of found.reverse()) tr.insertText(replacement, m.from, m.to);
  kept.state = state.apply(tr);
  let n = found.length;
  for (const side of ["before", "after"]) {
    const out = replaceInBlocks(kept[side], query, replacement);
    kept[side] = out.blocks;
    n += out.count;
    replaced(out);
  }
  kept.flushed = null;  // written into the book on the next flush
  return n;
}

export function replaceAll(view, query, replacement) {
  const found = matches(view.state.doc, query);
  if (!found.length) return 0;
  const tr = closeHistory(view.state.tr);  // one undo step of its own
  for (const m of found.reverse()) tr.insertText(replacement, m.from, m.to);
  view.dispatch(tr);
  return found.length;
}
