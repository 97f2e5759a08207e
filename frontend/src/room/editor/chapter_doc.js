// A chapter's blocks to the editor's document and back. Blocks the author did not touch are
// written back as the very objects they were read from: the editor keeps unchanged nodes as
// the same objects, and each one remembers its block.
import { flagMarks, numberCall, runKeys, runText, schema } from "./schema.js";
import { newId } from "../ids.js";
import { runsText } from "./runs.js";
import { twinsAlong } from "./sign_calls.js";

const origin = new WeakMap();  // editor node -> the block it was read from, unchanged

function inline(runs) {
  const read = (runs || []).filter((run) => run.text).map((run) => {
    const marks = [];
    const keys = {};
    for (const [key, value] of Object.entries(run)) {
      if (key === "text") continue;
      if (flagMarks.includes(key) && value === true) marks.push(schema.marks[key].create());
      else if (key === "href" && typeof value === "string") marks.push(schema.marks.link.create({ href: value }));
      else keys[key] = value;
    }
    return { run, marks, keys };
  });
  // Calls of one note by a sign side by side ("*" and "*") differ by their mark's twin (schema.js).
  const twins = twinsAlong(read.map(({ run, keys }) => (!numberCall(run) && (run.footnoteRef || run.endnoteRef) ? JSON.stringify(keys) : null)));
  return read.map(({ run, marks, keys }, i) => {
    if (numberCall(run)) return schema.nodes.note_call.create({ text: run.text, keys }, null, marks);
    if (Object.keys(keys).length) marks.push(schema.marks.extra.create(twins[i] ? { keys, twin: twins[i] } : { keys }));
    return schema.text(run.text, marks);
  });
}

// A call is a run of its own: two calls of one note side by side are two calls, not one reading
// "33" (or "312" where one shows an older number, or "**" for two of a sign).
export function runsOf(node) {
  const runs = [];
  let call = false;
  node.forEach((child) => {
    const run = { ...runKeys(child) };
    run.text = runText(child);
    for (const mark of child.marks) {
      if (flagMarks.includes(mark.type.name)) run[mark.type.name] = true;
      else if (mark.type.name === "link") run.href = mark.attrs.href;
    }
    const last = runs[runs.length - 1], isCall = child.type === schema.nodes.note_call || Boolean(run.footnoteRef || run.endnoteRef);
    if (last && !call && !isCall && sameMarks(last, run)) last.text += run.text;
    else runs.push(run);
    call = isCall;
  });
  return runs;
}

function sameMarks(a, b) {
  const ka = Object.keys(a).filter((k) => k !== "text"), kb = Object.keys(b).filter((k) => k !== "text");
  return ka.length === kb.length && ka.every((k) => JSON.stringify(a[k]) === JSON.stringify(b[k]));
}

function toNode(block) {
  let node;
  switch (block.kind) {
    case "paragraph": node = schema.nodes.paragraph.create({ src: block }, inline(block.runs)); break;
    case "heading":
      node = schema.nodes.heading.create({ level: block.level, src: block },
        block.runs ? inline(block.runs) : block.text ? [schema.text(block.text)] : []);
      break;
    case "block_quote": node = schema.nodes.block_quote.create({ src: block }, inline(block.runs)); break;
    case "scene_break": node = schema.nodes.scene_break.create({ src: block }); break;
    default: node = schema.nodes.card.create({ block });
  }
  origin.set(node, block);
  return node;
}

export function docFromBlocks(blocks) {
  const nodes = (blocks || []).map(toNode);
  if (nodes.length === 0) nodes.push(schema.nodes.paragraph.create({ src: null }));
  return schema.nodes.doc.create(null, nodes);
}

