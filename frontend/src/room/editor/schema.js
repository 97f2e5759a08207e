// The chapter editor's document: paragraphs, headings and block quotes hold text with marks;
// scene breaks and every other block kind stand as atoms (cards). Each node keeps the block it
// came from (`src`), so fields the editor does not show are written back unchanged.
import { Schema } from "prosemirror-model";
import { flagMarks } from "./runs.js";

const src = { src: { default: null } };
const dirOf = (node) => (node.attrs.src?.textDirection ? { dir: node.attrs.src.textDirection === "rtl" ? "rtl" : "auto" } : {});

export const schema = new Schema({
  nodes: {
    // `heads`: the chapter's title and subtitle, once a version taken in changed them (chapter_heads.js).
    doc: { content: "block+", attrs: { heads: { default: null } } },
    paragraph: {
      group: "block", content: "inline*", attrs: src,
      parseDOM: [{ tag: "p" }],
      toDOM: (node) => ["p", { ...dirOf(node), style: node.attrs.src?.alignment ? `text-align:${node.attrs.src.alignment}` : null }, 0],
    },
    heading: {
      group: "block", content: "inline*", attrs: { level: { default: 2 }, ...src }, defining: true,
      parseDOM: [1, 2, 3, 4, 5, 6].map((level) => ({ tag: `h${level}`, attrs: { level } })),
      toDOM: (node) => [`h${Math.min(6, Math.max(1, node.attrs.level + 1))}`, 0],
    },
    block_quote: {
      group: "block", content: "inline*", attrs: src, defining: true,
      parseDOM: [{ tag: "blockquote" }],
      toDOM: () => ["blockquote", 0],
    },
    scene_break: {
      group: "block", atom: true, selectable: true, attrs: src,
      toDOM: () => ["div", { class: "scene-break", role: "separator", "aria-label": "Scene break" }, "* * *"],
    },
    // A story block shown as a card. Its record goes with it in the clipboard's HTML, so a copy,
    // cut or drag of a selection holding cards can be written and read back.
    card: {
      group: "block", atom: true, selectable: true, draggable: true, attrs: { block: {} },
      parseDOM: [{ tag: "div[data-card]", getAttrs: cardAttrs }],
      toDOM: (node) => ["div", { class: "card", "data-card": JSON.stringify(node.attrs.block) }],
    },
    text: { group: "inline" },
    // A note's call that shows its number: the number is the node's own (`text`, with the run's
    // other keys in `keys`), not the paragraph's text, so that a number moved by another chapter's
    // note changes no length the undo history would have to map through.
    // Its keys go with it in the clipboard's HTML, so a passage cut and pasted keeps its calls.
    note_call: {
      group: "inline", inline: true, atom: true, attrs: { text: {}, keys: {} },
      leafText: (node) => node.attrs.text,
      parseDOM: [{ tag: "span[data-note-call]", getAttrs: callAttrs }],
      toDOM: (node) => ["span", { class: "run-extra noted note-call", "data-note-call": JSON.stringify(node.attrs.keys) }, node.attrs.text],
    },
  },
  marks: {
    bold: { parseDOM: [{ tag: "strong" }, { tag: "b" }], toDOM: () => ["strong", 0] },
    italic: { parseDOM: [{ tag: "em" }, { tag: "i" }], toDOM: () => ["em", 0] },
    underline: { parseDOM: [{ tag: "u" }], toDOM: () => ["u", 0] },
    strikethrough: { parseDOM: [{ tag: "s" }], toDOM: () => ["s", 0] },
    smallCaps: { parseDOM: [{ tag: "span.small-caps" }], toDOM: () => ["span", { class: "small-caps" }, 0] },
    superscript: { excludes: "subscript", parseDOM: [{ tag: "sup" }], toDOM: () => ["sup", 0] },
    subscript: { excludes: "superscript", parseDOM: [{ tag: "sub" }], toDOM: () => ["sub", 0] },
    code: { parseDOM: [{ tag: "code" }], toDOM: () => ["code", 0] },
    link: { attrs: { href: {} }, inclusive: false, toDOM: (mark) => ["a", { href: mark.attrs.href, title: mark.attrs.href }, 0] },
    // Everything else a run carries (style, font, note and index references, colour...),
    // kept as the run's own keys and shown as a faint underline where it matters. `twin`: 0 or 1,
    // in turn along calls of one note side by side (a sign's "*" and "*"), which the editor would
    // otherwise join as text of the same marks into one call "**".
    // A call by a sign keeps its keys and twin in the clipboard's HTML, as a number call does, so
    // a paste weighs it by the same rules (note_paste.js) and a cut carries its card.
    extra: {
      attrs: { keys: {}, twin: { default: 0 } }, inclusive: false,
      parseDOM: [{ tag: "span[data-sign-call]", getAttrs: signCallAttrs }],
      toDOM: (mark) => {
        const { keys, twin } = mark.attrs;
        if (!(keys.footnoteRef || keys.endnoteRef)) return ["span", { class: keys.citationRef ? "run-extra cited" : "run-extra" }, 0];
        return ["span", { class: "run-extra noted", "data-sign-call": JSON.stringify(keys), "data-twin": String(twin) }, 0];
      },
    },
  },
});

