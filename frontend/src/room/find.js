// Find and replace in the chapter's text: matches are highlighted; "next" selects the following
// match, "replace" changes the selected match, "replace all" changes every match in one step.
import { Plugin, PluginKey, TextSelection } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";

export const findKey = new PluginKey("find");

export function matches(doc, query, caseSensitive = false) {
  const out = [];
  if (!query) return out;
  const needle = caseSensitive ? query : query.toLowerCase();
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return !node.isAtom;
    // The block's text with positions: inline nodes are all text here.
    let text = "";
    node.forEach((child) => { text += child.text || "\ufffc"; });
    const hay = caseSensitive ? text : text.toLowerCase();
    for (let i = hay.indexOf(needle); i >= 0; i = hay.indexOf(needle, i + needle.length)) {
      out.push({ from: pos + 1 + i, to: pos + 1 + i + needle.length });
    }
    return false;
  });
  return out;
}

export const findPlugin = () => new Plugin({
  key: findKey,
  state: {
    init: () => ({ query: "", decorations: DecorationSet.empty }),
    apply(tr, old, _oldState, state) {
      const query = tr.getMeta(findKey)?.query ?? old.query;
      if (query === old.query && !tr.docChanged) return old;
      const found = matches(state.doc, query);
      return { query, decorations: DecorationSet.create(state.doc, found.map((m) => Decoration.inline(m.from, m.to, { class: "found" }))) };
    },
  },
  props: { decorations: (state) => findKey.getState(state).decorations },
});

export function setQuery(view, query) { view.dispatch(view.state.tr.setMeta(findKey, { query })); }

export function findNext(view, query) {
  const found = matches(view.state.doc, query);
  if (!found.length) return false;
  const after = view.state.selection.to;
  const next = found.find((m) => m.from >= after && !(m.from === view.state.selection.from && m.to === view.state.selection.to)) || found[0];
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, next.from, next.to)).scrollIntoView());
  return true;
}

export function replaceOne(view, query, replacement) {
  const { from, to } = view.state.selection;
  const hit = matches(view.state.doc, query).find((m) => m.from === from && m.to === to);
  if (!hit) return findNext(view, query);
  view.dispatch(view.state.tr.insertText(replacement, from, to));
  findNext(view, query);
  return true;
}

export function replaceAll(view, query, replacement) {
  const found = matches(view.state.doc, query);
  if (!found.length) return 0;
  const tr = view.state.tr;
  for (const m of found.reverse()) tr.insertText(replacement, m.from, m.to);
  view.dispatch(tr);
  return found.length;
}
