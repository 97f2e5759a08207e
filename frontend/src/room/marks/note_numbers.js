// The numbers of a chapter's notes of one kind, kept distinct and in the order the text calls
// them: a note added between two others takes the number of its place and those after it move
// up one, in the step that adds it, so one undo puts every number back. In a book whose notes are
// numbered through it (as every imported one is), the later chapters' notes move up one with them
// (see freedNoteNumber), so that the book reads on in one count with no number twice.
import { Plugin } from "prosemirror-state";
import { runKeys, runText, schema } from "../editor/schema.js";
import { callsTwinned, cutAt } from "../editor/sign_calls.js";
import { callRefs, withoutCalls } from "./note_cards.js";
import { beyondMeta } from "../chapter_window.js";

const digits = /^\d+$/;
const noteKinds = new Set(["Footnote", "Endnote"]);

const noteRef = (node, key) => runKeys(node)?.[key];

// Sets, on `tr`, the text of the call `node` at `pos` (a step the undo history keeps, which an
// undo puts back as a whole).
function setCallText(tr, pos, node, text) {
  if (node.type === schema.nodes.note_call) return tr.setNodeMarkup(pos, null, { ...node.attrs, text });
  return tr.replaceWith(pos, pos + node.nodeSize, schema.text(text, node.marks));
}