// A call read back from the clipboard; false (not a call) for one whose keys call no note.
function callAttrs(dom) {
  let keys;
  try { keys = JSON.parse(dom.getAttribute("data-note-call")); } catch { return false; }
  const text = dom.textContent;
  // A link, or a flag set, is a mark of the editor's, never a key: one in the HTML came from
  // elsewhere, as did a flag of any value but false. A flag held false is the call's own record
  // (a run saved with `bold: false`).
  if (keys && typeof keys === "object") {
    keys = Object.fromEntries(Object.entries(keys).filter(([key, value]) => key !== "href" && (!flagMarks.includes(key) || value === false)));
  }
  return keys && typeof keys === "object" && numberCall({ ...keys, text }) ? { text, keys } : false;
}

// A sign call's mark read back from the clipboard, with its note's key and its twin only (HTML
// from elsewhere may carry any key: a link to a script, a comment or style of no book's); false
// (no mark) for keys that call no note.
function signCallAttrs(dom) {
  let read;
  try { read = JSON.parse(dom.getAttribute("data-sign-call")); } catch { return false; }
  if (!read || typeof read !== "object" || Array.isArray(read)) return false;
  const keys = {};
  for (const key of ["footnoteRef", "endnoteRef"]) if (typeof read[key] === "string") keys[key] = read[key];
  return Object.keys(keys).length ? { keys, twin: dom.getAttribute("data-twin") === "1" ? 1 : 0 } : false;
}

// The kinds the editor holds as nodes of their own, never as cards.
const textKinds = new Set(["paragraph", "heading", "block_quote", "scene_break"]);

// A card read back from the clipboard; false (not a card) for a record that is not a story block.
function cardAttrs(dom) {
  let block;
  try { block = JSON.parse(dom.getAttribute("data-card")); } catch { return false; }
  const sound = block && typeof block === "object" && !Array.isArray(block) && typeof block.kind === "string" &&
    typeof block.id === "string" && block.id && !textKinds.has(block.kind);
  return sound ? { block } : false;
}

// The keys beside its text a run of the document carries (its notes, citations, index marks...).
export function runKeys(node) {
  if (node.type === schema.nodes.note_call) return node.attrs.keys;
  return node.isText ? node.marks.find((m) => m.type === schema.marks.extra)?.attrs.keys : undefined;
}

// The text a run of the document shows (a call's number included).
export const runText = (node) => (node.type === schema.nodes.note_call ? node.attrs.text : node.text);

// Whether a stored run is a call that shows its note's number (held by a note_call node).
export const numberCall = (run) => Boolean((run.footnoteRef || run.endnoteRef) && /^\s*\d+\s*$/.test(run.text ?? ""));

// Marks that are a run's `true` flags, in the order a run stores them (runs.js, which needs no
// editor to be loaded).
export { flagMarks } from "./runs.js";
