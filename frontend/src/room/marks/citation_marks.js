// Citations in the text as the book's style shows them: a mark ("*") under notes, where the
// exports put the note's number, otherwise the in-text citation, a space apart from a word before
// it. A style change shows every citation of the book anew.
import { EditorState } from "prosemirror-state";
import { blocksFromDoc, docFromBlocks } from "../editor/chapter_doc.js";
import { runText, schema } from "../editor/schema.js";

// Whether a parenthetical citation after this character would touch its word.
const glued = (before) => Boolean(before) && !/[\s([{"'\u2018\u201c\u00ab\u2013\u2014/-]/u.test(before);

// The text a citation shows: `text` is the style's in-text citation, or null under notes.
export function citationShown(text, before) {
  if (text === null || !text) return "*";
  return glued(before) ? ` ${text}` : text;
}

const citationOf = (node) =>
  node.isText ? node.marks.find((m) => m.type === schema.marks.extra)?.attrs.keys.citationRef : undefined;

// A step that shows every citation of the document by `textFor` (citation id → the style's text,
// null under notes, undefined to leave it); null when nothing changes.
export function restyleDoc(state, textFor) {
  const changes = [];
  state.doc.descendants((node, pos, parent, index) => {
    const id = citationOf(node);
    if (!id) return;
    const text = textFor(id);
    if (text === undefined) return;
    const previous = index > 0 ? parent.child(index - 1) : null;
    const before = previous ? (runText(previous) ?? "").slice(-1) : "";
    const shown = citationShown(text, before);
    if (shown !== node.text) changes.push({ from: pos, to: pos + node.nodeSize, node: schema.text(shown, node.marks) });
  });
  if (!changes.length) return null;
  const tr = state.tr;
  for (const change of changes.reverse()) tr.replaceWith(change.from, change.to, change.node);
  return tr;
}

// The same for blocks held as records: the untouched ones stay the very same objects.
export function restyleBlocks(blocks, textFor) {
  if (!blocks.length) return blocks;
  const tr = restyleDoc(EditorState.create({ doc: docFromBlocks(blocks) }), textFor);
  return tr ? blocksFromDoc(tr.doc) : blocks;
}

// The citation ids the book's text carries, in no particular order.
export function citationIds(sections) {
  const ids = new Set();
  const walk = (list) => {
    for (const section of list || []) {
      walk(section.sections);
      for (const node of section.nodes || []) for (const run of node.runs || []) if (run.citationRef) ids.add(run.citationRef);
    }
  };
  walk(sections);
  return ids;
}

// The citations print sets as numbered footnotes: under the notes style, each whose source the
// apparatus holds (the first record of an id counts); null under any other style.
export function notedCitations(apparatus) {
  if (apparatus?.style !== "chicago-note") return null;
  const sources = new Set((apparatus.sources ?? []).map((s) => s.id));
  const noted = new Set(), seen = new Set();
  for (const c of apparatus.citations ?? []) {
    if (seen.has(c.id)) continue;
    seen.add(c.id);
    if (sources.has(c.sourceId)) noted.add(c.id);
  }
  return noted;
}