// The note cards of `kind` ("Footnote" or "Endnote") by id, and the calls of `key` in reading order:
// those in the text and those in a card's record (a list's items; `node` null). Under a chosen
// scheme (`scheme`, see insertNumberedNote) the calls are those print counts: none in a heading,
// those in the runs of a card's block (an epigraph's, a list's), and each citation of
// `scheme.noted` among them (`cite`).
function notesOf(doc, kind, key, scheme = null) {
  const cards = new Map(), calls = [];
  const cites = (keys) => scheme?.noted?.has(keys?.citationRef) && !keys.footnoteRef && !keys.endnoteRef;
  doc.descendants((node, pos, parent) => {
    if (node.type === schema.nodes.card && node.attrs.block?.kind === kind) cards.set(node.attrs.block.id, { node, pos });
    if (!scheme) {
      const ref = noteRef(node, key);
      if (ref) calls.push({ ref, node, pos });
      else if (node.type === schema.nodes.card && !noteKinds.has(node.attrs.block?.kind)) {
        for (const call of callRefs(node)) if (call.startsWith(`${key}:`)) calls.push({ ref: call.slice(key.length + 1), node: null, pos });
      }
      return;
    }
    if (parent?.type === schema.nodes.heading) return;
    if (node.type === schema.nodes.card) {
      for (const run of calledRuns(node.attrs.block ?? {})) {
        if (run[key]) calls.push({ ref: run[key], node: null, pos });
        else if (cites(run)) calls.push({ cite: true, node: null, pos });
      }
      return;
    }
    const keys = runKeys(node);
    if (keys?.[key]) calls.push({ ref: keys[key], node, pos });
    else if (cites(keys)) calls.push({ cite: true, node: null, pos });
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
  const scheme = book?.scheme ?? null;
  const { cards, calls } = notesOf(doc, kind, key, scheme);
  const own = [...cards.values()].map((c) => c.node.attrs.block.marker?.trim()).filter((m) => digits.test(m ?? "")).map(Number);
  // A long chapter's numbers before the editor's window (`book.ahead`) and after it are its own too.
  const ahead = storedNoteNumbers(book?.ahead, kind);
  const whole = [...ahead, ...own, ...storedNoteNumbers(book?.beyond, kind)];
  // `book.through`: the design's choice, or null (as written) for the numbers to tell.
  const through = book && (book.through ?? numberedThroughTheBook([...book.before, whole, ...book.after]));
  const earlier = through ? book.before.flat() : [];
  const restart = book?.through === false;
  const first = scheme ? scheme.start : own.length && !restart ? Math.min(...own) : ahead.length ? Math.max(...ahead) + 1
    : restart ? 1 : earlier.length ? Math.max(...earlier) + 1 : 1;
  const later = through ? book.after.flat() : [];
  // Under a chosen scheme every call counts, as print counts them.
  const counted = new Set(scheme ? calls.filter((c) => c.cite || !scheme.seen?.has(c.ref)).map((c, i) => (c.cite ? i : c.ref))
    : calls.filter(({ ref }) => digits.test(cards.get(ref)?.node.attrs.block.marker?.trim() ?? "")).map((c) => c.ref));
  // A long chapter's count runs on through its blocks after the editor's window (`book.beyond`).
  const last = first + counted.size + countedBeyond(book?.beyond, kind, key, scheme, counted);
  // Under a chosen scheme a later sign-marked note may hold it (`scheme.signsAfter`): print counts it.
  const freed = through && (later.includes(last) || scheme?.signsAfter) ? last : null;
  const taken = new Set([...earlier, ...later.map((n) => (freed !== null && n >= freed ? n + 1 : n))]);
  return { first, taken, freed, through: Boolean(through) };
}

// How many numbers the count of `kind` takes in `blocks` (a long chapter's after its window) on
// from the window's `counted` notes: under a chosen scheme each note first called there and each
// citation print makes a note of, else each note there whose marker is a plain number.
function countedBeyond(blocks, kind, key, scheme, counted) {
  if (!blocks?.length) return 0;
  if (!scheme) return [...numberedNotes(blocks)].filter(([id, n]) => n.kind === kind && !counted.has(id)).length;
  const cites = (run) => scheme.noted?.has(run.citationRef) && !run.footnoteRef && !run.endnoteRef;
  const refs = new Set();
  let citations = 0;
  for (const block of blocks) {
    for (const run of calledRuns(block)) {
      if (typeof run[key] === "string") {
        if (!counted.has(run[key]) && !scheme.seen?.has(run[key])) refs.add(run[key]);
      } else if (cites(run)) citations += 1;
    }
  }
  return refs.size + citations;
}

// The number a note of `kind` added to this chapter takes from the later chapters (each of their
// numbers from it on then moves up one, see shiftNoteNumbers), or null when it takes none: in a
// book numbered through, the chapter's count grows by one into the next chapter's first number.
export function freedNoteNumber(doc, kind, book) {
  const key = kind === "Endnote" ? "endnoteRef" : "footnoteRef";
  return chapterNumbering(doc, kind, key, book).freed;
}

// The numbers print gives the notes of `kind` in `doc` that are marked by a sign, under a chosen
// scheme (`scheme`, as insertNumberedNote's `book.scheme`): id -> { number, marker }, counted as the
// chapter's numbered notes are; a note numbered before the chapter (`scheme.seen`) keeps the number
// it took there. `marker`: the note's stored mark, its card's here or else `scheme.markers`'. The
// sign stays the note's mark (the numbers are "As written" again when the design says so); the room
// shows these numbers in its place.
export function signNumbers(doc, kind, scheme) {
  const key = kind === "Endnote" ? "endnoteRef" : "footnoteRef";
  const { cards, calls } = notesOf(doc, kind, key, scheme);
  const numbers = new Map(), counted = new Set();
  const markerOf = (ref) => (cards.has(ref) ? cards.get(ref).node.attrs.block.marker : scheme.markers?.get(ref)) ?? "";
  let next = scheme.start;
  for (const { ref, cite } of calls) {
    const signed = !cite && !digits.test(markerOf(ref).trim());
    if (!cite && scheme.seen?.has(ref)) {
      const number = scheme.seen.get?.(ref);
      if (signed && number !== undefined) numbers.set(ref, { number, marker: markerOf(ref) });
      continue;
    }
    if (!cite && counted.has(ref)) continue;
    if (!cite) counted.add(ref);
    if (signed) numbers.set(ref, { number: next, marker: markerOf(ref) });
    next += 1;
  }
  return numbers;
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

// The runs of a stored block that print finds note calls and citations in: running text and a
// list's items; a heading, a table, verse and the other kinds give none, and a story document
// with redacted ranges none, so that no call leaks through a redaction.
const runKinds = new Set(["paragraph", "block_quote", "Epigraph", "Flashback", "DreamSequence", "Excerpt", "Redacted",
  "WrittenNote", "SocialPost", "Letter", "DiaryEntry", "NewsArticle"]);
export function calledRuns(block) {
  if (runKinds.has(block.kind)) return block.runs ?? [];
  if (block.kind === "StoryDocument") return block.redactedRanges?.length ? [] : block.runs ?? [];
  if (block.kind === "List") return (block.items ?? []).flatMap((item) => item.runs ?? []);
  return [];
}

// The sections print numbers, in reading order: a volume's are entered in place only when
// `intoVolumes`; parts hold none.
function* numberedSections(sections, intoVolumes) {
  for (const section of sections ?? []) {
    if (section.kind === "Volume") {
      if (intoVolumes) yield* numberedSections(section.sections, intoVolumes);
    } else if (section.nodes) yield section;
  }
}

// The numbers a chosen scheme gives the notes of `kind`, as print gives them: on through the book
// ("continuous") or from 1 again at each chapter ("per_chapter"), in the order the text first
// calls them; id -> number. Every call counts, a note marked by a sign too. `noted`: the citations
// the notes style makes footnotes of (notedCitations), each of whose calls takes a number among
// them under the id print gives its note ("cite-" and the citation's id, then "-2", "-3"... for
// the same citation again); with one in the book a volume's chapters are numbered in place, as
// print numbers them, else they are left as they stand. `sections`: the book's own. `windowed`,
// when given, names a long chapter shown through a window (`section`) and its blocks before the
// window (`before`): of that chapter only those are counted, and `windowed.start` takes the number
// the count reaches at the window's start, `windowed.seen` the notes numbered before it (id ->
// number), whose calls take no number again, and `windowed.markers` the stored marks of the notes
// counted through (id -> marker, print's own before it numbers them).
export function schemeNoteNumbers(sections, kind, scheme, noted = null, windowed = null) {
  const key = kind === "Endnote" ? "endnoteRef" : "footnoteRef";
  const cites = kind === "Footnote" && noted?.size ? noted : null;
  const citing = (run) => cites && !run.footnoteRef && !run.endnoteRef && cites.has(run.citationRef);
  const cited = Boolean(cites) && [...numberedSections(sections, true)].some((s) => s.nodes.some((b) => calledRuns(b).some(citing)));
  const numbers = new Map(), citeIds = new Set(), markers = new Map();
  let next = 1;
  for (const section of numberedSections(sections, cited)) {
    if (scheme === "per_chapter" && section.kind === "chapter") next = 1;
    const held = section === windowed?.section;
    for (const block of held ? windowed.before : section.nodes) {
      if (block.kind === kind) markers.set(block.id, block.marker ?? "");
      for (const run of calledRuns(block)) {
        const ref = run[key];
        if (typeof ref === "string") {
          if (!numbers.has(ref)) numbers.set(ref, next++);
        } else if (citing(run)) {
          let id = `cite-${run.citationRef}`;
          for (let again = 2; citeIds.has(id); again += 1) id = `cite-${run.citationRef}-${again}`;
          citeIds.add(id);
          numbers.set(id, next++);
        }
      }
    }
    if (held) Object.assign(windowed, { start: next, seen: new Map(numbers) });
  }
  if (windowed) windowed.markers = markers;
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

// The meta of a step whose count gave numbers to notes called in a long chapter's window whose
// cards lie after it: by kind, id -> number (see numbersGivenBeyond).
const givenBeyondMeta = "sorvel-numbers-given-beyond";

// The numbers `tr`'s count gave, of `kind`, to the notes a long chapter's window calls whose cards
// lie after the window (renumberNotes), which the records there take (Room's numberBeyond).
export function numbersGivenBeyond(tr, kind) {
  return tr.getMeta(givenBeyondMeta)?.[kind] ?? new Map();
}

// Numbers, on `tr`, the chapter's notes of `kind` whose markers are plain numbers from `first` on,
// passing over the `taken` ones, in the order the text first calls them; a call whose text is not
// its note's marker keeps it, as do notes marked by a sign. Under a chosen scheme (`scheme`) a
// note marked by a sign and a citation print makes a note of take their numbers in the count too.
// `beyond`: a long chapter's records after the editor's window, whose notes the window calls take
// their place in the count (numbersGivenBeyond), so that the window's notes after them move on.
function renumberNotes(tr, kind, key, first, taken, scheme = null, beyond = null) {
  const { cards, calls } = notesOf(tr.doc, kind, key, scheme);
  // The scheme's count alone gives the numbers: the other chapters' stored ones may be stale.
  if (scheme) taken = new Set();
  const outside = scheme ? new Map() : new Map((beyond ?? []).filter((b) => b.kind === kind).map((b) => [b.id, b.marker?.trim()]));
  const numbers = new Map(), signs = new Set(), given = new Map();
  let next = first;
  for (const { ref, cite } of calls) {
    const marker = cite ? "" : cards.get(ref)?.node.attrs.block.marker?.trim() ?? outside.get(ref);
    // A note an earlier call numbered (in an earlier chapter, or before a long chapter's window)
    // keeps that number: its call here takes none and does not move the count on.
    if (numbers.has(ref) || given.has(ref) || signs.has(ref) || (!cite && scheme?.seen?.has(ref))) continue;
    if (!digits.test(marker ?? "")) {
      if (!scheme) continue;
      if (!cite) signs.add(ref);
      next += 1;
      continue;
    }
    while (taken.has(next)) next += 1;
    (cards.has(ref) ? numbers : given).set(ref, String(next++));
  }
  if (given.size) tr.setMeta(givenBeyondMeta, { ...tr.getMeta(givenBeyondMeta), [kind]: given });
  const changes = [];
  // The calls inside a card's record (an epigraph's, a list's) change with their notes' numbers too.
  const renamed = new Map();
  for (const [ref, to] of numbers) {
    const from = cards.get(ref).node.attrs.block.marker.trim();
    if (to !== from) renamed.set(ref, { from, to });
  }
  for (const pos of new Set(calls.filter((c) => !c.node && renamed.has(c.ref)).map((c) => c.pos))) {
    changes.push({ pos, apply: () => {
      const card = tr.doc.nodeAt(pos);
      tr.setNodeMarkup(pos, null, { ...card.attrs, block: renumberCalls(card.attrs.block, key, renamed) });
    } });
  }
  for (const { ref, node, pos } of calls) {
    if (!node) continue;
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
// freedNoteNumber names is taken as the later chapters will have given it up; in a long chapter
// `book.beyond` holds its blocks after the editor's window, whose notes the count runs on
// through (Room's numberBeyond numbers them in the same step). Under a chosen
// "Footnote numbers", `book.scheme` holds where the chapter's count starts (`start`, from
// schemeNoteNumbers, at the window's start in a long chapter), the notes numbered before it
// (`seen`) and the citations print makes notes of (`noted`).
export function insertNumberedNote(state, $cursor, block, book = null) {
  const key = block.kind === "Endnote" ? "endnoteRef" : "footnoteRef";
  const $at = pastCall($cursor);
  const { first, taken } = chapterNumbering(state.doc, block.kind, key, book);
  const marker = String(first);
  const tr = state.tr.insert($at.pos, schema.nodes.note_call.create({ text: marker, keys: { [key]: block.id } }));
  tr.insert(tr.mapping.map($at.after(1)), schema.nodes.card.create({ block: { ...block, marker } }));
  return renumberNotes(tr, block.kind, key, first, taken, book?.scheme, book?.beyond);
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
    // Where the count begins: after the earlier chapters' numbers when it runs through them and,
    // in a long chapter's window, after those of its blocks before the window (`book.ahead`),
    // however the book counts; else at 1 in a book that counts each chapter anew, else at the
    // lowest the chapter's notes and the pasted ones hold (its first note, cut and pasted back,
    // keeps the count's start).
    const earlier = [...(counts ? book.before.flat() : []), ...storedNoteNumbers(book?.ahead, kind)];
    const held = [...notesOf(tr.doc, kind, key).cards.values()].map((c) => c.node.attrs.block.marker?.trim())
      .filter((m) => digits.test(m ?? "")).map(Number);
    const first = book?.scheme ? book.scheme.start : earlier.length ? Math.max(...earlier) + 1
      : book?.through === false ? 1 : held.length ? Math.min(...held) : 1;
    renumberNotes(tr, kind, key, first, new Set(earlier), book?.scheme, book?.beyond);
  }
  return through;
}

// The meta of a step that took away a card by its Remove (or Delete on the selected card): the
// card's record.
const cardRemovedMeta = "sorvel-card-removed";

// The step that takes away the card at `pos` and, for a footnote or endnote, its calls with it,
// so that one undo brings back both and the text keeps no number calling a note that is gone.
// The notes after it are numbered down in the same undo step (removedNotesPlugin).
export function removeCard(state, pos) {
  const card = state.doc.nodeAt(pos);
  return takeCalls(state.tr.delete(pos, pos + card.nodeSize), card.attrs.block).setMeta(cardRemovedMeta, card.attrs.block);
}

// Numbers, on `tr`, the chapter's notes of the kind of `block` (a note whose card and calls were
// taken out of `before`, the document as it was) anew from where its count began, so that those
// after it move down one as they moved up when it was added. `book` as for insertNumberedNote.
// Under "As written" a note marked by a sign changes no number.
export function numberAfterRemoval(tr, before, block, book = null) {
  const key = { Footnote: "footnoteRef", Endnote: "endnoteRef" }[block?.kind];
  if (!key || (!book?.scheme && !digits.test(block.marker?.trim() ?? ""))) return tr;
  const { first, taken } = chapterNumbering(before, block.kind, key, book);
  return renumberNotes(tr, block.kind, key, first, taken, book?.scheme, book?.beyond);
}

// Numbers down the notes after one taken away by its card's Remove, in a step appended to the
// Remove's, so that one undo takes back both. `notesRemoved(tr, before, block)` numbers them on
// `tr` (numberAfterRemoval; the room's knows the other chapters' numbers and a long chapter's
// records beyond the window, which it sets as beyondMeta).
export function removedNotesPlugin(notesRemoved = numberAfterRemoval) {
  return new Plugin({
    appendTransaction(trs, before, state) {
      const removal = trs.find((t) => t.getMeta(cardRemovedMeta));
      if (!removal) return null;
      const tr = state.tr;
      notesRemoved(tr, before.doc, removal.getMeta(cardRemovedMeta));
      return tr.docChanged || tr.getMeta(beyondMeta) ? tr : null;
    },
  });
}

// Takes, on `tr`, the calls of the note `block` (a card taken out) from its document, those in a
// card's record (a list's items) too. A call whose words are not the note's marker keeps its words
// and loses only the call.
export function takeCalls(tr, block) {
  const key = { Footnote: "footnoteRef", Endnote: "endnoteRef" }[block?.kind];
  if (!key) return tr;
  const ref = `${key}:${block.id}`, calls = [];
  const marker = block.marker?.trim() ?? "";
  tr.doc.descendants((node, at) => {
    if (noteRef(node, key) === block.id) calls.push({ node, at });
    else if (node.type === schema.nodes.card && callRefs(node).includes(ref)) {
      tr.setNodeMarkup(at, null, { ...node.attrs, block: withoutCalls(node.attrs.block, ref, marker) });
    }
  });
  // From the end back, so that the places still to change stay where they are.
  const cuts = [];
  for (const { node, at } of calls.reverse()) {
    const { [key]: _gone, ...keys } = runKeys(node);
    const shown = runText(node);
    const left = marker && shown.trim() === marker ? shown.replace(marker, "") : shown;
    const marks = node.marks.filter((m) => m.type !== schema.marks.extra);
    if (Object.keys(keys).length) marks.push(schema.marks.extra.create({ keys }));
    if (left) tr.replaceWith(at, at + node.nodeSize, schema.text(left, marks));
    else tr.delete(at, at + node.nodeSize);
    cuts.push(cutAt(tr, at), cutAt(tr, at + left.length));
  }
  // Calls of another note the taken ones stood between, side by side now, stay two.
  return callsTwinned(tr, cuts);
}

// A long chapter's records around the editor's window (`before`, `after`) with its notes of `kind`
// given `numbers` (id -> number: the whole chapter's, as the window's step set them), and the
// calls in the window (on `tr`) to a note outside it with them, and the calls outside it to a
// note the step renumbered in the window. Answers `{ before, after }`, or null when no number
// changes.
export function numberBeyondWindow(tr, kind, before, after, numbers) {
  const key = kind === "Endnote" ? "endnoteRef" : "footnoteRef";
  // The calls outside the window to a note in it that the step renumbered move with it.
  const was = notesOf(tr.before, kind, key).cards, inWindow = new Map();
  for (const [id, { node }] of notesOf(tr.doc, kind, key).cards) {
    const from = was.get(id)?.node.attrs.block.marker?.trim(), to = node.attrs.block.marker?.trim();
    if (from && to && from !== to) inWindow.set(id, { from, to });
  }
  const outside = [...before, ...after];
  const moved = numberNotesAs(inWindow.size ? renumberCalls(outside, key, inWindow) : outside, kind, numbers);
  if (moved === outside) return null;
  const renamed = new Map();
  outside.forEach((b, i) => {
    if (moved[i] !== b && b.kind === kind && moved[i].marker !== b.marker) renamed.set(b.id, { from: b.marker.trim(), to: moved[i].marker.trim() });
  });
  const calls = [];
  tr.doc.descendants((node, pos) => {
    const change = renamed.get(noteRef(node, key));
    if (change && runText(node).trim() === change.from) calls.push({ node, pos, change });
  });
  // From the end back, so that a longer number does not move the places still to change.
  for (const { node, pos, change } of calls.reverse()) setCallText(tr, pos, node, runText(node).replace(change.from, change.to));
  return { before: moved.slice(0, before.length), after: moved.slice(before.length) };
}

// The numbers the notes of `kind` in `blocks` (a long chapter's after its window) take as written:
// on from `from`, in the order they are first called there; id -> number. `given`: those the
// window's count numbered already (numbersGivenBeyond), which keep their numbers.
export function numbersOnFrom(blocks, kind, from, given = new Map()) {
  const key = kind === "Endnote" ? "endnoteRef" : "footnoteRef";
  const numbered = numberedNotes(blocks), numbers = new Map([...given].map(([id, n]) => [id, Number(n)]));
  let next = from;
  const visit = (value) => {
    if (Array.isArray(value)) return value.forEach(visit);
    if (!value || typeof value !== "object") return;
    const ref = value[key];
    if (typeof ref === "string" && numbered.get(ref)?.kind === kind && !numbers.has(ref)) numbers.set(ref, next++);
    for (const [k, v] of Object.entries(value)) if (v && typeof v === "object" && k !== "content") visit(v);
  };
  blocks.forEach(visit);
  return numbers;
}
