// The numbers of a chapter's notes of one kind, kept distinct and in the order the text calls
// them: a note added between two others takes the number of its place and those after it move
// up one, in the step that adds it, so one undo puts every number back.
import { schema } from "../editor/schema.js";

const digits = /^\d+$/;

function noteRef(node, key) {
  return node.isText ? node.marks.find((m) => m.type === schema.marks.extra)?.attrs.keys[key] : undefined;
}

// The note cards of `kind` ("Footnote" or "Endnote") by id, and the calls of `key` in reading order.
function notesOf(doc, kind, key) {
  const cards = new Map(), calls = [];
  doc.descendants((node, pos) => {
    if (node.type === schema.nodes.card && node.attrs.block?.kind === kind) cards.set(node.attrs.block.id, { node, pos });
    const ref = noteRef(node, key);
    if (ref) calls.push({ ref, node, pos });
  });
  return { cards, calls };
}

// The first number of the chapter's numbered notes of `kind`: a chapter whose notes go on from an
// earlier chapter's keeps counting from where they start.
function firstNoteNumber(doc, kind, key) {
  const { cards } = notesOf(doc, kind, key);
  const numbers = [...cards.values()].map((c) => c.node.attrs.block.marker?.trim()).filter((m) => digits.test(m ?? ""));
  return numbers.length ? Math.min(...numbers.map(Number)) : 1;
}

// Numbers, on `tr`, the chapter's notes of `kind` whose markers are plain numbers from `first` on,
// in the order the text first calls them; a call whose text is not its note's marker keeps it, as
// do notes marked by a sign.
function renumberNotes(tr, kind, key, first) {
  const { cards, calls } = notesOf(tr.doc, kind, key);
  const numbers = new Map();
  for (const { ref } of calls) {
    const marker = cards.get(ref)?.node.attrs.block.marker?.trim();
    if (!numbers.has(ref) && digits.test(marker ?? "")) numbers.set(ref, String(first + numbers.size));
  }
  const changes = [];
  for (const { ref, node, pos } of calls) {
    const number = numbers.get(ref), marker = number && cards.get(ref).node.attrs.block.marker.trim();
    if (number && node.text.trim() === marker && number !== marker) {
      const lead = node.text.length - node.text.trimStart().length;
      const text = node.text.slice(0, lead) + number + node.text.slice(lead + marker.length);
      changes.push({ pos, apply: () => tr.replaceWith(pos, pos + node.nodeSize, schema.text(text, node.marks)) });
    }
  }
  for (const [id, { node, pos }] of cards) {
    const number = numbers.get(id);
    if (number && number !== node.attrs.block.marker)
      changes.push({ pos, apply: () => tr.setNodeMarkup(pos, null, { ...node.attrs, block: { ...node.attrs.block, marker: number } }) });
  }
  // From the end back, so that a longer number does not move the places still to change.
  changes.sort((a, b) => b.pos - a.pos).forEach((c) => c.apply());
  return tr;
}

// The step that adds `block` (a new footnote or endnote, its id set) with its call at the cursor
// `$at` and its card after the cursor's block, every number of its kind in the chapter set anew.
export function insertNumberedNote(state, $at, block) {
  const key = block.kind === "Endnote" ? "endnoteRef" : "footnoteRef";
  const first = firstNoteNumber(state.doc, block.kind, key), marker = String(first);
  const tr = state.tr.insert($at.pos, schema.text(marker, [schema.marks.extra.create({ keys: { [key]: block.id } })]));
  tr.insert(tr.mapping.map($at.after(1)), schema.nodes.card.create({ block: { ...block, marker } }));
  return renumberNotes(tr, block.kind, key, first);
}
