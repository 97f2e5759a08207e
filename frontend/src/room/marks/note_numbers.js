// The numbers of a chapter's notes of one kind, kept distinct and in the order the text calls
// them: a note added between two others takes the number of its place and those after it move
// up one, in the step that adds it, so one undo puts every number back. In a book whose notes are
// numbered through it (as every imported one is), the later chapters' notes move up one with them
// (see freedNoteNumber), so that the book reads on in one count with no number twice.
import { runKeys, runText, schema } from "../editor/schema.js";
import { callRefs } from "./note_cards.js";

const digits = /^\d+$/;

const noteRef = (node, key) => runKeys(node)?.[key];

// Sets, on `tr`, the text of the call `node` at `pos` (a step the undo history keeps, which an
// undo puts back as a whole).
function setCallText(tr, pos, node, text) {
  if (node.type === schema.nodes.note_call) return tr.setNodeMarkup(pos, null, { ...node.attrs, text });
  return tr.replaceWith(pos, pos + node.nodeSize, schema.text(text, node.marks));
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

// The plain numbers of the notes of `kind` among stored blocks (another chapter's).
export function storedNoteNumbers(blocks, kind) {
  return (blocks ?? []).filter((b) => b.kind === kind && digits.test(b.marker?.trim() ?? "")).map((b) => Number(b.marker.trim()));
}

// The notes among records (a chapter's) whose markers are plain numbers: id -> { kind, number }.
export function numberedNotes(blocks) {
  const out = new Map();
  for (const b of blocks ?? []) {
    if ((b.kind === "Footnote" || b.kind === "Endnote") && digits.test(b.marker?.trim() ?? "")) out.set(b.id, { kind: b.kind, number: Number(b.marker.trim()) });
  }
  return out;
}

// Whether the numbers, chapter by chapter in reading order (those without notes left out), run on
// through the book rather than start again: each chapter's first above every earlier number.
export function numberedThroughTheBook(chapters) {
  const held = chapters.filter((numbers) => numbers.length);
  if (held.length < 2) return false;
  return held.every((numbers, i) => i === 0 || Math.min(...numbers) > Math.max(...held[i - 1]));
}

// Where the chapter's count of `kind` begins (after the last number before it when it has none
// yet) and, when the book's notes run through it, the number its count reaches with one note
// more, which the later chapters give up (`freed`) when one of them holds it. `taken` holds the
// other chapters' numbers as they will stand, passed over should a chapter's own numbers have
// gaps or repeats the count cannot see.
function chapterNumbering(doc, kind, key, book) {
  const { cards, calls } = notesOf(doc, kind, key);
  const own = [...cards.values()].map((c) => c.node.attrs.block.marker?.trim()).filter((m) => digits.test(m ?? "")).map(Number);
  // `book.through`: the design's choice, or null (as written) for the numbers to tell.
  const through = book && (book.through ?? numberedThroughTheBook([...book.before, own, ...book.after]));
  const earlier = through ? book.before.flat() : [];
  const restart = book?.through === false;
  const first = restart ? 1 : own.length ? Math.min(...own) : earlier.length ? Math.max(...earlier) + 1 : 1;
  const later = through ? book.after.flat() : [];
  const counted = new Set(calls.filter(({ ref }) => digits.test(cards.get(ref)?.node.attrs.block.marker?.trim() ?? "")).map((c) => c.ref));
  const last = first + counted.size;
  const freed = through && later.includes(last) ? last : null;
  const taken = new Set([...earlier, ...later.map((n) => (freed !== null && n >= freed ? n + 1 : n))]);
  return { first, taken, freed, through: Boolean(through) };
}

// The number a note of `kind` added to this chapter takes from the later chapters (each of their
// numbers from it on then moves up one, see shiftNoteNumbers), or null when it takes none: in a
// book numbered through, the chapter's count grows by one into the next chapter's first number.
export function freedNoteNumber(doc, kind, book) {
  const key = kind === "Endnote" ? "endnoteRef" : "footnoteRef";
  return chapterNumbering(doc, kind, key, book).freed;
}

// A copy of `value` (stored blocks, or anything within them) with each run calling a note of
// `renamed` (by id) given its new number, when the run's text is the note's old one.
function renumberCalls(value, key, renamed) {
  if (Array.isArray(value)) {
    const out = value.map((v) => renumberCalls(v, key, renamed));
    return out.some((v, i) => v !== value[i]) ? out : value;
  }
  if (!value || typeof value !== "object") return value;
  const change = typeof value.text === "string" && renamed.get(value[key]);
  let out = value;
  if (change && value.text.trim() === change.from) out = { ...value, text: value.text.replace(change.from, change.to) };
  for (const [k, v] of Object.entries(value)) {
    if (k === "text" || !v || typeof v !== "object") continue;
    const w = renumberCalls(v, key, renamed);
    if (w !== v) out = out === value ? { ...value, [k]: w } : Object.assign(out, { [k]: w });
  }
  return out;
}

// The numbers a chosen scheme gives the numbered notes of `kind`, as print gives them: on through
// the book ("continuous") or from 1 again at each chapter ("per_chapter"), in the order the text
// first calls them; id -> number. `sections`: the book's own, in reading order (a volume's are left
// as they stand, as print leaves them).
export function schemeNoteNumbers(sections, kind, scheme) {
  const key = kind === "Endnote" ? "endnoteRef" : "footnoteRef";
  const numbers = new Map();
  let next = 1;
  for (const section of sections) {
    if (!section.nodes) continue;
    if (scheme === "per_chapter" && section.kind === "chapter") next = 1;
    const notes = numberedNotes(section.nodes);
    const visit = (value) => {
      if (Array.isArray(value)) return value.forEach(visit);
      if (!value || typeof value !== "object") return;
      const ref = value[key];
      if (typeof ref === "string" && notes.get(ref)?.kind === kind && !numbers.has(ref)) numbers.set(ref, next++);
      for (const v of Object.values(value)) if (v && typeof v === "object") visit(v);
    };
    visit(section.nodes.filter((b) => b.kind !== "Footnote" && b.kind !== "Endnote"));
  }
  return numbers;
}

// A copy of a chapter's stored blocks with its numbered notes of `kind` and the calls that show
// their numbers given `numbers` (from schemeNoteNumbers); the same list when none changes.
export function numberNotesAs(blocks, kind, numbers) {
  const key = kind === "Endnote" ? "endnoteRef" : "footnoteRef";
  const renamed = new Map();
  const moved = (blocks ?? []).map((b) => {
    const marker = b.kind === kind ? b.marker?.trim() ?? "" : "";
    const to = digits.test(marker) && numbers.has(b.id) ? String(numbers.get(b.id)) : marker;
    if (to === marker) return b;
    renamed.set(b.id, { from: marker, to });
    return { ...b, marker: b.marker.replace(marker, to) };
  });
  return renamed.size ? renumberCalls(moved, key, renamed) : blocks;
}

// Stored blocks (another chapter's) with every numbered note of `kind` from `from` on moved by
// `by` (1 or -1), and the calls that show its number with it; the same list when none moves.
// `elsewhere`: notes moved apart from these blocks (the rest of a long chapter), whose calls here
// move with them.
export function shiftNoteNumbers(blocks, kind, from, by, elsewhere = []) {
  const key = kind === "Endnote" ? "endnoteRef" : "footnoteRef";
  const renamed = new Map();
  const rename = (b) => {
    const marker = b.kind === kind ? b.marker?.trim() ?? "" : "";
    if (!digits.test(marker) || Number(marker) < from) return null;
    const to = String(Number(marker) + by);
    renamed.set(b.id, { from: marker, to });
    return to;
  };
  elsewhere.forEach(rename);
  const moved = (blocks ?? []).map((b) => {
    const to = rename(b);
    return to === null ? b : { ...b, marker: b.marker.replace(b.marker.trim(), to) };
  });
  return renamed.size ? renumberCalls(moved, key, renamed) : blocks;
}

// Numbers, on `tr`, the chapter's notes of `kind` whose markers are plain numbers from `first` on,
// passing over the `taken` ones, in the order the text first calls them; a call whose text is not
// its note's marker keeps it, as do notes marked by a sign.
function renumberNotes(tr, kind, key, first, taken) {
  const { cards, calls } = notesOf(tr.doc, kind, key);
  const numbers = new Map();
  let next = first;
  for (const { ref } of calls) {
    const marker = cards.get(ref)?.node.attrs.block.marker?.trim();
    if (numbers.has(ref) || !digits.test(marker ?? "")) continue;
    while (taken.has(next)) next += 1;
    numbers.set(ref, String(next++));
  }
  const changes = [];
  for (const { ref, node, pos } of calls) {
    const number = numbers.get(ref), marker = number && cards.get(ref).node.attrs.block.marker.trim();
    const shown = runText(node);
    if (number && shown.trim() === marker && number !== marker) {
      const lead = shown.length - shown.trimStart().length;
      const text = shown.slice(0, lead) + number + shown.slice(lead + marker.length);
      changes.push({ pos, apply: () => setCallText(tr, pos, node, text) });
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

// `$pos`, or the end of the note call it stands inside: a call "10" split by a new note would
// read "1", the new number, "0".
function pastCall($pos) {
  const { node, offset } = $pos.parent.childAfter($pos.parentOffset);
  const keys = node?.isText && node.marks.find((m) => m.type === schema.marks.extra)?.attrs.keys;
  if (!keys?.footnoteRef && !keys?.endnoteRef) return $pos;
  if (offset === $pos.parentOffset) return $pos;
  return $pos.doc.resolve($pos.start() + offset + node.nodeSize);
}

// The step that adds `block` (a new footnote or endnote, its id set) with its call at the cursor
// `$at` and its card after the cursor's block, every number of its kind in the chapter set anew.
// `book`, when given, holds the numbers of its kind in the chapters before the open one and after
// it (`{ before, after }`, a list of numbers per chapter, from storedNoteNumbers); the number
// freedNoteNumber names is taken as the later chapters will have given it up.
export function insertNumberedNote(state, $cursor, block, book = null) {
  const key = block.kind === "Endnote" ? "endnoteRef" : "footnoteRef";
  const $at = pastCall($cursor);
  const { first, taken } = chapterNumbering(state.doc, block.kind, key, book);
  const marker = String(first);
  const tr = state.tr.insert($at.pos, schema.nodes.note_call.create({ text: marker, keys: { [key]: block.id } }));
  tr.insert(tr.mapping.map($at.after(1)), schema.nodes.card.create({ block: { ...block, marker } }));
  return renumberNotes(tr, block.kind, key, first, taken);
}

// Puts, on `tr` (a paste), each note card of `cards` after the block its call landed in, or after
// the card (a List) whose record calls it, then numbers the chapter's notes of each kind the paste brought (`kinds`) as notes added there, in
// the order the text calls them. `before`: the chapter's document before the paste; `books`: by
// kind, the other chapters' numbers as for insertNumberedNote. The later chapters move clear of the new numbers as they do for a note
// added (Room.followLaterNotes). Answers the kinds whose count runs through the book.
export function placePastedNotes(tr, before, cards, kinds, books = {}) {
  // From the last back, each right after its call's block, so that they stand in their order.
  for (const block of [...cards].reverse()) {
    const key = block.kind === "Endnote" ? "endnoteRef" : "footnoteRef";
    let at = null;
    tr.doc.descendants((node, pos) => {
      if (at === null && noteRef(node, key) === block.id) at = tr.doc.resolve(pos).after(1);
      else if (at === null && node.type === schema.nodes.card && callRefs(node).includes(`${key}:${block.id}`)) at = pos + node.nodeSize;
      return at === null;
    });
    if (at !== null) tr.insert(at, schema.nodes.card.create({ block }));
  }
  const through = new Set();
  for (const kind of kinds) {
    const key = kind === "Endnote" ? "endnoteRef" : "footnoteRef";
    const book = books[kind] ?? null;
    const counts = chapterNumbering(before, kind, key, book).through;
    if (counts) through.add(kind);
    // Where the count begins: at 1 in a book that counts each chapter anew, after the earlier
    // chapters' numbers when it runs through them, else at the lowest the chapter's notes and the
    // pasted ones hold (its first note, cut and pasted back, keeps the count's start).
    const earlier = counts ? book.before.flat() : [];
    const held = [...notesOf(tr.doc, kind, key).cards.values()].map((c) => c.node.attrs.block.marker?.trim())
      .filter((m) => digits.test(m ?? "")).map(Number);
    const first = book?.through === false ? 1 : earlier.length ? Math.max(...earlier) + 1 : held.length ? Math.min(...held) : 1;
    renumberNotes(tr, kind, key, first, new Set(earlier));
  }
  return through;
}

// The step that takes away the card at `pos` and, for a footnote or endnote, its calls with it,
// so that one undo brings back both and the text keeps no number calling a note that is gone.
export function removeCard(state, pos) {
  const card = state.doc.nodeAt(pos);
  return takeCalls(state.tr.delete(pos, pos + card.nodeSize), card.attrs.block);
}

// Takes, on `tr`, the calls of the note `block` (a card taken out) from its document. A call
// whose words are not the note's marker keeps its words and loses only the call.
export function takeCalls(tr, block) {
  const key = { Footnote: "footnoteRef", Endnote: "endnoteRef" }[block?.kind];
  if (!key) return tr;
  const calls = [];
  tr.doc.descendants((node, at) => {
    if (noteRef(node, key) === block.id) calls.push({ node, at });
  });
  const marker = block.marker?.trim() ?? "";
  // From the end back, so that the places still to change stay where they are.
  for (const { node, at } of calls.reverse()) {
    const { [key]: _gone, ...keys } = runKeys(node);
    const shown = runText(node);
    const left = marker && shown.trim() === marker ? shown.replace(marker, "") : shown;
    const marks = node.marks.filter((m) => m.type !== schema.marks.extra);
    if (Object.keys(keys).length) marks.push(schema.marks.extra.create({ keys }));
    if (left) tr.replaceWith(at, at + node.nodeSize, schema.text(left, marks));
    else tr.delete(at, at + node.nodeSize);
  }
  return tr;
}