// The chapter's blocks as the document now holds them. A block split in two keeps its fields
// in both halves; its identifier stays with the half that begins as the block began, and the
// other half gets one of its own.
export function blocksFromDoc(doc, hadBlocks = true) {
  const out = [];
  doc.forEach((node) => out.push({ node, block: origin.get(node) || changedBlock(node) }));
  const heirs = new Map();  // identifier -> indices of the blocks that keep it
  const wins = (index, was) => {
    const { node, block } = out[index], held = out[was];
    return (origin.has(node) && !origin.has(held.node)) || (!origin.has(held.node) && !origin.has(node) &&
      sharedStart(node, block) > sharedStart(held.node, held.block));
  };
  out.forEach(({ block }, index) => {
    const kept = heirs.get(block.id) ?? [];
    const rivals = kept.filter((was) => competeForId(block, out[was].block));
    if (rivals.length === 0) heirs.set(block.id, [...kept, index]);
    else if (rivals.every((was) => wins(index, was))) heirs.set(block.id, [...kept.filter((was) => !rivals.includes(was)), index]);
  });
  const blocks = out.map(({ block }, index) => (heirs.get(block.id).includes(index) ? block : { ...block, id: newId() }));
  // A chapter that had no blocks stays without them while the author has written nothing.
  if (!hadBlocks && blocks.length === 1 && blocks[0].kind === "paragraph" && !doc.firstChild.attrs.src &&
      doc.firstChild.content.size === 0) return [];
  return blocks;
}

// The meta of a transaction that only writes into the editor's nodes the identifiers a flush
// gave them: not an edit, so neither undone nor passed on to a chapter shared live.
export const idsMeta = "sorvel-ids";

// The transaction that makes each node of `state` hold the block `blocks` (blocksFromDoc of its
// document) made of it, where that block's identifier is not the one the node holds: the second
// half of a split, a card pasted twice. Without it such a half would be given a new identifier
// at every flush, and what names it (a comment, a claim) would lose it. null when none differs.
export function keepIdentifiers(state, blocks) {
  let tr = null;
  state.doc.forEach((node, offset, index) => {
    const held = node.attrs.src || node.attrs.block, block = blocks[index];
    if (!held || !block || held.id === block.id) return;
    tr ??= state.tr.setMeta("addToHistory", false).setMeta(idsMeta, true);
    tr.setNodeMarkup(offset, null, node.type.name === "card" ? { block } : { ...node.attrs, src: block });
  });
  return tr;
}

// Whether two blocks of one identifier cannot both keep it. A footnote and an endnote can: their
// calls name each by its kind (`footnoteRef`, `endnoteRef`), as the book's readers do, and a new
// identifier given to one would leave its calls calling nothing (a book imported or written so).
const noteKinds = new Set(["Footnote", "Endnote"]);
const competeForId = (a, b) => !(noteKinds.has(a.kind) && noteKinds.has(b.kind) && a.kind !== b.kind);

// How many characters a node's text has in common with the start of the block it came from.
function sharedStart(node, block) {
  const before = node.attrs.src ? (node.attrs.src.runs ? runsText(node.attrs.src.runs) : node.attrs.src.text || "") : "";
  const now = node.textContent;
  let n = 0;
  while (n < before.length && n < now.length && before[n] === now[n]) n++;
  return n;
}

function changedBlock(node) {
  const src = node.attrs.src || node.attrs.block;
  switch (node.type.name) {
    case "paragraph": {
      const block = src && src.kind === "paragraph" ? { ...src } : { kind: "paragraph", id: newId() };
      block.runs = runsOf(node);
      return block;
    }
    case "heading": {
      const block = src && src.kind === "heading" ? { ...src } : { kind: "heading", id: newId() };
      block.level = node.attrs.level;
      const runs = runsOf(node);
      block.text = runsText(runs);
      if (block.runs || runs.some((r) => Object.keys(r).length > 1)) block.runs = runs;
      return block;
    }
    case "block_quote": {
      const block = src && src.kind === "block_quote" ? { ...src } : { kind: "block_quote", id: newId() };
      block.runs = runsOf(node);
      return block;
    }
    case "scene_break": return src && src.kind === "scene_break" ? src : { kind: "scene_break", id: newId() };
    default: return node.attrs.block;
  }
}
