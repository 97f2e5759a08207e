// The writing room's model code under node: the block table against the book file's records,
// plain-text edits of runs, and the chapter editor's round trip of blocks.
import "./live_share_window.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { blockKinds, newBlock } from "../../frontend/src/room/editor/blocks.js";
import { editRuns } from "../../frontend/src/room/editor/runs.js";
import { blocksFromDoc, docFromBlocks, keepIdentifiers } from "../../frontend/src/room/editor/chapter_doc.js";
import { schema } from "../../frontend/src/room/editor/schema.js";
import { EditorState, NodeSelection, TextSelection } from "prosemirror-state";
import { blocksText, blocksWords, changeKind, countWords, flatten, moveSection, numberChapters } from "../../frontend/src/room/outline/outline.js";
import { PendingSections } from "../../frontend/src/room/outline/pending_sections.js";
import { kWindowBlocks, moveWindow } from "../../frontend/src/room/chapter_window.js";
import { ChapterHistory, restoreTransaction } from "../../frontend/src/room/outline/chapter_history.js";
import { countInBlocks, matches, matchingBlock, replaceAll, replaceInBlocks } from "../../frontend/src/room/find/find.js";
import { FindBar } from "../../frontend/src/room/find/find_bar.js";
import { history, redo, undo } from "prosemirror-history";
import { followHeads, heldHeads, headsWith } from "../../frontend/src/room/outline/chapter_heads.js";
import { markRange } from "../../frontend/src/room/marks/index_marks.js";
import { freedNoteNumber, insertNumberedNote, removeCard, schemeNoteNumbers, shiftNoteNumbers } from "../../frontend/src/room/marks/note_numbers.js";
import { notedCitations } from "../../frontend/src/room/marks/citation_marks.js";
import { Room } from "../../frontend/src/room/room.js";
import { CardView } from "../../frontend/src/room/card.js";
import { buildForm } from "../../frontend/src/room/form.js";
import { LiveHub } from "../../frontend/src/room/live_share.js";
import { leftOutWords, pastedCalls, recordsHeld } from "../../frontend/src/room/marks/note_paste.js";
import { carriedCards, clipboardWriter, pasteWithNotes } from "../../frontend/src/room/marks/note_carry.js";
import { DOMParser, DOMSerializer } from "prosemirror-model";
import { parseHTML } from "linkedom";
import { chapterState, chapterView, removeSelectedCard } from "../../frontend/src/room/editor/editor.js";
import { shiftKeptNotes, shiftTransaction } from "../../frontend/src/room/marks/note_shift.js";
import { printedOf } from "../../frontend/src/room/marks/note_signs.js";
import { installDocument } from "./fake_dom.mjs";

// Bundled into the build tree before it runs, so the fixture is found from the source folder.
const fixture = JSON.parse(readFileSync(`${process.env.SORVEL_SOURCE_DIR}/tests/fixtures/book/book.json`, "utf8"));
const allBlocks = flatten(fixture.sections).flatMap((e) => e.section.nodes || []);

test("every kind of block has its fields in the order the book file writes them", () => {
  // The fixture holds one block of each kind with every field set ("full-<kind>").
  const full = new Map(allBlocks.filter((b) => b.id === `full-${b.kind}`).map((b) => [b.kind, b]));
  assert.equal(Object.keys(blockKinds).length, 31);
  for (const [kind, fields] of Object.entries(blockKinds)) {
    assert.ok(full.has(kind), `no full ${kind} in the fixture`);
    assert.deepEqual(fields.map((f) => f.key), Object.keys(full.get(kind)).filter((k) => k !== "kind"), kind);
  }
});

test("a plain-text edit keeps the marks of the text around it", () => {
  const runs = [{ text: "It was " }, { text: "bold", bold: true }, { text: " and calm." }];
  const cases = [
    ["It was bold and calm.", runs],
    ["It was bolder and calm.", [{ text: "It was " }, { text: "bolder", bold: true }, { text: " and calm." }]],
    ["Then it was bold and calm.", [{ text: "Then it was " }, { text: "bold", bold: true }, { text: " and calm." }]],
    ["It was and calm.", [{ text: "It was " }, { text: "and calm." }]],
    ["It was bold and calm!", [{ text: "It was " }, { text: "bold", bold: true }, { text: " and calm!" }]],
    ["", []],
  ];
  for (const [text, expected] of cases) {
    const out = editRuns(runs, text);
    assert.equal(out.map((r) => r.text).join(""), text, text);
    assert.deepEqual(out, expected, text);
  }
  assert.deepEqual(editRuns([], "new"), [{ text: "new" }]);
  // A selection the edit does not end at is not the edit's: an "x" at the end taken back, the
  // caret at the start before it, leaves the call and the words before it as they were.
  const grain = [{ text: "Grain" }, { text: "12", footnoteRef: "n" }, { text: " and salt" }];
  assert.deepEqual(editRuns([...grain.slice(0, 2), { text: " and saltx" }], "Grain12 and salt", 16, [0, 0]), grain);
});

test("unchanged blocks come back as the same objects, and edited ones keep their other keys", () => {
  for (const e of flatten(fixture.sections)) {
    if (!e.section.nodes) continue;
    const doc = docFromBlocks(e.section.nodes);
    const back = blocksFromDoc(doc, e.section.nodes.length > 0);
    assert.equal(back.length, e.section.nodes.length);
    back.forEach((b, i) => assert.equal(b, e.section.nodes[i]));
  }
  // Type at the end of a paragraph whose last run carries a note reference: the paragraph is
  // rebuilt from the editor, its other keys and runs stay, and the new text is a run of its own
  // (a note reference does not stretch over what is typed after it).
  const p1 = allBlocks.find((b) => b.id === "p1");
  const state = EditorState.create({ doc: docFromBlocks([p1]) });
  const end = state.doc.firstChild.nodeSize - 1;
  const typed = state.apply(state.tr.setSelection(TextSelection.create(state.doc, end)).insertText("!"));
  const [out] = blocksFromDoc(typed.doc);
  assert.notEqual(out, p1);
  assert.deepEqual({ ...out, runs: undefined }, { ...p1, runs: undefined });
  assert.deepEqual(out.runs, [...p1.runs, { text: "!" }]);
  // Italic over a word in the middle of a plain run splits it in three.
  const plain = { kind: "paragraph", id: "p", runs: [{ text: "one two three" }] };
  const s2 = EditorState.create({ doc: docFromBlocks([plain]) });
  const italic = s2.apply(s2.tr.addMark(5, 8, schema.marks.italic.create()));
  assert.deepEqual(blocksFromDoc(italic.doc)[0].runs,
    [{ text: "one " }, { text: "two", italic: true }, { text: " three" }]);
});

test("a new block of every kind carries the fields its record requires", () => {
  for (const kind of Object.keys(blockKinds)) {
    const block = newBlock(kind, "new-id");
    assert.equal(block.kind, kind);
    assert.equal(block.id, "new-id");
  }
  assert.deepEqual(newBlock("Letter", "l"), { kind: "Letter", id: "l", letterType: "personal", runs: [] });
});

test("moving sections steps through volumes and stops at the ends", () => {
  const a = { kind: "chapter", id: "a", nodes: [] }, b = { kind: "chapter", id: "b", nodes: [] };
  const inner = { kind: "chapter", id: "i", nodes: [] };
  const book = { sections: [a, { kind: "Volume", id: "v", sections: [inner] }, b] };
  const order = () => flatten(book.sections).map((e) => e.section.id).join(" ");
  assert.equal(moveSection(book, a, -1), false);
  assert.ok(moveSection(book, a, 1));
  assert.equal(order(), "v i a b");
  assert.ok(moveSection(book, inner, -1));
  assert.equal(order(), "i v a b");
});

test("sections left out of an outline arrive from the held book, or from the file read again", async () => {
  const places = (book) => flatten(book.sections);
  const withText = places(fixture).map((e, i) => [e, i]).filter(([e]) => Array.isArray(e.section.nodes));
  const unloaded = withText.slice(1).map(([, i]) => i);
  const outline = () => {
    const book = structuredClone(fixture);
    for (const i of unloaded) places(book)[i].section.nodes = [];
    return book;
  };
  const afterPaint = (fn) => setTimeout(fn, 0);
  const run = async (holds) => {
    const calls = [];
    const invoke = async (name, args) => {
      calls.push(args);
      if (!args.held) return { book: structuredClone(fixture) };  // the file read whole
      if (!holds) throw "The book's other chapters are no longer held; the book is read again.";
      return args.sections.map((i) => structuredClone(places(fixture)[i].section.nodes));
    };
    const book = outline();
    const pending = new PendingSections(invoke, "/b", book, { unloaded, held: "k" });
    assert.equal(pending.size, unloaded.length);
    const last = places(book)[unloaded.at(-1)].section;
    // The author goes to a section first: it comes at once, and is not asked for twice.
    await Promise.all([pending.load([last]), pending.load([last])]);
    assert.ok(!pending.has(last));
    assert.equal(await pending.loadAll(afterPaint), true);
    assert.deepEqual(book, fixture);
    return calls;
  };
  const held = await run(true);
  assert.deepEqual(held.flatMap((c) => c.sections), [unloaded.at(-1), ...unloaded.slice(0, -1)]);
  const again = await run(false);
  assert.equal(again.filter((c) => !c.held).length, 1, "the file is read once");

  // A file that no longer has a section at its place: the book is not whole, and says why.
  const invoke = async (name, args) => { if (args.held) throw "gone"; return { book: { sections: [] } }; };
  const pending = new PendingSections(invoke, "/b", outline(), { unloaded, held: "k" });
  assert.equal(await pending.loadAll((fn) => setTimeout(fn, 0)), false);
  assert.match(pending.error, /^The rest of the book could not be read: The book file changed/);
  assert.equal(pending.size, unloaded.length);
});

test("a long outline's later sections follow the first ones, then their blocks come to them", async () => {
  const withText = flatten(fixture.sections).map((e, i) => [e, i]).filter(([e]) => Array.isArray(e.section.nodes));
  const unloaded = withText.slice(1).map(([, i]) => i);
  const restFrom = 5;  // the first chapter's volume and what comes before it
  for (const holds of [true, false]) {
    const book = structuredClone(fixture);
    for (const i of unloaded) flatten(book.sections)[i].section.nodes = [];
    const rest = book.sections.splice(restFrom);
    const invoke = async (name, args) => {
      if (!args.held) return { book: structuredClone(fixture) };  // the file read whole
      if (!holds) throw "The book's other chapters are no longer held; the book is read again.";
      if (args.rest) return structuredClone(rest);
      return args.sections.map((i) => structuredClone(flatten(fixture.sections)[i].section.nodes));
    };
    const pending = new PendingSections(invoke, "/b", book, { unloaded, held: "k", restFrom });
    assert.equal(pending.size, unloaded.filter((i) => i < 8).length + 1, "the rest counts as one");
    // A section added before the rest comes: the rest's blocks still go to their own sections.
    const added = { kind: "chapter", id: "new", title: "New chapter", nodes: [] };
    book.sections.unshift(added);
    let arrived = null;
    assert.equal(await pending.loadAll((fn) => setTimeout(fn, 0), (sections) => { arrived = sections; }), true);
    assert.equal(arrived.length, fixture.sections.length - restFrom);
    assert.equal(pending.size, 0);
    assert.deepEqual(book, { ...fixture, sections: [added, ...fixture.sections] });
  }
});

// A long chapter of the fixture's prose and cards, each block with an identifier of its own.
function longChapter(n) {
  const kinds = allBlocks.filter((b) => b.kind === "paragraph" || b.kind === "Letter");
  return Array.from({ length: n }, (_, i) => ({ ...kinds[i % kinds.length], id: `b${i}` }));
}

test("a long chapter's window moves over it and leaves every block it did not change as it was", () => {
  const chapter = longChapter(50);
  let state = EditorState.create({ doc: docFromBlocks(chapter.slice(0, 10)), plugins: [history()] });
  let before = [], after = chapter.slice(10);
  const move = (start, end) => {
    const moved = moveWindow(state, before, after, start, end);
    state = state.apply(moved.tr);
    ({ before, after } = moved);
    assert.equal(moved.tr.getMeta("addToHistory"), false);
  };
  const whole = () => [...before, ...blocksFromDoc(state.doc), ...after];
  // Down by overlapping steps, a jump, back up, and past both ends.
  for (const [start, end] of [[5, 15], [12, 22], [40, 50], [3, 13], [0, 10], [45, 90], [-5, 3]]) {
    move(start, end);
    const from = Math.max(0, Math.min(start, 49));
    assert.equal(before.length, from, `${start}..${end}`);
    assert.equal(state.doc.childCount, Math.min(end, 50) - from);
    whole().forEach((b, i) => assert.equal(b, chapter[i], `${start}..${end}: block ${i}`));
  }
  // Typed into a block that then leaves the window: its record holds the edit. The undo history
  // still reaches an edit in a block that stayed.
  move(0, 10);
  const gone = chapter.findIndex((b) => b.kind === "paragraph");
  const stays = chapter.findIndex((b, i) => i >= 5 && i < 10 && b.kind === "paragraph");
  assert.ok(gone >= 0 && gone < 3 && stays >= 0, "the fixture has paragraphs where this test types");
  const endOf = (index) => { let pos = 0; for (let i = 0; i <= index; i++) pos += state.doc.child(i).nodeSize; return pos - 1; };
  state = state.apply(state.tr.insertText(" one", endOf(gone)));
  state = state.apply(state.tr.insertText(" five", endOf(stays)));
  move(3, 13);
  assert.ok(blocksText([before[gone]]).includes(" one\n"));
  assert.ok(state.doc.child(stays - 3).textContent.endsWith(" five"));
  assert.ok(undo(state, (tr) => { state = state.apply(tr); }));
  assert.ok(!state.doc.child(stays - 3).textContent.endsWith(" five"));
  assert.ok(blocksText([before[gone]]).includes(" one\n"));
  assert.deepEqual(whole().map((b) => b.id), chapter.map((b) => b.id));
});

test("a block split at the window's edge keeps one identifier per block when a half leaves", () => {
  const chapter = longChapter(20).map((b) => ({ kind: "paragraph", id: b.id, runs: [{ text: `text of ${b.id}` }] }));
  let state = EditorState.create({ doc: docFromBlocks(chapter.slice(0, 10)) });
  // Split block 4 in two: both halves carry its record; the first keeps its identifier.
  const at = state.doc.child(0).nodeSize * 4 + 3;
  state = state.apply(state.tr.split(at));
  const moved = moveWindow(state, [], chapter.slice(10), 5, 15);
  state = state.apply(moved.tr);
  const ids = [...moved.before, ...blocksFromDoc(state.doc), ...moved.after].map((b) => b.id);
  assert.equal(new Set(ids).size, ids.length);
  assert.equal(ids[4], "b4");
  assert.equal(moved.before[4].runs[0].text, "te");
  assert.equal(blocksFromDoc(state.doc)[0].runs[0].text, "xt of b4");
  // The half that stayed holds its new identifier from now on.
  assert.equal(blocksFromDoc(state.doc)[0].id, ids[5]);
});

test("the second half of a split keeps the identifier its first save gave it, and undo ignores the keeping", () => {
  const para = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const chapter = { kind: "chapter", id: "c", nodes: [para("a", "First line."), para("x", "Half one. Half two.")] };
  const room = { book: { sections: [chapter] }, states: new Map(), current: null, view: null,
    pending: { has: () => false } };
  for (const name of ["flush", "keptFor"]) room[name] = Room.prototype[name].bind(room);
  const kept = room.keptFor(chapter);
  const step = (command) => command(kept.state, (tr) => { kept.state = kept.state.apply(tr.setTime(step.time += 1000)); });
  step.time = 0;
  const splitAt = kept.state.doc.child(0).nodeSize + 1 + "Half one. ".length;
  step((state, dispatch) => dispatch(state.tr.split(splitAt)));
  const saves = [];
  // Typed before it, then into the second half itself.
  for (const [words, at] of [["Now. ", 1], ["Then. ", 1], [" More.", -1]]) {
    step((state, dispatch) => dispatch(state.tr.insertText(words, at > 0 ? at : state.doc.content.size - 1)));
    room.flush(chapter);
    saves.push(chapter.nodes.map((b) => b.id));
  }
  assert.deepEqual(saves[0].slice(0, 2), ["a", "x"]);
  assert.notEqual(saves[0][2], "x");
  assert.deepEqual(saves, [saves[0], saves[0], saves[0]]);
  assert.equal(chapter.nodes[2].runs[0].text, "Half two. More.");
  // Undo takes back the three typings and the split, and nothing more.
  for (let i = 0; i < 4; i++) step(undo);
  room.flush(chapter);
  assert.deepEqual(chapter.nodes, [para("a", "First line."), para("x", "Half one. Half two.")]);
  assert.equal(undo(kept.state), false);
});

test("a footnote and an endnote of one identifier keep it and their calls through an edit and a save, a long chapter's window too", () => {
  const para = (id, runs) => ({ kind: "paragraph", id, runs });
  const notes = [para("p", [{ text: "Salt" }, { text: "1", footnoteRef: "n1" }, { text: " and iron" }, { text: "1", endnoteRef: "n1" }, { text: "." }]),
    { kind: "Footnote", id: "n1", marker: "1", content: [{ text: "Paid in salt." }] },
    { kind: "Endnote", id: "n1", marker: "1", content: [{ text: "Paid in iron." }] }, para("e", [{ text: "End." }])];
  const filler = (n, at) => Array.from({ length: n }, (_, i) => para(`f${at + i}`, [{ text: `Line ${at + i}.` }]));
  // Each call by its kind and identifier, and whether the chapter holds a note of that kind and identifier.
  const calls = (blocks) => blocks.flatMap((b) => (b.runs ?? []).filter((r) => r.footnoteRef || r.endnoteRef).map((r) => {
    const [kind, id] = r.footnoteRef ? ["Footnote", r.footnoteRef] : ["Endnote", r.endnoteRef];
    return `${kind}:${id}:${blocks.some((n) => n.kind === kind && n.id === id)}`;
  }));
  for (const [name, blocks, window] of [["short", notes, null], ["long", [...filler(30, 0), ...notes, ...filler(kWindowBlocks, 30)], [20, 20 + kWindowBlocks]]]) {
    const chapter = { kind: "chapter", id: "c", nodes: blocks };
    const room = { book: { sections: [chapter] }, states: new Map(), current: null, view: null, pending: { has: () => false } };
    for (const key of ["flush", "keptFor"]) room[key] = Room.prototype[key].bind(room);
    const kept = room.keptFor(chapter);
    if (window) Object.assign(kept, (({ tr, ...around }) => { kept.state = kept.state.apply(tr); return around; })(moveWindow(kept.state, kept.before, kept.after, ...window)));
    // An edit elsewhere, at the end of the paragraph "End.".
    let end = 0;
    kept.state.doc.forEach((node, pos) => { if (node.textContent === "End.") end = pos + node.nodeSize - 1; });
    kept.state = kept.state.apply(kept.state.tr.insertText(" More.", end));
    room.flush(chapter);
    const saved = chapter.nodes, again = blocksFromDoc(docFromBlocks(saved));
    assert.deepEqual(saved.filter((b) => b.kind !== "paragraph").map((b) => `${b.kind}:${b.id}`), ["Footnote:n1", "Endnote:n1"], name);
    assert.deepEqual(calls(again), ["Footnote:n1:true", "Endnote:n1:true"], name);
    assert.ok(saved.some((b) => b.runs?.[0].text === "End. More."), name);
    // What names a block by its identifier (a comment, a claim) finds both notes where they were.
    assert.deepEqual(saved.map((b) => b.id), blocks.map((b) => b.id), name);
  }
});

test("undo in a long chapter reaches edits whose blocks left the window and a replace-all outside it", () => {
  const chapter = longChapter(50).map((b) => ({ kind: "paragraph", id: b.id, runs: [{ text: `text of ${b.id}` }] }));
  let state = EditorState.create({ doc: docFromBlocks(chapter.slice(0, 10)) });
  let before = [], after = chapter.slice(10);
  const history = new ChapterHistory();
  const now = () => ({ before, doc: state.doc, selection: state.selection, after });
  const whole = () => [...before, ...blocksFromDoc(state.doc), ...after];
  const texts = () => whole().map((b) => b.runs[0].text);
  const type = (text, index, time) => {
    let pos = 0;
    for (let i = 0; i <= index - before.length; i++) pos += state.doc.child(i).nodeSize;
    history.record(now(), time);
    state = state.apply(state.tr.insertText(text, pos - 1));
  };
  const back = (chapterState) => {
    assert.ok(chapterState);
    ({ before, after } = chapterState);
    state = state.apply(restoreTransaction(state, chapterState));
  };
  type(" one", 1, 0);
  type(" more", 1, 100);  // the same group
  type(" eight", 8, 1000);
  const moved = moveWindow(state, before, after, 20, 30);  // blocks 1 and 8 leave the window
  state = state.apply(moved.tr);
  ({ before, after } = moved);
  history.record(now(), 1100, true);  // a replace-all in the records, soon after: a group of its own
  before = replaceInBlocks(before, "text", "words").blocks;
  after = replaceInBlocks(after, "text", "words").blocks;
  const replaced = texts();
  assert.equal(replaced[1], "words of b1 one more");
  assert.equal(replaced[25], "text of b25");

  back(history.undo(now()));
  assert.deepEqual(texts().filter((t) => t.startsWith("words")), []);
  assert.equal(texts()[8], "text of b8 eight");
  back(history.undo(now()));
  assert.equal(texts()[8], "text of b8");
  assert.equal(texts()[1], "text of b1 one more");
  back(history.undo(now()));
  // The chapter as it was read: every block the very record it was.
  whole().forEach((b, i) => assert.equal(b, chapter[i], `block ${i}`));
  assert.equal(history.undo(now()), null);

  for (let i = 0; i < 3; i++) back(history.redo(now()));
  assert.deepEqual(texts(), replaced);
  assert.equal(history.redo(now()), null);
  // A change after an undo: nothing left to redo.
  back(history.undo(now()));
  type(" new", 25, 5000);
  assert.equal(history.redo(now()), null);
});

test("find and replace reach the blocks outside the editor's window", () => {
  const chapter = [
    { kind: "paragraph", id: "a", runs: [{ text: "The harbour " }, { text: "lights", italic: true }] },
    { kind: "heading", id: "h", level: 2, text: "Harbour" },
    { kind: "paragraph", id: "c", runs: [{ text: "No match here." }] },
  ];
  assert.equal(matchingBlock(chapter, "HARBOUR"), 0);
  assert.equal(matchingBlock(chapter.slice(1), "harbour"), 0);
  assert.equal(matchingBlock(chapter, "absent"), -1);
  assert.equal(matchingBlock(chapter, ""), -1);
  const out = replaceInBlocks(chapter, "harbour", "bay");
  assert.equal(out.count, 2);
  assert.deepEqual(out.blocks[0].runs, [{ text: "The bay " }, { text: "lights", italic: true }]);
  assert.equal(out.blocks[1].text, "bay");
  assert.equal(out.blocks[2], chapter[2]);
  assert.equal(replaceInBlocks(chapter, "absent", "x").blocks, chapter);
});

test("chapters are numbered in reading order, inside volumes too, and an unnumbered one loses its number", () => {
  const book = { sections: [
    { kind: "front_matter", id: "f", role: "dedication", nodes: [] },
    { kind: "chapter", id: "a", title: "A", chapterNumber: 7, nodes: [] },
    { kind: "Part", id: "p", title: "Part One" },
    { kind: "chapter", id: "b", title: "B", numbered: false, chapterNumber: 2, nodes: [] },
    { kind: "Volume", id: "v", title: "V", sections: [{ kind: "chapter", id: "c", title: "C", nodes: [] }] },
    { kind: "chapter", id: "d", title: "D", chapterNumber: 3, nodes: [] },
  ] };
  assert.equal(numberChapters(book), true);
  const numbers = flatten(book.sections).filter((e) => e.section.kind === "chapter")
    .map((e) => [e.section.id, e.section.chapterNumber]);
  assert.deepEqual(numbers, [["a", 1], ["b", undefined], ["c", 2], ["d", 3]]);
  assert.equal("chapterNumber" in book.sections[3], false);
  assert.equal(numberChapters(book), false, "numbered already: nothing changes");
  book.restartChapterNumbersEachPart = true;  // each part starts again from 1
  numberChapters(book);
  assert.deepEqual(flatten(book.sections).filter((e) => e.section.kind === "chapter").map((e) => e.section.chapterNumber),
    [1, undefined, 1, 2]);
});

test("a section changes its kind in place and keeps its text", () => {
  const text = [{ kind: "paragraph", id: "p1", runs: [{ text: "Long ago." }] }];
  const cases = [
    // [from, to, role, expected record]
    [{ kind: "chapter", id: "s", title: "Prologue", chapterNumber: 1, pov: "Ann", labels: ["x"], nodes: text }, "front_matter", undefined,
      { kind: "front_matter", id: "s", title: "Prologue", nodes: text, role: "other" }],
    [{ kind: "chapter", id: "s", title: "Acknowledgements", labels: [], nodes: text }, "back_matter", undefined,
      { kind: "back_matter", id: "s", title: "Acknowledgements", nodes: text, role: "acknowledgements" }],
    [{ kind: "back_matter", id: "s", role: "epilogue", showHeading: true, nodes: text }, "chapter", undefined,
      { kind: "chapter", id: "s", nodes: text, title: "Epilogue", labels: [] }],
    [{ kind: "Part", id: "s", title: "Book Two", partNumber: 2 }, "chapter", undefined,
      { kind: "chapter", id: "s", title: "Book Two", nodes: [], labels: [] }],
    [{ kind: "front_matter", id: "s", role: "preface", nodes: text }, "back_matter", "afterword",
      { kind: "back_matter", id: "s", role: "afterword", nodes: text }],
  ];
  for (const [from, kind, role, expected] of cases) {
    const book = { sections: [structuredClone(from)] };
    assert.equal(changeKind(book, book.sections[0], kind, role), null);
    assert.deepEqual(book.sections, [expected], `${from.kind} to ${kind}`);
  }
});

test("a section with text that becomes a part hands its text to a new chapter after it", () => {
  const text = [{ kind: "paragraph", id: "p1", runs: [{ text: "It begins." }] }];
  const book = { sections: [{ kind: "chapter", id: "s", title: "Part One", chapterNumber: 1, labels: [], nodes: text },
    { kind: "chapter", id: "t", title: "Next", nodes: [] }] };
  const moved = changeKind(book, book.sections[0], "Part");
  assert.deepEqual(book.sections[0], { kind: "Part", id: "s", title: "Part One" });
  assert.equal(book.sections[1], moved);
  assert.equal(moved.nodes, text);
  assert.equal(book.sections[2].id, "t");
});

test("words are the pieces of text between white space, as the book's counts take them", () => {
  const blocks = [
    { kind: "heading", id: "h", level: 2, text: "Not counted at all" },
    { kind: "paragraph", id: "p", runs: [{ text: "It was " }, { text: "a dark", italic: true }, { text: "-and-stormy\u00a0night…  " }] },
    { kind: "scene_break", id: "s" },
    { kind: "scene_break", id: "s2", styleVariant: "page" },
    { kind: "block_quote", id: "q", runs: [{ text: "Two words" }], attribution: "Ann Smith" },
    { kind: "image", id: "i", assetId: "a1", altText: "a cat", caption: "Our cat" },
    { kind: "CodeBlock", id: "c", code: "int main() {}" },
    { kind: "Table", id: "t", headers: ["Year", "Dutch"], rows: [["1600", "983"]], caption: "Passages by flag" },
    { kind: "Footnote", id: "n", marker: "12", content: [{ text: "Elsinore " }, { text: "ledger", italic: true }] },
  ];
  // The author's words only: 5 (a no-break space parts words too), none for a scene break, the
  // quotation's 2 (not its attribution), none for a picture or code, a table's cells (not its
  // caption nor any separator between them), a note's words (not its marker).
  assert.equal(blocksWords(blocks), 5 + 0 + 0 + 2 + 0 + 0 + 4 + 2);
  assert.equal(countWords("  "), 0);
  assert.equal(countWords("l’été\tdéjà\u3000fini"), 3);
});

test("the page beside the text leaves its status and picture alone while the author types", async () => {
  // Under software drawing a status written again, even with the same words, repainted the whole
  // panel with its page picture on every key, and typed keys fell seconds behind.
  const { installDocument } = await import("./fake_dom.mjs");
  const pagePanel = await import("../../frontend/src/preview/page_panel.js");
  const doc = installDocument();
  const section = { kind: "chapter", id: "c1", title: "One", nodes: [{ kind: "paragraph", id: "n1", runs: [{ text: "Words." }] }] };
  const book = { id: "b1", metadata: {}, sections: [section], styleProfiles: [{ id: "s1" }], activeStyleProfileId: "s1" };
  const asked = [];
  const listeners = [];
  const page = { page: 1, count: 1, width: 10, height: 16, png: "", items: [{ id: "n1", x: 0.1, y: 0.1, width: 0.8, height: 0.1 }] };
  const context = {
    invoke: async (command) => { asked.push(command); return page; },
    projectPath: "/b", room: { view: null, states: new Map() }, book, currentSection: () => section,
    onChange: (fn) => listeners.push(fn), close() {}, status() {},
  };
  const box = doc.createElement("aside");
  doc.body.append(box);
  await pagePanel.mount(box, context);
  assert.deepEqual(asked, ["writing_page"]);
  const status = box.querySelector("p.status");
  const picture = box.querySelector(".typeset-page").childNodes[0];
  for (let key = 0; key < 5; key++) {
    const before = status.childNodes[0];
    listeners.forEach((fn) => fn(section));
    if (key > 0) assert.equal(status.childNodes[0], before, `the status was written again on key ${key + 1}`);
  }
  assert.equal(status.textContent, "Waiting for a pause in typing…");
  assert.equal(box.querySelector(".typeset-page").childNodes[0], picture, "the page was drawn again while typing");
});

test("words added to the index keep the note and citation references they carry", () => {
  const block = { kind: "paragraph", id: "p1", runs: [{ text: "The toll " }, { text: "1", footnoteRef: "n1" },
    { text: " at Elsinore", citationRef: "c1" }, { text: " ended." }] };
  const view = { state: EditorState.create({ doc: docFromBlocks([block]) }), dispatch(tr) { this.state = this.state.apply(tr); } };
  // From "toll" through "Elsinore".
  markRange(view, 5, 23, "m1");
  assert.deepEqual(blocksFromDoc(view.state.doc)[0].runs, [
    { text: "The " }, { text: "toll ", indexRef: "m1" }, { text: "1", footnoteRef: "n1", indexRef: "m1" },
    { text: " at Elsinore", citationRef: "c1", indexRef: "m1" }, { text: " ended." }]);
});

test("a title and subtitle taken in with the text go back with one undo; a title renamed since stays the author's", () => {
  const section = { kind: "chapter", id: "c", title: "Harbour" };
  let state = EditorState.create({ doc: docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "At dawn." }] }]), plugins: [history()] });
  const apply = (tr) => {
    state = state.apply(tr);
    followHeads(section, tr.before.attrs.heads, tr.doc.attrs.heads);
  };
  apply(heldHeads(state, section));
  assert.equal(heldHeads(state, section), null);
  apply(state.tr.insertText("Then ", 1).setDocAttribute("heads", headsWith(section, { title: "Lighthouse", subtitle: "An ending" })));
  assert.deepEqual([section.title, section.subtitle], ["Lighthouse", "An ending"]);

  undo(state, apply);
  assert.equal(state.doc.textContent, "At dawn.");
  assert.deepEqual(section, { kind: "chapter", id: "c", title: "Harbour" });  // no subtitle key left behind
  redo(state, apply);
  assert.deepEqual([section.title, section.subtitle, state.doc.textContent], ["Lighthouse", "An ending", "Then At dawn."]);

  section.title = "Tower";  // renamed in the binder since
  undo(state, apply);
  assert.deepEqual(section, { kind: "chapter", id: "c", title: "Tower" });
});

test("a note added to a chapter of a book numbered through takes the next number from the later chapters", () => {
  const book = { before: [[1]], after: [[2, 3], [4]] };
  const empty = docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "Thanks." }] }]);
  assert.equal(freedNoteNumber(empty, "Footnote", book), 2);
  assert.equal(freedNoteNumber(empty, "Footnote", { before: [[1]], after: [[1, 2]] }), null, "numbered afresh");
  assert.equal(freedNoteNumber(empty, "Footnote", { before: [[1], [2]], after: [] }), null, "nothing later holds 3");
  let state = EditorState.create({ doc: empty });
  state = state.apply(insertNumberedNote(state, state.doc.resolve(7), { kind: "Footnote", id: "n", marker: "" }, book));
  assert.deepEqual(blocksFromDoc(state.doc).map((b) => b.marker ?? b.runs.map((r) => r.text).join("|")), ["Thanks|2|.", "2"]);

  // A chapter with notes of its own: added before them, it takes their first number, they move up
  // one and the last takes the next chapter's first (its 4 and those after it move up with it).
  const noted = docFromBlocks([
    { kind: "paragraph", id: "p", runs: [{ text: "Toll" }, { text: "2", footnoteRef: "a" }, { text: " dues" }, { text: "3", footnoteRef: "b" }, { text: "." }] },
    { kind: "Footnote", id: "a", marker: "2" }, { kind: "Footnote", id: "b", marker: "3" },
  ]);
  const through = { before: [[1]], after: [[4], [5]] };
  assert.equal(freedNoteNumber(noted, "Footnote", through), 4);
  assert.equal(freedNoteNumber(noted, "Footnote", { before: [[1]], after: [[6]] }), null, "nothing later holds 4");
  state = EditorState.create({ doc: noted });
  state = state.apply(insertNumberedNote(state, state.doc.resolve(1), { kind: "Footnote", id: "n", marker: "" }, through));
  assert.deepEqual(blocksFromDoc(state.doc).map((b) => b.marker ?? b.runs.map((r) => r.text).join("|")),
    ["2|Toll|3| dues|4|.", "2", "3", "4"]);

  // A later chapter: its calls move with their notes wherever they stand (a list item's too); a
  // sign, an endnote and words carrying a call stay.
  const later = [
    { kind: "paragraph", id: "p", runs: [{ text: "Toll" }, { text: "2", footnoteRef: "a" }, { text: "the registers", footnoteRef: "b" }] },
    { kind: "List", id: "l", items: [{ runs: [{ text: "Grain" }, { text: " 9 ", footnoteRef: "c" }] }] },
    { kind: "Footnote", id: "a", marker: "2" }, { kind: "Footnote", id: "b", marker: "3" },
    { kind: "Footnote", id: "c", marker: "9" }, { kind: "Footnote", id: "s", marker: "*" }, { kind: "Endnote", id: "e", marker: "4" },
  ];
  const moved = shiftNoteNumbers(later, "Footnote", 2, 1);
  assert.deepEqual(moved.slice(2).map((b) => b.marker), ["3", "4", "10", "*", "4"]);
  assert.deepEqual(moved[0].runs.map((r) => r.text), ["Toll", "3", "the registers"]);
  assert.equal(moved[1].items[0].runs[1].text, " 10 ");
  assert.deepEqual(shiftNoteNumbers(moved, "Footnote", 3, -1), later);
  assert.equal(shiftNoteNumbers(later, "Footnote", 10, 1), later, "nothing to move: the same blocks");
});

test("a note added while a later chapter is still on its way waits for it, then takes the next number from it", async () => {
  const note = (id, marker) => ({ kind: "Footnote", id, marker });
  const preface = { kind: "chapter", id: "a", nodes: [{ kind: "paragraph", id: "p", runs: [{ text: "Why" }, { text: "1", footnoteRef: "n1" }] }, note("n1", "1")] };
  const tolls = { kind: "chapter", id: "b", nodes: [{ kind: "paragraph", id: "q", runs: [{ text: "Toll" }, { text: "2", footnoteRef: "n2" }, { text: "." }] }, note("n2", "2")] };
  const ships = { kind: "chapter", id: "c" };  // its blocks not read yet
  let arrive;
  const room = { book: { sections: [preface, tolls, ships] }, states: new Map(), laterNotes: new Map(), current: tolls,
    pending: { size: 1, has: (s) => s === ships && !ships.nodes }, whole: new Promise((resolve) => { arrive = resolve; }),
    said: [], status(text) { this.said.push(text); }, chapterReset() {} };
  for (const name of ["flush", "keptFor", "insertNote", "otherChaptersNoteNumbers", "followLaterNotes"]) room[name] = Room.prototype[name].bind(room);
  const kept = room.keptFor(tolls);
  kept.state = kept.state.apply(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, 5)));  // after "Toll"
  room.view = { get state() { return kept.state; }, nodeDOM: () => null, focus() {},
    dispatch(tr) { kept.state = kept.state.apply(tr); room.followLaterNotes(tolls, kept); } };

  const placed = room.insertNote("Footnote");
  assert.equal(blocksFromDoc(kept.state.doc).length, 2, "nothing placed while Ships is on its way");
  ships.nodes = [{ kind: "paragraph", id: "r", runs: [{ text: "Flags" }, { text: "3", footnoteRef: "n3" }] }, note("n3", "3")];
  room.pending.size = 0;
  arrive(true);
  await placed;
  room.flush(tolls);
  assert.deepEqual(tolls.nodes.filter((b) => b.kind === "Footnote").map((b) => b.marker), ["2", "3"]);
  assert.deepEqual(ships.nodes.map((b) => b.marker ?? b.runs.map((r) => r.text).join("|")), ["Flags|4", "4"]);
});

test("a note waiting for the rest of the book says it was not placed when another chapter is opened first", async () => {
  const tolls = { kind: "chapter", id: "b", nodes: [{ kind: "paragraph", id: "q", runs: [{ text: "Toll." }] }] };
  const preface = { kind: "chapter", id: "a", nodes: [{ kind: "paragraph", id: "p", runs: [{ text: "Why." }] }] };
  let arrive;
  const room = { book: { sections: [preface, tolls, { kind: "chapter", id: "c" }] }, states: new Map(), laterNotes: new Map(),
    current: tolls, pending: { size: 1, has: () => false }, whole: new Promise((resolve) => { arrive = resolve; }),
    said: [], status(text) { this.said.push(text); } };
  room.insertNote = Room.prototype.insertNote.bind(room);
  const kept = { state: EditorState.create({ doc: docFromBlocks(tolls.nodes) }) };
  kept.state = kept.state.apply(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, 5)));
  room.view = { state: kept.state, focus() {}, dispatch() { assert.fail("a note placed in a chapter no longer open"); } };

  const placed = room.insertNote("Footnote");
  room.current = preface;
  arrive(true);
  await placed;
  assert.equal(room.said.at(-1), "The note was not placed: another chapter was opened before the book was read.");
});

test("a note added between two others takes its place's number and those after it move up, in one undo", () => {
  const note = (kind, id, marker) => ({ kind, id, marker, content: `note ${id}` });
  const call = (text, key, id) => ({ text, [key]: id });
  // The chapter's footnotes go on from an earlier chapter's (4, 5); its one endnote is 1.
  const blocks = [
    { kind: "paragraph", id: "p1", runs: [{ text: "Toll" }, call("4", "footnoteRef", "f4"), { text: " at Elsinore" },
      call("5", "footnoteRef", "f5"), { text: " and grain" }, call("1", "endnoteRef", "e1"), { text: "." }] },
    note("Footnote", "f4", "4"), note("Footnote", "f5", "5"), note("Endnote", "e1", "1"),
  ];
  let state = EditorState.create({ doc: docFromBlocks(blocks), plugins: [history()] });
  const at = (text) => state.doc.resolve(1 + state.doc.firstChild.textContent.indexOf(text) + text.length);
  const markers = () => Object.fromEntries(blocksFromDoc(state.doc).filter((b) => b.marker).map((b) => [b.id, b.marker]));
  const calls = () => blocksFromDoc(state.doc)[0].runs.filter((r) => r.footnoteRef || r.endnoteRef).map((r) => r.text);

  state = state.apply(insertNumberedNote(state, at("at Elsinore"), note("Footnote", "new", "")));
  assert.deepEqual(calls(), ["4", "5", "6", "1"]);
  assert.deepEqual(markers(), { f4: "4", new: "5", f5: "6", e1: "1" });

  state = state.apply(insertNumberedNote(state, at("Toll"), note("Endnote", "first", "")));
  assert.deepEqual(calls(), ["1", "4", "5", "6", "2"]);
  assert.deepEqual(markers(), { first: "1", f4: "4", new: "5", f5: "6", e1: "2" });

  undo(state, (tr) => { state = state.apply(tr); });
  undo(state, (tr) => { state = state.apply(tr); });
  assert.deepEqual(blocksFromDoc(state.doc), blocks);
});

test("notes added, undone, redone and removed across chapters in any order leave no number twice", () => {
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: `note ${id}` });
  const chapter = (id, word, marker) => ({ kind: "chapter", id, title: id, nodes: [
    { kind: "paragraph", id: `p${id}`, runs: [{ text: word }, { text: marker, footnoteRef: `n${id}` }, { text: "." }] }, note(`n${id}`, marker)] });
  // Each row: the steps, and (when given) the numbers the book ends with, chapter by chapter.
  const rows = [
    [["add a", "add b", "add c", "undo a", "remove b"], "1 | 3 | 4,5"],
    [["add a", "add b", "undo b", "undo a"], "1 | 2 | 3"],
    [["add a", "add b", "add c", "undo b", "undo a", "redo a", "redo b"]],
    [["add a", "add b", "undo a", "add c", "remove b", "redo a"]],
    [["add c", "add b", "add a", "remove b", "undo a", "redo a", "remove c"]],
    [["add a", "remove a", "undo a", "add b", "undo b", "undo a"], "1 | 2 | 3"],
  ];
  for (const [steps, ends] of rows) {
    const sections = [chapter("a", "Alpha", "1"), chapter("b", "Bravo", "2"), chapter("c", "Charl", "3")];
    const byId = Object.fromEntries(sections.map((s) => [s.id, s]));
    const room = { book: { sections }, states: new Map(), laterNotes: new Map(), current: null,
      pending: { size: 0, has: () => false }, status() {}, chapterReset() {} };
    for (const name of ["flush", "keptFor", "insertNote", "otherChaptersNoteNumbers", "followLaterNotes"]) room[name] = Room.prototype[name].bind(room);
    const open = (s) => {
      room.flush(room.current);
      room.current = s;
      const kept = room.keptFor(s);
      room.view = { get state() { return kept.state; }, nodeDOM: () => null, focus() {},
        dispatch(tr) { kept.state = kept.state.apply(tr); if (tr.docChanged) room.followLaterNotes(s, kept); } };
      return kept;
    };
    const act = {
      add: (kept) => {
        room.view.dispatch(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, 3)));
        room.insertNote("Footnote");
      },
      undo: () => undo(room.view.state, room.view.dispatch),
      redo: () => redo(room.view.state, room.view.dispatch),
      remove: (kept, id) => {  // the added note's card, as its "Remove" takes it
        kept.state.doc.forEach((node, pos) => {
          const block = node.attrs.block;
          if (block?.kind === "Footnote" && block.id !== `n${id}` && room.view.state.doc.nodeAt(pos) === node) room.view.dispatch(room.view.state.tr.delete(pos, pos + node.nodeSize));
        });
      },
    };
    const numbers = () => sections.map((s) => { room.flush(s); return s.nodes.filter((b) => b.kind === "Footnote").map((b) => Number(b.marker)); });
    for (const [i, step] of steps.entries()) {
      const [verb, id] = step.split(" ");
      act[verb](open(byId[id]), id);
      const read = numbers().flat();
      assert.ok(read.every((n, k) => k === 0 || n > read[k - 1]), `${steps.slice(0, i + 1)}: ${numbers().join(" | ")}`);
    }
    if (ends) assert.equal(numbers().map((n) => n.join(",")).join(" | "), ends, steps.join(", "));
  }
});

test("a later chapter keeps its undo when a note added or undone before it moves its numbers", () => {
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: `note ${id}` }] });
  const chapter = (id, word, marker) => ({ kind: "chapter", id, title: id, nodes: [
    { kind: "paragraph", id: `p${id}`, runs: [{ text: word }, { text: marker, footnoteRef: `n${id}` }, { text: "." }] },
    { kind: "paragraph", id: `q${id}`, runs: [{ text: "More" }] }, note(`n${id}`, marker)] });
  // A chapter as it reads: its words, its calls, its notes' numbers and words.
  const reading = (s) => {
    const runs = s.nodes.flatMap((b) => b.runs ?? []);
    const notes = s.nodes.filter((b) => b.kind === "Footnote").map((b) => `${b.marker}=${(b.content ?? []).map((r) => r.text).join("")}`);
    return `${runs.filter((r) => !r.footnoteRef).map((r) => r.text).join("")}:${runs.filter((r) => r.footnoteRef).map((r) => r.text)}/${notes}`;
  };
  const untouched = "Alpha.More:1/1=note na | Bravo.More:2/2=note nb | Charl.More:3/3=note nc";
  // Each row: the steps (in the chapter named), and the book as it reads at the end.
  const rows = [
    [["type c", "add a", "undo c"], "Alpha.More:1,2/1=,2=note na | Bravo.More:3/3=note nb | Charl.More:4/4=note nc"],
    [["cut c", "add a", "undo c"], "Alpha.More:1,2/1=,2=note na | Bravo.More:3/3=note nb | Charl.More:4/4=note nc"],
    [["word c", "add b", "undo c"], "Alpha.More:1/1=note na | Bravo.More:2,3/2=,3=note nb | Charl.More:4/4=note nc"],
    [["add a", "add c", "undo a", "undo c"], untouched],
    [["add c", "add a", "undo c", "undo a"], untouched],
    [["add a", "word c", "undo a", "undo c", "redo a", "redo c"], "Alpha.More:1,2/1=,2=note na | Bravo.More:3/3=note nb | Charl.More:4/4=Lund"],
    [["add b", "add c", "cut c", "undo b", "undo c", "undo c"], untouched],
  ];
  for (const [steps, ends] of rows) {
    const sections = [chapter("a", "Alpha", "1"), chapter("b", "Bravo", "2"), chapter("c", "Charl", "3")];
    const byId = Object.fromEntries(sections.map((s) => [s.id, s]));
    const room = { book: { sections }, states: new Map(), laterNotes: new Map(), current: null,
      pending: { size: 0, has: () => false }, status() {}, chapterReset() {} };
    for (const name of ["flush", "keptFor", "insertNote", "otherChaptersNoteNumbers", "followLaterNotes"]) room[name] = Room.prototype[name].bind(room);
    const open = (s) => {
      room.flush(room.current);
      room.current = s;
      const kept = room.keptFor(s);
      room.view = { get state() { return kept.state; }, nodeDOM: () => null, focus() {},
        dispatch(tr) { kept.state = kept.state.apply(tr); if (tr.docChanged) room.followLaterNotes(s, kept); } };
      return kept;
    };
    const card = (state) => {
      let found = null;
      state.doc.forEach((node, pos) => { if (node.attrs.block?.kind === "Footnote" && node.attrs.block.content?.length) found ??= { node, pos }; });
      return found;
    };
    const act = {
      add: (kept) => {
        room.view.dispatch(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, 3)));
        room.insertNote("Footnote");
      },
      type: (kept) => room.view.dispatch(kept.state.tr.insertText("Zed ", kept.state.doc.firstChild.nodeSize + 1)),
      cut: (kept) => room.view.dispatch(kept.state.tr.delete(0, kept.state.doc.firstChild.nodeSize)),
      word: (kept) => {
        const { node, pos } = card(kept.state);
        room.view.dispatch(kept.state.tr.setNodeMarkup(pos, null, { block: { ...node.attrs.block, content: [{ text: "Lund" }] } }));
      },
      undo: () => undo(room.view.state, room.view.dispatch),
      redo: () => redo(room.view.state, room.view.dispatch),
    };
    for (const [i, step] of steps.entries()) {
      const [verb, id] = step.split(" ");
      act[verb](open(byId[id]));
      for (const s of sections) room.flush(s);
      const said = `${steps.slice(0, i + 1)}: ${sections.map(reading).join(" | ")}`;
      const numbers = sections.flatMap((s) => s.nodes.filter((b) => b.kind === "Footnote").map((b) => Number(b.marker)));
      assert.ok(numbers.every((n, k) => k === 0 || n > numbers[k - 1]), said);
      for (const s of sections) {
        const marker = new Map(s.nodes.filter((b) => b.kind === "Footnote").map((b) => [b.id, b.marker]));
        for (const r of s.nodes.flatMap((b) => b.runs ?? []).filter((r) => r.footnoteRef)) assert.equal(r.text, marker.get(r.footnoteRef), said);
      }
    }
    assert.equal(sections.map(reading).join(" | "), ends, steps.join(", "));
  }
});

test("a replace-all over the book keeps the undo of a chapter opened before it", () => {
  const para = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const textOf = (section) => section.nodes.map((b) => b.runs.map((r) => r.text).join("")).join("|");
  // Taken back by the chapter's own undo, one step, or by the book's, which leaves the chapter's.
  for (const takeBack of ["chapter", "book"]) {
    const a = { kind: "chapter", id: "a", nodes: [para("p", "The tide came in.")] };
    const b = { kind: "chapter", id: "b", nodes: [para("q", "A tide pool.")] };
    const room = { book: { sections: [a, b] }, states: new Map(), current: null, view: null, edits: 0,
      pending: { has: () => false }, changed() { this.edits += 1; }, status() {}, chapterReset() {} };
    for (const name of ["flush", "keptFor", "replaceAllInChapter"]) room[name] = Room.prototype[name].bind(room);
    const kept = room.keptFor(b);
    const step = (command) => command(kept.state, (tr) => { kept.state = kept.state.apply(tr); });
    step((state, dispatch) => dispatch(state.tr.insertText("Low. ", 1)));
    room.flush(b);
    const bar = { room, query: "tide", replacement: { value: "flood" }, scope: { value: "book" },
      sections: () => [a, b], count() {}, say() {} };
    FindBar.prototype.replaceAll.call(bar);
    assert.deepEqual([textOf(a), textOf(b)], ["The flood came in.", "Low. A flood pool."]);
    if (takeBack === "chapter") step(undo);
    else assert.ok(FindBar.prototype.undo.call(bar));
    room.flush(b);
    assert.equal(textOf(b), "Low. A tide pool.", takeBack);
    step(undo);
    room.flush(b);
    assert.equal(textOf(b), "A tide pool.", `${takeBack}: the typing before it taken back too`);
  }
});

test("a long chapter's kept states move with its note numbers, in the editor's window and past it", () => {
  const noted = (n) => [{ kind: "paragraph", id: `p${n}`, runs: [{ text: "Toll" }, { text: String(n), footnoteRef: `n${n}` }] },
    { kind: "Footnote", id: `n${n}`, marker: String(n), content: [{ text: `note ${n}` }] }];
  // Note 10's call the window's last block, its card the first after it.
  const filler = Array.from({ length: kWindowBlocks - 3 }, (_, i) => ({ kind: "paragraph", id: `f${i}`, runs: [{ text: "Sound." }] }));
  const section = { kind: "chapter", id: "c", nodes: [...noted(9), ...filler, ...noted(10)] };
  const room = { book: { sections: [section] }, states: new Map(), pending: { has: () => false } };
  const kept = Room.prototype.keptFor.call(room, section);
  assert.ok(kept.history && kept.after.length);
  kept.history.record({ before: kept.before, doc: kept.state.doc, selection: kept.state.selection, after: kept.after }, 0);
  kept.state = kept.state.apply(kept.state.tr.insertText("Zed ", 1));
  shiftKeptNotes(kept, "Footnote", 1);
  const back = kept.history.undo({ before: kept.before, doc: kept.state.doc, selection: kept.state.selection, after: kept.after });
  const numbers = (blocks) => blocks.filter((b) => b.runs?.[1] || b.marker).map((b) => b.marker ?? b.runs[1].text).join(",");
  assert.equal(numbers([...blocksFromDoc(back.doc), ...back.after]), "10,10,11,11");
  assert.equal(numbers([...blocksFromDoc(kept.state.doc), ...kept.after]), "10,10,11,11");
  assert.equal(blocksFromDoc(back.doc)[0].runs[0].text, "Toll", "the state from before the typing");
});

// Four chapters numbered through the book (by default 1,2 | 3 | 4,5 | 6), driven as the room drives
// them, under the "Footnote numbers" `noteNumbering` ("As written" unless told).
function fourNotedChapters(markers = [["1", "2"], ["3"], ["4", "5"], ["6"]], noteNumbering = "") {
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: `note ${id}` }] });
  const chapter = (id, word, markers) => ({ kind: "chapter", id, title: id, nodes: [
    { kind: "paragraph", id: `p${id}`, runs: [{ text: word }, ...markers.flatMap((m) => [{ text: m, footnoteRef: `${id}${m}` }, { text: " w" }]), { text: "." }] },
    ...markers.map((m) => note(`${id}${m}`, m))] });
  const sections = ["Alpha", "Bravo", "Charl", "Delta"].map((word, i) => chapter("abcd"[i], word, markers[i]));
  const room = { book: { sections, styleProfiles: [{ id: "s", noteNumbering }], activeStyleProfileId: "s" }, states: new Map(),
    laterNotes: new Map(), current: null, pending: { size: 0, has: () => false }, status() {}, chapterReset() {} };
  for (const name of ["flush", "keptFor", "insertNote", "otherChaptersNoteNumbers", "followLaterNotes", "notesRemoved", "placePastedNotes"]) room[name] = Room.prototype[name].bind(room);
  const open = (s) => {
    room.flush(room.current);
    room.current = s;
    const kept = room.keptFor(s);
    room.view = { get state() { return kept.state; }, nodeDOM: () => null, focus() {},
      dispatch(tr) { kept.state = kept.state.apply(tr); if (tr.docChanged) room.followLaterNotes(s, kept); } };
    return kept;
  };
  let pasted = 0;
  const act = {
    open: () => {},
    add: (kept) => {
      room.view.dispatch(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, 3)));
      room.insertNote("Footnote");
    },
    undo: () => undo(room.view.state, room.view.dispatch),
    redo: () => redo(room.view.state, room.view.dispatch),
    remove: (kept) => {  // the chapter's first note, by its card's Remove
      let at = null;
      kept.state.doc.forEach((node, pos) => { if (node.attrs.block?.kind === "Footnote") at ??= pos; });
      if (at !== null) room.view.dispatch(removeCard(room.view.state, at));
    },
    paste: (kept) => {  // a note marked "98" from elsewhere, pasted with its call into the chapter's first words
      const id = `x${pasted++}`, block = { kind: "Footnote", id, marker: "98", content: [{ text: `note ${id}` }] };
      const state = kept.state;
      const tr = state.tr.insert(3, schema.nodes.note_call.create({ text: "98", keys: { footnoteRef: id } }));
      room.view.dispatch(room.placePastedNotes(tr, state.doc, [block], new Set(["Footnote"])));
    },
    cut1: (kept) => {  // the chapter's first note card, as a selection the view's own cut takes
      let at = null;
      kept.state.doc.forEach((node, pos) => { if (node.attrs.block?.kind === "Footnote") at ??= pos; });
      if (at !== null) room.view.dispatch(room.view.state.tr.delete(at, at + kept.state.doc.nodeAt(at).nodeSize));
    },
    cut: (kept) => {  // the chapter's note cards alone, as the view's own cut takes a selection of them
      let from = null, to = null;
      kept.state.doc.forEach((node, pos) => { if (node.attrs.block?.kind === "Footnote") { from ??= pos; to = pos + node.nodeSize; } });
      if (from !== null) room.view.dispatch(room.view.state.tr.delete(from, to));
    },
  };
  const byId = Object.fromEntries(sections.map((s) => [s.id, s]));
  const step = (verb, id) => act[verb](open(byId[id]));
  const numbers = () => sections.map((s) => { room.flush(s); return s.nodes.filter((b) => b.kind === "Footnote").map((b) => b.marker).join(","); }).join(" | ");
  // No number twice, the book in one rising count (signs left out), and each call showing its own
  // note's number.
  const sound = () => {
    const read = numbers().split(/[ |,]+/).filter((m) => /^\d+$/.test(m)).map(Number);
    if (!read.every((n, k) => k === 0 || n > read[k - 1])) return `numbers ${numbers()}`;
    for (const s of sections) {
      const marker = new Map(s.nodes.filter((b) => b.kind === "Footnote").map((b) => [b.id, b.marker]));
      const calls = s.nodes.flatMap((b) => b.runs ?? []).filter((r) => r.footnoteRef);
      for (const r of calls) if (r.text !== marker.get(r.footnoteRef)) return `${s.id}: call "${r.text}" for note ${marker.get(r.footnoteRef) ?? "none"}`;
      if (calls.length !== marker.size) return `${s.id}: ${marker.size} notes, ${calls.length} calls`;
    }
    return null;
  };
  // The author's words, the calls left out.
  const words = () => sections.map((s) => { room.flush(s); return s.nodes.flatMap((b) => b.runs ?? []).filter((r) => !r.footnoteRef).map((r) => r.text).join(""); }).join(" | ");
  return { step, numbers, sound, words, sections };
}

test("notes removed and put back across chapters, among adds, undos and redos, leave no number twice", () => {
  const signed = [["1", "2"], ["*", "4"], ["5"], ["6"]];
  const signOnly = [["1", "2"], ["*"], ["4"], ["5"]];
  // Each row: the steps (in the chapter named), and the numbers the book ends with; the chapters'
  // notes and the "Footnote numbers" when not the default ones.
  const rows = [
    [["remove d", "add c", "undo d"], "1,2 | 3 | 4,5,6 | 7"],
    [["remove c", "undo c"], "1,2 | 3 | 4,5 | 6"],
    [["remove c", "add b", "undo c"], "1,2 | 3,4 | 5,6 | 7"],
    [["remove b", "add a", "undo b", "undo a"], "1,2 | 3 | 4,5 | 6"],
    [["remove d", "add c", "undo c", "undo d"], "1,2 | 3 | 4,5 | 6"],
    [["remove a", "remove c", "undo a", "redo a", "undo c"], "1 | 2 | 3,4 | 5"],
    // A note's Remove numbers the chapter's notes after it down one, and the later chapters follow.
    [["remove a"], "1 | 2 | 3,4 | 5"], [["remove c"], "1,2 | 3 | 4 | 5"], [["remove a", "undo a"], "1,2 | 3 | 4,5 | 6"],
    // Under "continuous" print counts a note marked by a sign: its Remove moves the later chapters
    // back as a numbered note's does, and its undo on again.
    [["remove b"], "1,2 | 3 | 4 | 5", signed, "continuous"], [["add c", "remove b"], "1,2 | 3 | 4,5 | 6", signed, "continuous"],
    [["add c", "remove b", "undo b"], "1,2 | *,4 | 5,6 | 7", signed, "continuous"],
    // Print's count holds the sign-marked notes: the later chapters follow it, not the numbers alone.
    [["remove b"], "1,2 |  | 3 | 4", [["1", "2"], ["*"], ["4"], ["5"]], "continuous"],
    [["add a"], "1,2,3 | *,5 | 6 | 7", signed, "continuous"],
    // A note's redo after an earlier chapter's Remove takes the number print's count gives it there.
    [["add b", "undo b", "remove a", "redo b"], "1 | 2,* | 4 | 5", signOnly, "continuous"],
    // A later chapter's editor kept while an earlier note moved its numbers follows its own Remove from them.
    [["open c", "add b", "remove c"], "1,2 | 3,4 | 5 | 6"],
    // Notes cut and kept for their undo hold no number the later chapters are measured from: not
    // in print's count, nor once an earlier chapter's added note has passed their numbers.
    [["cut d", "cut c", "add a", "add c", "add b"], "1,2,3 | 4,* | 6 | ", signOnly, "continuous"],
    [["open c", "cut1 d", "remove a", "cut c", "add b", "undo d", "remove b"], "1 | 2 |  | 3"],
    // A note cut from a chapter after a sign-marked note comes back where print counts it.
    [["cut1 d", "cut c", "add a", "undo c"], "1,2,3 | * | 5 | ", signOnly, "continuous"],
    [["cut c", "cut d", "add b", "undo c"], "1,2 | 3,* | 5 | ", signOnly, "continuous"],
    // A pasted note keeping its own number: the later chapters move on past it, and every count
    // after it (an add, a second paste, a Remove) goes on from there.
    ...[[["paste a", "add c"], "98 | 99,100 | 101,102 | 103"], [["paste a", "paste b"], "98 | 99,100,101 | 102 | 103"],
      [["paste a", "remove b"], "98 | 99 | 100 | 101"]].map((row) => [...row, [[], ["1", "2"], ["3"], ["4"]]]),
  ];
  for (const [steps, ends, markers, scheme] of rows) {
    const book = fourNotedChapters(markers, scheme);
    for (const [i, s] of steps.entries()) {
      book.step(...s.split(" "));
      assert.equal(book.sound(), null, steps.slice(0, i + 1).join(", "));
    }
    assert.equal(book.numbers(), ends, steps.join(", "));
  }
  // Random runs, the same on every machine.
  let seed = 11;
  const pick = (list) => {
    seed ^= seed << 13; seed ^= seed >>> 17; seed ^= seed << 5;
    return list[(seed >>> 0) % list.length];
  };
  for (let run = 0; run < 400; run += 1) {
    const book = fourNotedChapters(), steps = [];
    for (let i = 0; i < 8; i += 1) {
      steps.push(`${pick(["add", "undo", "redo", "remove"])} ${pick(["a", "b", "c", "d"])}`);
      book.step(...steps.at(-1).split(" "));
      assert.equal(book.sound(), null, steps.join(", "));
    }
  }
});

test("a later chapter's list calls move with their notes when an earlier chapter's note moves the numbers, its editor kept or not", () => {
  for (const opened of [false, true]) {
    const book = fourNotedChapters();
    // Chapter c calls its first note from a list item.
    const c = book.sections[2], [para] = c.nodes;
    c.nodes.splice(0, 1, { ...para, runs: para.runs.filter((r) => r.footnoteRef !== "c4") },
      { kind: "List", id: "lc", items: [{ runs: [{ text: "Grain" }, { text: "4", footnoteRef: "c4" }] }] });
    if (opened) book.step("open", "c");
    book.step("add", "a");
    const calls = [];
    JSON.stringify(book.sections.map((s) => s.nodes), (k, v) => { if (["c4", "c5"].includes(v?.footnoteRef)) calls.push(`${v.footnoteRef}:${v.text}`); return v; });
    assert.deepEqual([book.numbers(), calls], ["1,2,3 | 4 | 5,6 | 7", ["c5:6", "c4:5"]], opened ? "opened before" : "never opened");
  }
});

test("a note card's Remove takes its call with it, in one undo step; words carrying a call keep their words", () => {
  const blocks = [
    { kind: "paragraph", id: "p", runs: [{ text: "The toll was first taken at Elsinore" }, { text: "2", footnoteRef: "n2" },
      { text: " by " }, { text: "the registers", footnoteRef: "n3" }, { text: "." }] },
    { kind: "List", id: "l", items: [{ runs: [{ text: "Grain" }, { text: "2", footnoteRef: "n2" }] }] },
    { kind: "Footnote", id: "n2", marker: "2", content: [{ text: "Sound dues." }] },
    { kind: "Footnote", id: "n3", marker: "3", content: [{ text: "Rigsarkivet." }] },
  ];
  let state = EditorState.create({ doc: docFromBlocks(blocks), plugins: [history()] });
  const cardAt = (id) => { let at = null; state.doc.forEach((n, pos) => { if (n.attrs.block?.id === id) at = pos; }); return at; };
  const read = () => blocksFromDoc(state.doc).map((b) => b.marker ?? (b.runs ?? b.items.flatMap((i) => i.runs)).map((r) => (r.footnoteRef ? `[${r.text}]` : r.text)).join(""));

  // A list item's call goes with the note too.
  state = state.apply(removeCard(state, cardAt("n2")));
  assert.deepEqual(read(), ["The toll was first taken at Elsinore by [the registers].", "Grain", "3"]);
  state = state.apply(removeCard(state, cardAt("n3")));
  assert.deepEqual(read(), ["The toll was first taken at Elsinore by the registers.", "Grain"]);
  undo(state, (tr) => { state = state.apply(tr); });
  undo(state, (tr) => { state = state.apply(tr); });
  assert.deepEqual(blocksFromDoc(state.doc), blocks);
});

test("in a book of sign-marked notes, notes added in two chapters count on when the design numbers notes through the book", () => {
  // Under a chosen scheme print numbers the sign-marked notes too (1 and 3 through the book), and
  // the room counts them; the room keeps their signs.
  for (const [noteNumbering, ends] of [["continuous", "2,* | 4,*"], [undefined, "1,* | 1,*"], ["per_chapter", "2,* | 2,*"]]) {
    const chapter = (id) => ({ kind: "chapter", id, title: id, nodes: [
      { kind: "paragraph", id: `p${id}`, runs: [{ text: "Word" }, { text: "*", footnoteRef: `s${id}` }, { text: "." }] },
      { kind: "Footnote", id: `s${id}`, marker: "*", content: [{ text: "A sign." }] }] });
    const sections = [chapter("a"), chapter("b")];
    const room = { book: { sections, styleProfiles: [{ id: "s", noteNumbering }], activeStyleProfileId: "s" }, states: new Map(),
      laterNotes: new Map(), current: null, pending: { size: 0, has: () => false }, status() {}, chapterReset() {} };
    for (const name of ["flush", "keptFor", "insertNote", "otherChaptersNoteNumbers", "followLaterNotes"]) room[name] = Room.prototype[name].bind(room);
    for (const s of sections) {
      room.flush(room.current);
      room.current = s;
      const kept = room.keptFor(s);
      room.view = { get state() { return kept.state; }, nodeDOM: () => null, focus() {},
        dispatch(tr) { kept.state = kept.state.apply(tr); if (tr.docChanged) room.followLaterNotes(s, kept); } };
      room.view.dispatch(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, 6)));  // after the sign's call
      room.insertNote("Footnote");
    }
    room.flush(room.current);
    assert.equal(sections.map((s) => s.nodes.filter((b) => b.kind === "Footnote").map((b) => b.marker).join(",")).join(" | "), ends, noteNumbering);
  }
});

test("under \"From 1 again in each chapter\" a note added to a book numbered through counts from 1 in its chapter, as print does", () => {
  // Stored markers 1,2 | 3 | 4,5 | 6, as an imported book has them; the note goes before b's call.
  // Every chapter shows the scheme's numbers; only the edited one stores them. The last row's book
  // is stored from 1 in each chapter.
  const perChapter = [["1", "2"], ["1"], ["1", "2"], ["1"]];
  for (const [noteNumbering, ends, stored, from = [["1", "2"], ["3"], ["4", "5"], ["6"]]] of [
    ["per_chapter", "1,2 | 1,2 | 1,2 | 1", "1,2 | 1,2 | 4,5 | 6"],
    ["continuous", "1,2 | 3,4 | 5,6 | 7"], [undefined, "1,2 | 3,4 | 5,6 | 7"],
    ["continuous", "1,2 | 3,4 | 5,6 | 7", "1,2 | 3,4 | 1,2 | 1", perChapter]]) {
    const chapter = (id, markers) => ({ kind: "chapter", id, title: id, nodes: [
      { kind: "paragraph", id: `p${id}`, runs: [{ text: "Word" }, ...markers.flatMap((m) => [{ text: m, footnoteRef: `${id}${m}` }, { text: " w" }])] },
      ...markers.map((m) => ({ kind: "Footnote", id: `${id}${m}`, marker: m, content: [{ text: m }] }))] });
    const sections = ["a", "b", "c", "d"].map((id, i) => chapter(id, from[i]));
    const room = { book: { sections, styleProfiles: [{ id: "s", noteNumbering }], activeStyleProfileId: "s" }, states: new Map(),
      laterNotes: new Map(), current: sections[1], pending: { size: 0, has: () => false }, status() {}, chapterReset() {} };
    for (const name of ["flush", "keptFor", "insertNote", "otherChaptersNoteNumbers", "followLaterNotes"]) room[name] = Room.prototype[name].bind(room);
    const kept = room.keptFor(sections[1]);
    room.view = { get state() { return kept.state; }, nodeDOM: () => null, focus() {}, updateState() {},
      dispatch(tr) { kept.state = kept.state.apply(tr); if (tr.docChanged) room.followLaterNotes(sections[1], kept); } };
    room.view.dispatch(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, 3)));
    room.insertNote("Footnote");
    const shown = sections.map((s) => {
      const calls = [], cards = [];
      room.keptFor(s).state.doc.descendants((n) => {
        if (n.type === schema.nodes.note_call) calls.push(n.attrs.text);
        if (n.type === schema.nodes.card) cards.push(n.attrs.block.marker);
      });
      assert.deepEqual(calls, cards, s.id);
      return cards.join(",");
    });
    assert.equal(shown.join(" | "), ends, String(noteNumbering));
    const markers = sections.map((s) => { room.flush(s); return s.nodes.filter((b) => b.kind === "Footnote").map((b) => b.marker).join(","); });
    assert.equal(markers.join(" | "), stored ?? ends, String(noteNumbering));
  }
});

test("under a chosen scheme the room numbers a chapter's notes among sign-marked notes and citation notes as print does", () => {
  // The fixture's `printed` is what print gives each note (tests/export/citation_notes_oracle_test.cpp
  // reads it from the PDF); the room shows those numbers on the notes marked by numbers.
  const book = JSON.parse(readFileSync(`${process.env.SORVEL_SOURCE_DIR}/tests/fixtures/notes/scheme_numbers.json`, "utf8"));
  const noted = notedCitations(book.apparatus);
  for (const [scheme, printed] of Object.entries(book.printed)) {
    assert.deepEqual(Object.fromEntries(schemeNoteNumbers(book.sections, "Footnote", scheme, noted)), printed, scheme);
    const sections = structuredClone(book.sections);
    const room = { book: { sections, styleProfiles: [{ id: "s", noteNumbering: scheme }], activeStyleProfileId: "s" },
      states: new Map(), pending: { size: 0, has: () => false }, notedCitations: noted };
    for (const name of ["flush", "keptFor"]) room[name] = Room.prototype[name].bind(room);
    const shown = sections.map((s) => {
      const calls = new Map(), cards = [];
      room.keptFor(s).state.doc.descendants((n) => {
        if (n.type === schema.nodes.note_call) calls.set(n.attrs.keys.footnoteRef, n.attrs.text);
        if (n.type === schema.nodes.card && n.attrs.block.kind === "Footnote") cards.push(n.attrs.block);
      });
      for (const card of cards) if (calls.has(card.id)) assert.equal(calls.get(card.id), card.marker, `${scheme} ${card.id}`);
      return cards.map((c) => c.marker).join(",");
    });
    const at = (id) => String(printed[id]);
    assert.equal(shown.join(" | "), `${at("n1")},*,${at("n2")} | ${at("n3")}`, scheme);
    // The sign stays stored; on its call and its card the room shows print's number; "As written"
    // shows the sign.
    for (const name of ["signsScheme", "otherChaptersNoteNumbers"]) room[name] = Room.prototype[name].bind(room);
    const state = room.keptFor(sections[0]).state;
    const signs = () => state.plugins.flatMap((p) => p.props.decorations?.call(p, state)?.find() ?? [])
      .filter((d) => printedOf(d) !== undefined).sort((a, b) => a.from - b.from).map((d) => [d.from === d.to ? "call" : "card", printedOf(d)]);
    assert.deepEqual(signs(), [["call", printed.ns], ["card", printed.ns]], scheme);
    room.book.styleProfiles[0].noteNumbering = undefined;
    assert.deepEqual(signs(), [], `${scheme}, then as written`);
  }
  // A note added there is numbered among them too: after the table's paragraph's call in the first
  // chapter, and at the start of the second, before its citation.
  for (const [scheme, chapter, end, ends] of [["per_chapter", 0, true, "5,1,*,4 | 2"], ["continuous", 0, true, "5,1,*,4 | 7"],
    ["continuous", 1, false, "1,*,4 | 5,7"], ["per_chapter", 1, false, "1,*,4 | 1,3"]]) {
    const sections = structuredClone(book.sections);
    const room = { book: { sections, styleProfiles: [{ id: "s", noteNumbering: scheme }], activeStyleProfileId: "s" }, states: new Map(),
      laterNotes: new Map(), current: sections[chapter], pending: { size: 0, has: () => false }, notedCitations: noted,
      status() {}, chapterReset() {} };
    for (const name of ["flush", "keptFor", "insertNote", "otherChaptersNoteNumbers", "followLaterNotes"]) room[name] = Room.prototype[name].bind(room);
    const kept = room.keptFor(sections[chapter]);
    room.view = { get state() { return kept.state; }, nodeDOM: () => null, focus() {}, updateState() {},
      dispatch(tr) { kept.state = kept.state.apply(tr); if (tr.docChanged) room.followLaterNotes(sections[chapter], kept); } };
    let at = 1;
    if (end) kept.state.doc.forEach((n, pos) => { if (n.attrs.src?.id === "p2") at = pos + n.nodeSize - 1; });
    room.view.dispatch(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, at)));
    room.insertNote("Footnote");
    room.flush(sections[chapter]);
    const shown = sections.map((s) => room.keptFor(s).state.doc.children.filter((n) => n.attrs.block?.kind === "Footnote")
      .map((n) => n.attrs.block.marker).join(","));
    assert.equal(shown.join(" | "), ends, `${scheme} in ${chapter} at ${at}`);
  }
  // The citations are read from the apparatus after the first chapter is shown: under a chosen
  // scheme the chapter, still unedited, is shown again with their numbers; under "As written" not.
  for (const [scheme, again] of [["per_chapter", 1], [undefined, 0], ["continuous", 1]]) {
    const sections = structuredClone(book.sections);
    const room = { book: { sections, styleProfiles: [{ id: "s", noteNumbering: scheme }], activeStyleProfileId: "s" },
      states: new Map(), pending: { size: 0, has: () => false }, notedCitations: null, current: sections[0], view: {}, shown: 0 };
    for (const name of ["flush", "keptFor", "takeNotedCitations", "showSchemeNumbers"]) room[name] = Room.prototype[name].bind(room);
    room.showAgain = () => { room.shown += 1; room.states.delete(room.current); room.keptFor(room.current); };
    room.keptFor(sections[0]);
    room.takeNotedCitations(book.apparatus);
    room.takeNotedCitations(book.apparatus);
    assert.equal(room.shown, again, String(scheme));
  }
  // Print reads calls in the runs of running text only (a list's items among them), never in a
  // heading, and none in a story document with redacted ranges.
  const call = (ref) => ({ text: "9", footnoteRef: ref });
  const sections = [{ kind: "chapter", id: "c", title: "c", nodes: [
    { kind: "heading", id: "h", level: 1, text: "9", runs: [call("inHeading")] },
    { kind: "StoryDocument", id: "d", variant: "memo", runs: [call("redacted")], redactedRanges: [{ start: 0, end: 1 }] },
    { kind: "List", id: "l", listType: "bulleted", items: [{ runs: [{ text: "An item" }, call("inList")] }] },
    { kind: "block_quote", id: "q", runs: [call("quoted")] },
    ...["inHeading", "redacted", "inList", "quoted"].map((id) => ({ kind: "Footnote", id, marker: "9", content: [] }))] }];
  assert.deepEqual(Object.fromEntries(schemeNoteNumbers(sections, "Footnote", "per_chapter")), { inList: 1, quoted: 2 });
  // A note added at the end of the quotation counts them too; one added before the list moves the
  // list's call with its note.
  const room = { book: { sections, styleProfiles: [{ id: "s", noteNumbering: "per_chapter" }], activeStyleProfileId: "s" },
    states: new Map(), laterNotes: new Map(), current: sections[0], pending: { size: 0, has: () => false }, status() {}, chapterReset() {} };
  for (const name of ["flush", "keptFor", "insertNote", "otherChaptersNoteNumbers", "followLaterNotes"]) room[name] = Room.prototype[name].bind(room);
  const kept = room.keptFor(sections[0]);
  room.view = { get state() { return kept.state; }, nodeDOM: () => null, focus() {}, dispatch(tr) { kept.state = kept.state.apply(tr); } };
  let end = 0;
  kept.state.doc.forEach((n, pos) => { if (n.type === schema.nodes.block_quote) end = pos + n.nodeSize - 1; });
  room.view.dispatch(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, end)));
  room.insertNote("Footnote");
  const quote = blocksFromDoc(kept.state.doc).find((b) => b.id === "q");
  assert.deepEqual(quote.runs.map((r) => r.text), ["2", "3"]);
  let opening = 0;
  kept.state.doc.forEach((n, pos) => { if (n.type === schema.nodes.heading) opening = pos + n.nodeSize + 1; });
  room.view.dispatch(kept.state.tr.insert(opening - 1, schema.nodes.paragraph.create(null, schema.text("First"))));
  room.view.dispatch(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, opening + 5)));
  room.insertNote("Footnote");
  const blocks = blocksFromDoc(kept.state.doc);
  const list = blocks.find((b) => b.id === "l").items[0].runs[1], listNote = blocks.find((b) => b.id === "inList");
  assert.deepEqual([list.text, listNote.marker, blocks.find((b) => b.id === "q").runs.map((r) => r.text).join(",")], ["2", "2", "3,4"]);
});

test("under a chosen scheme a call shows its sign-marked note's printed number only where print renumbers it: a run that is the note's mark", (t) => {
  const saved = globalThis.document;
  installDocument();
  t.after(() => { globalThis.document = saved; });
  // Print renumbers a run whose trimmed text is its note's stored marker, in running text (not a
  // heading); words carrying the reference stay, and a second call to a note numbered in an earlier
  // chapter shows that number. `text`: each chapter's text as the room shows it; `cards`: "Printed as".
  const p = (id, ...runs) => ({ kind: "paragraph", id, runs: runs.map((r) => (Array.isArray(r) ? { text: r[0], footnoteRef: r[1] } : { text: r })) });
  const fn = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: id }] });
  const chapter = (id, ...nodes) => ({ kind: "chapter", id, title: id, nodes });
  const rows = [
    ["words carrying the reference", "continuous", [chapter("c1", p("p", "a", ["1", "n1"], "b ", ["the ledgers", "s1"], " c", [" * ", "s1"]), fn("n1", "1"), fn("s1", "*"))],
      ["a1b the ledgers c 2 "], ["s1=2"]],
    ["a note with no mark", "continuous", [chapter("c1", p("p", "x", ["1", "n1"], "b", ["a", "s1"]), fn("n1", "1"), fn("s1", ""))],
      ["x1ba"], ["s1=2"]],
    ["a mark changed on the card only", "per_chapter", [chapter("c1", p("p", "Dues", ["*", "s1"]), fn("s1", "†"))], ["Dues*"], ["s1=1"]],
    ["a heading's call", "continuous", [chapter("c1", { kind: "heading", id: "h", level: 2, text: "Tolls*", runs: [{ text: "Tolls" }, { text: "*", footnoteRef: "s1" }] },
      p("p", "Dues", ["*", "s1"]), fn("s1", "*"))], ["Tolls*", "Dues1"], ["s1=1"]],
    ...["continuous", "per_chapter"].map((scheme) => [`an earlier chapter's sign note called again, ${scheme}`, scheme,
      [chapter("c1", p("p1", "a", ["*", "s1"], "b", ["2", "n1"]), fn("s1", "*"), fn("n1", "2")),
        chapter("c2", p("p2", "again", ["*", "s1"], "c", [scheme === "continuous" ? "3" : "1", "n2"]), fn("n2", scheme === "continuous" ? "3" : "1"))],
      ["a1b2", scheme === "continuous" ? "again1c3" : "again1c1"], ["s1=1", ""]]),
    // A card's record calling a note (a list's item, an epigraph's or a letter's words) keeps the
    // mark in its field; the card names the number print gives it.
    ["calls inside a card", "continuous", [chapter("c1", p("p", "a", ["1", "n1"]),
      { kind: "List", id: "l", items: [{ runs: [{ text: "Grain" }, { text: "*", footnoteRef: "s1" }] }, { runs: [{ text: "Salt" }, { text: "the tolls", footnoteRef: "s2" }] }] },
      { kind: "Epigraph", id: "e", runs: [{ text: "Dues" }, { text: " * ", footnoteRef: "s2" }] },
      { kind: "Letter", id: "t", letterType: "personal", runs: [{ text: "Dear" }, { text: "†", footnoteRef: "s3" }] },
      fn("n1", "1"), fn("s1", "*"), fn("s2", "*"), fn("s3", "†"))],
    ["a1"], ["l Note “*” printed as 2,e Note “*” printed as 3,t Note “†” printed as 4,s1=2,s2=3,s3=4"]],
  ];
  const got = {}, want = {};
  for (const [name, scheme, sections, text, cards] of rows) {
    const room = { book: { sections, styleProfiles: [{ id: "s", noteNumbering: scheme }], activeStyleProfileId: "s" },
      states: new Map(), pending: { size: 0, has: () => false }, notedCitations: new Set() };
    for (const method of ["flush", "keptFor", "signsScheme", "otherChaptersNoteNumbers"]) room[method] = Room.prototype[method].bind(room);
    const shownText = [], shownCards = [];
    for (const section of sections) {
      const state = room.keptFor(section).state;
      const decorations = state.plugins.flatMap((pl) => pl.props.decorations?.call(pl, state)?.find() ?? []);
      const hidden = (pos) => decorations.some((d) => d.type.attrs?.class === "sign-as-written" && d.from <= pos && pos < d.to);
      const cardsHere = [];
      state.doc.descendants((node, pos) => {
        if (node.type === schema.nodes.card) {
          const printed = printedOf(decorations.find((d) => d.from === pos && printedOf(d) !== undefined));
          if (printed !== undefined) cardsHere.push(`${node.attrs.block.id}=${printed}`);
          if (node.attrs.block.kind !== "Footnote") {
            const card = new CardView(node, {}, () => pos, {}, decorations.filter((d) => d.from === pos));
            for (const said of card.dom.querySelectorAll(".card-printed")) cardsHere.push(`${node.attrs.block.id} ${said.textContent}`);
          }
          return false;
        }
        if (!node.isTextblock) return true;
        let out = "";
        node.forEach((child, offset) => {
          const at = pos + 1 + offset;
          out += decorations.filter((d) => d.from === at && d.to === at && printedOf(d) !== undefined).map((d) => d.type.toDOM().textContent).join("");
          if (!hidden(at)) out += child.isText ? child.text : child.attrs.text;
        });
        shownText.push(out);
        return false;
      });
      shownCards.push(cardsHere.join(","));
    }
    got[name] = [shownText.join(" | "), shownCards.join(" | ")];
    want[name] = [text.join(" | "), cards.join(" | ")];
  }
  assert.deepEqual(got, want);
});

test("a card's printed numbers are drawn again when an edit elsewhere moves the count", (t) => {
  const saved = { document: globalThis.document, getComputedStyle: globalThis.getComputedStyle, innerWidth: globalThis.innerWidth, innerHeight: globalThis.innerHeight };
  t.after(() => Object.assign(globalThis, saved));
  Object.assign(globalThis, { getComputedStyle: () => ({}), innerWidth: 1280, innerHeight: 800 });
  const page = parseHTML("<!doctype html><html><head></head><body><div id=place></div></body></html>");
  const rect = { left: 0, right: 0, top: 0, bottom: 0, width: 0, height: 0 };
  Object.assign(page.document, { getSelection: () => ({ rangeCount: 0, removeAllRanges() {}, addRange() {}, collapse() {}, extend() {} }),
    createRange: () => ({ setStart() {}, setEnd() {}, getClientRects: () => [rect], getBoundingClientRect: () => rect }) });
  Object.assign(page.HTMLElement.prototype, { getClientRects: () => [rect], getBoundingClientRect: () => rect });
  globalThis.document = page.document;
  const doc = docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "Toll" }, { text: "*", footnoteRef: "s" }] },
    { kind: "Epigraph", id: "e", runs: [{ text: "Grain" }, { text: "*", footnoteRef: "s" }] },
    { kind: "Footnote", id: "s", marker: "*", content: [{ text: "Dues." }] }]);
  let count = { start: 1, seen: new Map(), markers: new Map(), noted: new Set() };
  const view = chapterView(page.document.getElementById("place"), chapterState(doc, null, undefined, undefined, () => count), { onChange() {} });
  const heads = () => [...view.dom.querySelectorAll(".card-printed")].map((h) => h.textContent);
  assert.deepEqual(heads(), ["Note “*” printed as 1", "Printed as 1"]);
  // The fields stay as they are, the author's keyboard in them.
  const fields = [...view.dom.querySelectorAll(".card textarea")];
  count = { ...count, start: 5 };  // a note added in an earlier chapter
  view.dispatch(view.state.tr.insertText("x", 1));
  assert.deepEqual(heads(), ["Note “*” printed as 5", "Printed as 5"]);
  assert.deepEqual(fields.map((f) => view.dom.contains(f)), [true, true], "the fields kept");
  // The author deletes the call's mark in the epigraph's words and types on.
  const [words] = fields;
  for (const value of ["Grain", "Grainqq"]) {
    words.value = value;
    words.dispatchEvent(new page.Event("input"));
  }
  assert.deepEqual(heads(), ["Printed as 5"]);
  assert.ok(view.dom.contains(words), "the field kept while the author types");
  assert.deepEqual(blocksFromDoc(view.state.doc)[1].runs.map((r) => r.text).join(""), "Grainqq");
  view.destroy();
});

// A page for a chapter view whose card fields take the keyboard: the element focused is the
// page's active one while it stays in the page, and a field's caret goes to its end when its
// value is set, as in a browser.
function typingPage(t) {
  const saved = { document: globalThis.document, getComputedStyle: globalThis.getComputedStyle, innerWidth: globalThis.innerWidth, innerHeight: globalThis.innerHeight };
  t.after(() => Object.assign(globalThis, saved));
  Object.assign(globalThis, { getComputedStyle: () => ({}), innerWidth: 1280, innerHeight: 800 });
  const page = parseHTML("<!doctype html><html><head></head><body><div id=place></div></body></html>");
  const rect = { left: 0, right: 0, top: 0, bottom: 0, width: 0, height: 0 };
  let active = null;
  Object.assign(page.document, { getSelection: () => ({ rangeCount: 0, removeAllRanges() {}, addRange() {}, collapse() {}, extend() {} }),
    createRange: () => ({ setStart() {}, setEnd() {}, getClientRects: () => [rect], getBoundingClientRect: () => rect }) });
  Object.defineProperty(page.document, "activeElement", { get: () => (active?.isConnected ? active : page.document.body) });
  Object.assign(page.HTMLElement.prototype, { getClientRects: () => [rect], getBoundingClientRect: () => rect, focus() { active = this; } });
  // As in a browser, an element taken out of the page loses the keyboard, even when it is put
  // back elsewhere at once (a card the view moves).
  const { remove } = page.Element.prototype;
  page.Element.prototype.remove = function () {
    if (this.isConnected && this.contains(active)) active = null;
    return remove.call(this);
  };
  t.after(() => { page.Element.prototype.remove = remove; });
  for (const Field of [page.HTMLTextAreaElement, page.HTMLInputElement].filter((f) => !f.prototype.setSelectionRange)) {
    const value = Object.getOwnPropertyDescriptor(Field.prototype, "value") ?? { get() { return this.getAttribute("value") ?? ""; }, set(v) { this.setAttribute("value", v); } };
    Object.defineProperty(Field.prototype, "value", { configurable: true, get: value.get, set(v) {
      value.set.call(this, v);
      this.selectionStart = this.selectionEnd = String(v).length;
    } });
    Field.prototype.setSelectionRange = function (start, end) { Object.assign(this, { selectionStart: start, selectionEnd: end }); };
  }
  globalThis.document = page.document;
  // A letter typed where the page's keyboard is: into the active field at its caret, or lost.
  const type = (letter) => {
    const field = page.document.activeElement;
    if (!("selectionStart" in field)) return false;
    const { value, selectionStart: from, selectionEnd: to } = field;
    field.value = value.slice(0, from) + letter + value.slice(to);
    field.setSelectionRange(from + 1, from + 1);
    field.dispatchEvent(new page.Event("input"));
    return true;
  };
  // A key pressed as a browser takes it: Backspace, Delete or a letter over the selection, told
  // first (beforeinput, while the field still holds its text and caret) and then done.
  const press = (key) => {
    const field = page.document.activeElement;
    const { value, selectionStart: from, selectionEnd: to } = field;
    const [start, end, put] = from !== to ? [from, to, key.length === 1 ? key : ""]
      : key === "Backspace" ? [Math.max(0, from - 1), from, ""] : key === "Delete" ? [from, Math.min(value.length, from + 1), ""] : [from, from, key];
    field.dispatchEvent(new page.Event("beforeinput", { bubbles: true }));
    field.value = value.slice(0, start) + put + value.slice(end);
    field.setSelectionRange(start + put.length, start + put.length);
    field.dispatchEvent(new page.Event("input", { bubbles: true }));
  };
  // The browser's own undo or redo ("historyUndo", "historyRedo"), told while the caret stands
  // where the author left it, then its text put back and the caret at `at`.
  const history = (inputType, value, at) => {
    const field = page.document.activeElement;
    const told = (name) => Object.assign(new page.Event(name, { bubbles: true }), { inputType });
    field.dispatchEvent(told("beforeinput"));
    field.value = value;
    field.setSelectionRange(at, at);
    field.dispatchEvent(told("input"));
  };
  return { page, type, press, history };
}

test("letters typed in a card's field are all kept, and the keyboard with them, while the record changes under them", (t) => {
  const { page, type } = typingPage(t);
  // The epigraph calls its own numbered note; between the author's letters its number moves (a
  // note added before it, one in an earlier chapter, that one removed again) and a guest edits
  // the card: its other field, then the very words being typed in, before the author's caret.
  const doc = docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "Toll" }, { text: "8", footnoteRef: "n1" }] },
    { kind: "Epigraph", id: "e", runs: [{ text: "Grain" }, { text: "9", footnoteRef: "n2" }, { text: " and salt" }], source: "Annals" },
    { kind: "Footnote", id: "n1", marker: "8", content: [{ text: "Dues." }] }, { kind: "Footnote", id: "n2", marker: "9", content: [{ text: "Tolls." }] }]);
  const view = chapterView(page.document.getElementById("place"), chapterState(doc), { onChange() {} });
  const cardAt = (id) => {
    let at;
    view.state.doc.forEach((n, pos) => { if (n.attrs.block?.id === id) at = pos; });
    return at;
  };
  const guest = (change) => {
    const pos = cardAt("e");
    view.dispatch(view.state.tr.setNodeMarkup(pos, null, { block: change(view.state.doc.nodeAt(pos).attrs.block) }));
  };
  const moves = [
    ["an earlier chapter's note added", () => view.dispatch(shiftTransaction(view.state, "Footnote", 1))],
    ["a note added before it", () => view.dispatch(insertNumberedNote(view.state, view.state.doc.resolve(2), { kind: "Footnote", id: "n0", content: [] }))],
    ["that note removed", () => view.dispatch(removeCard(view.state, cardAt("n0")))],
    ["a guest's edit of its source", () => guest((b) => ({ ...b, source: "Annals, vol. 2" }))],
    ["a guest's words before the caret", () => guest((b) => ({ ...b, runs: [{ text: "Fine " }, ...b.runs] }))],
  ];
  const words = view.dom.querySelector(".card[data-kind=Epigraph] textarea");
  words.focus();
  words.setSelectionRange(10, 10);  // after "Grain9 and"
  const lost = [], steps = [];
  for (const [i, letter] of [..." oily!"].entries()) {
    if (!type(letter)) lost.push(letter);
    if (i < moves.length) {
      moves[i][1]();
      steps.push([moves[i][0], blocksFromDoc(view.state.doc).find((b) => b.id === "e").runs.map((r) => r.text).join("|")]);
    }
  }
  const epigraph = blocksFromDoc(view.state.doc).find((b) => b.id === "e");
  assert.deepEqual({ lost, text: epigraph.runs.map((r) => r.text).join("|"), source: epigraph.source,
    call: epigraph.runs.find((r) => r.footnoteRef)?.footnoteRef, kept: page.document.activeElement === words,
    shown: [words.value, view.dom.querySelector(".card[data-kind=Epigraph] input")?.value] },
  { lost: [], text: "Fine |Grain|10| and oily! salt", source: "Annals, vol. 2", call: "n2", kept: true,
    shown: ["Fine Grain10 and oily! salt", "Annals, vol. 2"] });
  assert.deepEqual(steps, [["an earlier chapter's note added", "Grain|10| and  salt"], ["a note added before it", "Grain|11| and o salt"],
    ["that note removed", "Grain|10| and oi salt"], ["a guest's edit of its source", "Grain|10| and oil salt"],
    ["a guest's words before the caret", "Fine |Grain|10| and oily salt"]]);
  view.destroy();
});

// Two cards that carry one identifier (a book saved so, a copy put in by a guest) are two cards:
// the one being typed in keeps its element and the keyboard when the other is drawn anew.
test("two cards with one identifier each keep their own element and record while the author types in one", (t) => {
  const { page, type } = typingPage(t);
  const epigraphs = (view) => [...view.dom.querySelectorAll(".card[data-kind=Epigraph] textarea")];
  const texts = (view) => view.state.doc.content.content.filter((n) => n.attrs.block?.kind === "Epigraph")
    .map((n) => n.attrs.block.runs.map((r) => r.text).join(""));
  const at = (view, id) => { let p; view.state.doc.forEach((n, pos) => { if (n.attrs.block?.id === id) p = pos; }); return p; };
  const rows = [
    ["the other one renumbered by a note's Remove",
      [{ kind: "paragraph", id: "p", runs: [{ text: "Toll" }, { text: "1", footnoteRef: "n0" }] },
        { kind: "Footnote", id: "n0", marker: "1", content: [{ text: "a" }] },
        { kind: "Epigraph", id: "e", runs: [{ text: "First" }, { text: "2", footnoteRef: "n1" }] },
        { kind: "Epigraph", id: "e", runs: [{ text: "Second" }] },
        { kind: "Footnote", id: "n1", marker: "2", content: [{ text: "b" }] }], 1,
      (view) => view.dispatch(removeCard(view.state, at(view, "n0"))), ["First1", "Second!?"]],
    ["a copy of it put in before",
      [{ kind: "paragraph", id: "p", runs: [{ text: "Toll" }] }, { kind: "Epigraph", id: "e", runs: [{ text: "Grain" }] }], 0,
      (view) => view.dispatch(view.state.tr.insert(0, view.state.doc.nodeAt(at(view, "e")))), ["Grain!", "Grain!?"]],
  ];
  for (const [name, blocks, typed, change, want] of rows) {
    const view = chapterView(page.document.getElementById("place"), chapterState(docFromBlocks(blocks)), { onChange() {} });
    const words = epigraphs(view)[typed];
    words.focus();
    words.setSelectionRange(words.value.length, words.value.length);
    type("!");
    let error = null;
    try {
      change(view);
      type("?");
    } catch (e) { error = String(e); }
    assert.deepEqual({ error, texts: texts(view), shown: epigraphs(view).map((w) => w.value), kept: page.document.activeElement === words },
      { error: null, texts: want, shown: want, kept: true }, name);
    view.destroy();
    page.document.getElementById("place").replaceChildren();
  }
});

// However many cards carry one identifier, a letter typed after another step goes to the card
// being typed in, which keeps the keyboard; none of them is dropped or given another's record.
test("cards sharing one identifier: letters stay in the card being typed in through a note's Remove, an undo, a move", (t) => {
  const { page, type } = typingPage(t);
  const epigraphs = (view) => [...view.dom.querySelectorAll(".card[data-kind=Epigraph] textarea")];
  const texts = (view) => view.state.doc.content.content.filter((n) => n.attrs.block?.kind === "Epigraph")
    .map((n) => n.attrs.block.runs.map((r) => r.text).join(""));
  const at = (view, id, nth = 0) => { let p, k = 0; view.state.doc.forEach((n, pos) => { if (n.attrs.block?.id === id && k++ === nth) p = pos; }); return p; };
  const P = (calls) => ({ kind: "paragraph", id: "p", runs: [{ text: "Toll" }, ...calls] });
  const N = (id, marker, text) => ({ kind: "Footnote", id, marker, content: [{ text }] });
  const E = (text, call) => ({ kind: "Epigraph", id: "e", runs: [{ text }, ...(call ? [{ text: call[1], footnoteRef: call[0] }] : [])] });
  const removeNote = (id) => (view) => view.dispatch(removeCard(view.state, at(view, id)));
  const both = [P([{ text: "1", footnoteRef: "n0" }]), N("n0", "1", "a"), E("First", ["n1", "2"]), E("Second", ["n2", "3"]), N("n1", "2", "b"), N("n2", "3", "c")];
  const three = [P([{ text: "1", footnoteRef: "n0" }]), N("n0", "1", "a"), E("A", ["n1", "2"]), E("B"), E("C", ["n2", "3"]), N("n1", "2", "b"), N("n2", "3", "c")];
  const twoNoted = [P([]), E("First", ["n0", "1"]), E("Second", ["n1", "2"]), N("n0", "1", "a"), N("n1", "2", "b")];
  const rows = [
    ["a guest's copy of it put in, then a note's Remove", [P([{ text: "1", footnoteRef: "n0" }]), N("n0", "1", "a"), E("Grain", ["n1", "2"]), N("n1", "2", "b")], 0,
      [(view) => view.dispatch(view.state.tr.insert(at(view, "n0") + view.state.doc.nodeAt(at(view, "n0")).nodeSize, view.state.doc.nodeAt(at(view, "e")))),
        removeNote("n0")], ["Grain1!", "Grain1!??"], 1],
    ["both renumbered, typing in the first", both, 0, [removeNote("n0")], ["First1!?", "Second2"], 0],
    ["both renumbered, typing in the second", both, 1, [removeNote("n0")], ["First1", "Second2!?"], 1],
    ...[0, 1, 2].map((typed) => [`three of them, typing in number ${typed + 1}`, three, typed, [removeNote("n0")],
      ["A1", "B", "C2"].map((text, i) => (i === typed ? `${text}!?` : text)), typed]),
    ["the other one removed, then undone", twoNoted, 1, [(view) => view.dispatch(removeCard(view.state, at(view, "e", 0))), (view) => undo(view.state, view.dispatch)],
      ["First1", "Second2"], null], // no card is sure to be the one typed in: the keyboard leaves them
    ["moved to the end by a guest", [P([]), E("Grain"), { kind: "paragraph", id: "q", runs: [{ text: "End" }] }], 0,
      [(view) => { const pos = at(view, "e"), node = view.state.doc.nodeAt(pos); const tr = view.state.tr.delete(pos, pos + node.nodeSize); view.dispatch(tr.insert(tr.doc.content.size, node)); }],
      ["Grain!?"], 0],
    ["moved down by a guest who put words before the author's", [P([]), E("Grain"), { kind: "paragraph", id: "q", runs: [{ text: "End" }] }], 0,
      [(view) => {
        const pos = at(view, "e"), node = view.state.doc.nodeAt(pos), block = { ...node.attrs.block, runs: [{ text: "Old Grain!" }] };
        const tr = view.state.tr.delete(pos, pos + node.nodeSize);
        view.dispatch(tr.insert(tr.doc.content.size, node.type.create({ block })));
      }], ["Old Grain!?"], 0],
    // The room gives the card typed in an identifier of its own when it writes the chapter (the
    // other one of two keeps theirs): the card is drawn anew under it, in the same element.
    ...[0, 1].map((typed) => [`the ${typed ? "second" : "first"} of two given an identifier of its own as the chapter is written`,
      [P([]), E("First"), E("Second")], typed, [(view) => view.dispatch(keepIdentifiers(view.state, blocksFromDoc(view.state.doc)))],
      ["First", "Second"].map((text, i) => (i === typed ? `${text}!?` : text)), typed]),
    // Two cards of one identifier (two records, or one pasted twice), either moved by a guest (its
    // steps read from the wire) to the end, past the other or to the start while the author types
    // in either, in one step or as a removal and an insertion sent apart, its words changed by the
    // guest as it moves or not: the letters stay in the card typed in, which keeps the keyboard
    // and shows the guest's words beside the author's. A removal of the card typed in and the
    // insertion of another record apart cannot be told from a removal and a paste: the keyboard
    // leaves the cards.
    ...[["to the end", () => 3], ["past the other", (moved) => (moved ? 1 : 2)], ["to the start", () => 0]].flatMap(([where, to]) =>
      [0, 1].flatMap((moved) => [0, 1].flatMap((typed) => [["First", "Second"], ["Grain", "Grain"]].flatMap((words) =>
        [false, true].flatMap((reworded) => [false, true].map((apart) => {
          const order = ["P", 0, 1, "Q"], names = ["first", "second"];
          order.splice(to(moved), 0, ...order.splice(1 + moved, 1));
          const cards = order.filter((x) => typeof x === "number"), lost = reworded && apart && moved === typed;
          const shown = (x) => `${x === moved && reworded ? "New " : ""}${words[x]}${x === typed ? (lost ? "!" : "!?") : ""}`;
          return [`the ${names[moved]} of two${words[0] === words[1] ? " alike" : ""} moved ${where}${reworded ? " and reworded" : ""}${apart ? " in two steps" : ""}, typing in the ${names[typed]}`,
            [P([]), E(words[0]), E(words[1]), { kind: "paragraph", id: "q", runs: [{ text: "End" }] }], typed,
            [(view) => {
              const pos = at(view, "e", moved), { block } = view.state.doc.nodeAt(pos).attrs;
              const node = schema.nodeFromJSON({ type: "card", attrs: { block: reworded ? { ...block, runs: [{ text: `New ${block.runs[0].text}` }] } : structuredClone(block) } });
              let tr = view.state.tr.delete(pos, pos + node.nodeSize);
              if (apart) {
                view.dispatch(tr);
                tr = view.state.tr;
              }
              let into = tr.doc.content.size;
              tr.doc.forEach((_, p, k) => { if (k === to(moved)) into = p; });
              view.dispatch(tr.insert(into, node));
            }], cards.map(shown), lost ? null : cards.indexOf(typed)];
        })))))),
    // The card typed in removed by a guest, and the next change brings another record of its
    // identifier (a guest's paste, read from the wire): no move, the keyboard leaves the cards.
    ...[["another record of it pasted at the start", [P([]), { ...E("Grain"), source: "Annals" }, { kind: "paragraph", id: "q", runs: [{ text: "End" }] }],
      () => ({ kind: "Epigraph", id: "e", runs: [{ text: "Other" }], source: "Sagas" }), ["Other"]],
    ["the other of two alike copied to the start", [P([]), E("Grain"), E("Grain"), { kind: "paragraph", id: "q", runs: [{ text: "End" }] }],
      (view) => structuredClone(view.state.doc.nodeAt(at(view, "e")).attrs.block), ["Grain", "Grain"]]].map(([what, blocks, pasted, want]) =>
      [`removed by a guest, then ${what}`, blocks, 0, [(view) => {
        const pos = at(view, "e");
        view.dispatch(view.state.tr.delete(pos, pos + view.state.doc.nodeAt(pos).nodeSize));
        view.dispatch(view.state.tr.insert(0, schema.nodeFromJSON({ type: "card", attrs: { block: pasted(view) } })));
      }], want, null]),
  ];
  const seen = {}, wanted = {};
  for (const [name, blocks, typed, steps, want, shownAt] of rows) {
    const view = chapterView(page.document.getElementById("place"), chapterState(docFromBlocks(blocks)), { onChange() {} });
    const words = epigraphs(view)[typed];
    words.focus();
    words.setSelectionRange(words.value.length, words.value.length);
    type("!");
    let error = null;
    try {
      for (const step of steps) { step(view); type("?"); }
    } catch (e) { error = String(e); }
    seen[name] = { error, texts: texts(view), shown: epigraphs(view).map((w) => w.value), kept: page.document.activeElement === (epigraphs(view)[shownAt] ?? page.document.body) };
    wanted[name] = { error: null, texts: want, shown: want, kept: true };
    view.destroy();
    page.document.getElementById("place").replaceChildren();
  }
  assert.deepEqual(seen, wanted);
});

// A choice or a box of a card a guest moves (its steps read from the wire) keeps the keyboard
// there, as a text field does, and what the author chooses next goes into the card's record.
test("a choice or a box of a card a guest moves keeps the keyboard for the next choice", (t) => {
  const { page } = typingPage(t);
  // A choice holds the value it is given, as in a browser.
  const shown = Object.getOwnPropertyDescriptor(page.HTMLSelectElement.prototype, "value");
  Object.defineProperty(page.HTMLSelectElement.prototype, "value", { configurable: true, get() { return this.chosen ?? ""; }, set(v) { this.chosen = v; } });
  t.after(() => Object.defineProperty(page.HTMLSelectElement.prototype, "value", shown));
  const sign = { kind: "Sign", id: "s", text: "Toll", signStyle: "plain", compact: false };
  const talk = { kind: "TextConversation", id: "s", messages: [{ sender: "Ada", text: "Now?", isProtagonist: false }] };
  const rows = [
    ["a choice", sign, "[data-key=compact] select", (control) => { control.value = "yes"; }, (b) => b.compact, true],
    ["a box in an entry", talk, "[data-key=isProtagonist] input", (control) => { control.checked = true; }, (b) => b.messages[0].isProtagonist, true],
  ];
  // The card alone, moved; or one of two like cards (one record pasted twice), the other one moved
  // and the move undone.
  const cases = [["moved", 1, 0, false], ...[0, 1].map((typed) => [`the ${typed ? "second" : "first"} of two, the other moved and undone`, 2, typed, true])];
  const got = {}, want = {};
  for (const [name, block, selector, choose, chosen, value] of rows) {
    for (const [where, to] of [["to the end", (doc) => doc.content.size], ["to the start", () => 0]]) {
      for (const [what, copies, typed, undone] of cases) {
        const view = chapterView(page.document.getElementById("place"), chapterState(docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "Toll" }] },
          ...Array(copies).fill(block), { kind: "paragraph", id: "q", runs: [{ text: "End" }] }])), { onChange() {} });
        const control = view.dom.querySelectorAll(`.card ${selector}`)[typed];
        control.focus();
        const cards = [];
        view.state.doc.forEach((n, p) => { if (n.type.name === "card") cards.push(p); });
        const pos = cards[undone ? 1 - typed : typed], node = schema.nodeFromJSON(view.state.doc.nodeAt(pos).toJSON());
        const tr = view.state.tr.delete(pos, pos + node.nodeSize);
        view.dispatch(tr.insert(to(tr.doc), node));
        if (undone) undo(view.state, view.dispatch);
        const kept = page.document.activeElement === control;
        if (kept) {
          choose(control);
          control.dispatchEvent(new page.Event("change", { bubbles: true }));
        }
        const records = [];
        view.state.doc.forEach((n) => { if (n.type.name === "card") records.push(n.attrs.block); });
        got[`${name}, ${what} ${where}`] = { kept, chosen: records.map(chosen) };
        want[`${name}, ${what} ${where}`] = { kept: true, chosen: records.map((_, i) => (i === (undone ? typed : 0) ? value : chosen(block))) };
        view.destroy();
        page.document.getElementById("place").replaceChildren();
      }
    }
  }
  assert.deepEqual(got, want);
});

// A field left under "More fields" while absent is shown among the others once it has a value
// from elsewhere: drawn anew when the author is not in the card, moved there beside the field
// being typed in when they are.
test("an optional field given a value from elsewhere leaves \"More fields\", the field being typed in kept", (t) => {
  const { page, type } = typingPage(t);
  for (const focused of [false, true]) {
    const view = chapterView(page.document.getElementById("place"),
      chapterState(docFromBlocks([{ kind: "Epigraph", id: "e", runs: [{ text: "Grain" }] }])), { onChange() {} });
    const words = view.dom.querySelector(".card textarea");
    if (focused) words.focus();
    const block = view.state.doc.nodeAt(0).attrs.block;
    view.dispatch(view.state.tr.setNodeMarkup(0, null, { block: { ...block, source: "Annals" } }));
    const source = view.dom.querySelector(".card [data-key=source] input");
    const shown = { source: source?.value, inMore: !!source?.closest("details.more"),
      order: [...view.dom.querySelectorAll(".card .record-form > .field")].map((f) => f.dataset.key),
      work: !!view.dom.querySelector(".card details.more [data-key=work]") };
    if (focused) {
      type("s");
      Object.assign(shown, { kept: page.document.activeElement === words, typed: view.state.doc.nodeAt(0).attrs.block });
    }
    assert.deepEqual(shown, { source: "Annals", inMore: false, order: ["runs", "source"], work: true,
      ...(focused ? { kept: true, typed: { ...block, runs: [{ text: "Grains" }], source: "Annals" } } : {}) }, focused ? "typing" : "not typing");
    view.destroy();
    page.document.getElementById("place").replaceChildren();
  }
});

// The author's own undo and redo put the caret of the card typed in where the chapter's text puts
// its cursor: an undo where the key found it (after the letter a Backspace took, before the one a
// Delete took), a redo where the undo found it (after a letter redone).
test("after an undo or a redo in a card the next letter follows the letters it put back", (t) => {
  const { page, press } = typingPage(t);
  // The author's own move of the card to the end, in one step.
  const toEnd = (state, dispatch) => {
    const node = state.doc.nodeAt(0), tr = state.tr.delete(0, node.nodeSize);
    dispatch(tr.insert(tr.doc.content.size, node));
  };
  const rows = [
    ["a letter at the end undone and redone", 5, ["!"], [undo, redo], "Grain!?"],
    ["a letter inside undone and redone", 2, ["!"], [undo, redo], "Gr!?ain"],
    ["a Backspace undone", 5, ["Backspace"], [undo], "Grain?"],
    ["a letter undone", 5, ["!"], [undo], "Grain?"],
    ["a letter and the card's move after it undone and redone", 5, ["!"], [toEnd, undo, redo], "Grain!?"],
    ["a Delete at the end undone", 5, ["Delete"], [undo], "Grain?!", "Grain!"],
    ["a Delete inside undone", 2, ["Delete"], [undo], "Gr?ain"],
    ["a Backspace among like letters undone", 3, ["Backspace"], [undo], "Gra?an", "Graan"],
    ["two letters undone and redone", 5, ["!", "!"], [undo, redo], "Grain!!?"],
    // One undo taking back keys typed on from one place: the caret back where they began; keys
    // apart (the caret moved between them): where the author last had it, by the text.
    ["two Backspaces in a row undone", 5, ["Backspace", "Backspace"], [undo], "Grain?"],
    ["two letters typed on inside undone", 2, ["a", "b"], [undo], "Gr?ain"],
    ["a letter and a Delete at the start undone together", 5, ["!", 0, "Delete"], [undo], "?Grain"],
  ];
  const seen = {}, wanted = {};
  for (const [name, caret, keys, commands, want, epigraph = "Grain"] of rows) {
    const view = chapterView(page.document.getElementById("place"),
      chapterState(docFromBlocks([{ kind: "Epigraph", id: "e", runs: [{ text: epigraph }] }, { kind: "paragraph", id: "q", runs: [{ text: "End" }] }])), { onChange() {} });
    const words = view.dom.querySelector(".card textarea");
    words.focus();
    words.setSelectionRange(caret, caret);
    for (const key of keys) typeof key === "number" ? words.setSelectionRange(key, key) : press(key);
    for (const command of commands) command(view.state, view.dispatch);
    press("?");
    const card = view.dom.querySelector(".card textarea");
    seen[name] = { text: blocksFromDoc(view.state.doc).find((b) => b.id === "e").runs.map((r) => r.text).join(""), shown: card.value, kept: page.document.activeElement === card };
    wanted[name] = { text: want, shown: want, kept: true };
    view.destroy();
    page.document.getElementById("place").replaceChildren();
  }
  assert.deepEqual(seen, wanted);
});

// A typing page for a card's number field: its form's choices keep their value as a browser's do,
// and a clock the test moves on: keys typed apart (a pause after each) are each an undo step of
// their own.
function numberFieldPage(t) {
  const { page, press } = typingPage(t);
  const shown = Object.getOwnPropertyDescriptor(page.HTMLSelectElement.prototype, "value");
  Object.defineProperty(page.HTMLSelectElement.prototype, "value", { configurable: true, get() { return this.chosen ?? ""; }, set(v) { this.chosen = v; } });
  t.after(() => Object.defineProperty(page.HTMLSelectElement.prototype, "value", shown));
  const now = Date.now;
  let clock = now();
  Date.now = () => clock;
  t.after(() => { Date.now = now; });
  return { page, press, pause: () => { clock += 1000; } };
}

// A number field's text tells more than its number ("1.50", "2."): the author's undo or redo in
// the field shows the text the field had when the record put back stood, with the caret there;
// a key that left the number as it was ("0" after "1.5") is a step of its own to undo.
test("after an undo or a redo in a card's number field it shows the number as it was typed then", (t) => {
  const { page, press, pause } = numberFieldPage(t);
  const rows = [
    ["typed at once, undone and redone", undefined, "1.50", false, [undo, redo], ["1.50", 4, 1.5]],
    ["typed at once, undone", undefined, "1.50", false, [undo], ["", 0, undefined]],
    ["typed apart, the last zero undone", undefined, "1.50", true, [undo], ["1.5", 3, 1.5]],
    ["typed apart, a zero after the point undone", undefined, "1.0", true, [undo], ["1.", 2, 1]],
    ["typed apart, two keys undone", undefined, "1.50", true, [undo, undo], ["1.", 2, 1]],
    ["a zero typed after a number, undone", 1.5, "0", true, [undo], ["1.5", 3, 1.5]],
    ["a zero typed after a number, undone and redone", 1.5, "0", true, [undo, redo], ["1.50", 4, 1.5]],
  ];
  const seen = {}, wanted = {};
  for (const [name, start, keys, apart, commands, want] of rows) {
    const song = { kind: "Song", id: "s", lines: ["La"], ...(start === undefined ? {} : { lineHeightMultiplier: start }) };
    const view = chapterView(page.document.getElementById("place"), chapterState(docFromBlocks([song])), { onChange() {} });
    const field = view.dom.querySelector(".card [data-key=lineHeightMultiplier] input");
    field.focus();
    field.setSelectionRange(field.value.length, field.value.length);
    for (const key of keys) {
      press(key);
      if (apart) pause();
    }
    for (const command of commands) command(view.state, view.dispatch);
    seen[name] = [field.value, field.selectionStart, view.state.doc.nodeAt(0).attrs.block.lineHeightMultiplier];
    wanted[name] = want;
    view.destroy();
    page.document.getElementById("place").replaceChildren();
  }
  assert.deepEqual(seen, wanted);
});

// A long chapter's undo is the room's own, which puts back a kept state of the chapter: the caret
// of the card typed in goes where the editor's own history puts it.
test("after an undo or a redo in a card of a long chapter the next letter goes where the chapter's history puts it", (t) => {
  const { page, press } = typingPage(t);
  const seen = {}, wanted = {};
  for (const [name, epigraph, caret, keys, steps, want] of [
    ["a Backspace undone", "Grain!", 6, ["Backspace"], [-1], "Grain!?"],
    ["a Delete undone", "Grain!", 5, ["Delete"], [-1], "Grain?!"],
    ["a letter undone and redone", "Grain", 5, ["!"], [-1, 1], "Grain!?"],
  ]) {
    const chapter = { kind: "chapter", id: "c", title: "c", nodes: [{ kind: "Epigraph", id: "e", runs: [{ text: epigraph }] },
      ...Array.from({ length: kWindowBlocks + 5 }, (_, i) => ({ kind: "paragraph", id: `q${i}`, runs: [{ text: `Line ${i}.` }] }))] };
    const room = Object.assign(Object.create(Room.prototype), { book: { sections: [chapter] }, states: new Map(), laterNotes: new Map(),
      current: chapter, commentThreads: [], pending: { size: 0, has: () => false }, status() {}, chapterReset() {} });
    const kept = room.keptFor(chapter);
    room.view = chapterView(page.document.getElementById("place"), kept.state,
      { onChange: (state, tr, transactions) => room.keepStep(chapter, kept, tr, state, transactions) });
    const words = room.view.dom.querySelector(".card textarea");
    words.focus();
    words.setSelectionRange(caret, caret);
    for (const key of keys) press(key);
    for (const step of steps) room.undoInChapter(step);
    press("?");
    const card = room.view.dom.querySelector(".card textarea");
    seen[name] = { text: blocksFromDoc(room.view.state.doc)[0].runs.map((r) => r.text).join(""), kept: page.document.activeElement === card };
    wanted[name] = { text: want, kept: true };
    room.view.destroy();
    page.document.getElementById("place").replaceChildren();
  }
  assert.deepEqual(seen, wanted);
});

// The field being typed in under "More fields" stays where it is (a browser moving it drops the
// keyboard and the next letter) when a guest's edit brings another field out.
test("a field being typed in under \"More fields\" stays there when another one leaves it", (t) => {
  const { page, type } = typingPage(t);
  const view = chapterView(page.document.getElementById("place"),
    chapterState(docFromBlocks([{ kind: "Epigraph", id: "e", runs: [{ text: "Grain" }] }])), { onChange() {} });
  const source = view.dom.querySelector(".card [data-key=source] input");
  source.focus();
  type("A");
  const row = source.closest("[data-key=source]"), home = row.parentNode;
  view.dispatch(view.state.tr.setNodeMarkup(0, null, { block: { ...view.state.doc.nodeAt(0).attrs.block, work: "W" } }));
  type("B");
  assert.deepEqual({ stays: row.parentNode === home, inMore: !!source.closest("details.more"), kept: page.document.activeElement === source,
    work: view.dom.querySelector(".card [data-key=work] input")?.value, workInMore: !!view.dom.querySelector(".card details.more [data-key=work]"),
    record: view.state.doc.nodeAt(0).attrs.block },
  { stays: true, inMore: true, kept: true, work: "W", workInMore: false, record: { kind: "Epigraph", id: "e", runs: [{ text: "Grain" }], source: "AB", work: "W" } });
  view.destroy();
});

test("a form shows a record from elsewhere in place: a number being typed stays, a changed one is shown", (t) => {
  const { page } = typingPage(t);
  const fields = [{ key: "words", type: "text" }, { key: "size", type: "num" }, { key: "start", type: "count" },
    { key: "items", type: "list", fields: [{ key: "text", type: "text" }] }];
  const handed = [];
  const form = buildForm(fields, { words: "Grain", size: 2, start: 1, items: [{ text: "a" }] }, (r) => handed.push(r));
  page.document.body.append(form);
  const [size, start] = [...form.querySelectorAll("input")].slice(1, 3);
  size.focus();
  size.value = "-";  // a number begun: not one yet, so not handed over
  size.dispatchEvent(new page.Event("input"));
  assert.equal(form.refresh({ words: "Grain and salt", size: 2, start: 3, items: [{ text: "b" }] }), true);
  assert.deepEqual([...form.querySelectorAll("input")].map((i) => i.value), ["Grain and salt", "-", "3", "b"]);
  assert.ok(page.document.activeElement === size, "the number being typed keeps the keyboard");
  // What the author types next goes on from the record shown.
  start.value = "4";
  start.dispatchEvent(new page.Event("input"));
  assert.deepEqual(handed.at(-1), { words: "Grain and salt", size: 2, start: 4, items: [{ text: "b" }] });
  // An entry added elsewhere changes the form's shape: it is drawn anew.
  assert.equal(form.refresh({ words: "Grain", items: [{ text: "b" }, { text: "c" }] }), false);
});

// The record a change hands on may come back from elsewhere before the change is over (the
// room shows it as kept, normalised): the next change goes on from that record, in every control
// and in an entry's form.
test("a record shown in place while a change runs is the one the next change goes on from", (t) => {
  const { page, type } = typingPage(t);
  const fields = [{ key: "a", type: "text" }, { key: "b", type: "text" }, { key: "rows", type: "grid" },
    { key: "items", type: "list", fields: [{ key: "text", type: "text" }, { key: "note", type: "text" }] },
    { key: "styles", type: "map", fields: [{ key: "font", type: "opt" }, { key: "size", type: "opt" }] }];
  const shown = (r) => ({ ...r, b: "normalised", items: r.items.map((i) => ({ ...i, note: "noted" })),
    styles: { head: { ...r.styles.head, size: "9pt" } } });
  const rows = [["a text field", "[data-key=a] input", (r) => r.a], ["a grid's cell", "[data-key=rows] input", (r) => r.rows[0][0]],
    ["a list entry's field", "[data-key=items] [data-key=text] input", (r) => r.items[0].text],
    ["a map entry's field", "[data-key=styles] [data-key=font] input", (r) => r.styles.head.font]];
  const got = {}, want = {};
  for (const [name, selector, value] of rows) {
    const handed = [];
    let form = null;
    form = buildForm(fields, { a: "x", b: "y", rows: [["1"]], items: [{ text: "i", note: "" }], styles: { head: { font: "Serif", size: "8pt" } } },
      (r) => { if (handed.push(r) === 1) form.refresh(shown(r)); });
    page.document.body.replaceChildren(form);
    const input = form.querySelector(selector);
    input.focus();
    type("!");
    type("?");
    got[name] = handed[1];
    want[name] = shown(handed[1]);
    assert.equal(value(handed[1]), input.value, name);
  }
  assert.deepEqual(got, want);
});

// A change turned down (the book takes no edits) is shown undone in the same element, whatever
// the control; what is typed after it goes on from the record as kept, in an entry's form too.
test("a form turned down by its record shows each control's kept value in the same element", (t) => {
  const { page } = typingPage(t);
  const fields = [{ key: "words", type: "text" }, { key: "body", type: "runs" }, { key: "names", type: "lines" },
    { key: "size", type: "num" }, { key: "start", type: "count" }, { key: "flag", type: "flag" },
    { key: "items", type: "list", fields: [{ key: "text", type: "text" }, { key: "note", type: "text" }] },
    { key: "cells", type: "grid" }];
  const kept = { words: "Grain", body: [{ text: "Salt" }], names: ["Ada"], size: 2, start: 1, flag: false,
    items: [{ text: "a" }], cells: [["x", "y"]] };
  let takes = false;
  const handed = [];
  const form = buildForm(fields, kept, (r) => (takes ? handed.push(r) : false));
  page.document.body.append(form);
  const box = (key) => form.querySelector(`[data-key=${key}]`);
  const edits = [["words", "input", "Grainy"], ["body", "textarea", "Salty"], ["names", "textarea", "Ada\nBo"], ["size", "input", "3"],
    ["start", "input", "5"], ["items", "input", "ab"], ["cells", "input", "xz"]];
  const got = {}, want = {};
  for (const [key, tag, value] of edits) {
    const control = box(key).querySelector(tag), was = control.value;
    control.focus();
    control.value = value;
    control.dispatchEvent(new page.Event("input"));
    got[key] = [box(key).querySelector(tag) === control, control.value, page.document.activeElement === control];
    want[key] = [true, was, true];
  }
  const flag = box("flag").querySelector("input");
  flag.checked = true;
  flag.dispatchEvent(new page.Event("change"));
  assert.deepEqual({ ...got, flag: flag.checked, handed }, { ...want, flag: false, handed: [] });
  takes = true;
  const note = box("items").querySelector("[data-key=note] input");
  note.value = "n";
  note.dispatchEvent(new page.Event("input"));
  assert.deepEqual(handed, [{ ...kept, items: [{ text: "a", note: "n" }] }]);
});

test("words typed at a call in a card's field are the field's text beside the call, as in a paragraph", (t) => {
  const { page, type } = typingPage(t);
  const rows = [
    ["after a numbered call at the end", [{ text: "Grain" }, { text: "1", footnoteRef: "n" }], 6, " and salt",
      [{ text: "Grain" }, { text: "1", footnoteRef: "n" }, { text: " and salt" }]],
    ["after an italic sign call, before words", [{ text: "Grain" }, { text: "*", footnoteRef: "n", italic: true }, { text: ", here" }], 6, " salt",
      [{ text: "Grain" }, { text: "*", footnoteRef: "n", italic: true }, { text: " salt", italic: true }, { text: ", here" }]],
    ["before a call at the start", [{ text: "1", footnoteRef: "n" }, { text: " Grain" }], 0, "Lo",
      [{ text: "Lo" }, { text: "1", footnoteRef: "n" }, { text: " Grain" }]],
    // Words typed right after a call join the words of the same look after them: one run, not
    // the typed words apart (nor some of them, where a typed space reads like the next word's).
    ["after a call, before words of the same look", [{ text: "Grain" }, { text: "1", footnoteRef: "n" }, { text: " and salt" }], 6, ", indeed",
      [{ text: "Grain" }, { text: "1", footnoteRef: "n" }, { text: ", indeed and salt" }]],
    // Typed over part of a call's digits: the call stays whole, the letters beside it.
    ["over the last digit of a call", [{ text: "Grain" }, { text: "12", footnoteRef: "n" }, { text: " and salt" }], [6, 7], "X",
      [{ text: "Grain" }, { text: "12", footnoteRef: "n" }, { text: "X and salt" }], "Grain12X and salt"],
    ["over a call's last digit and the words after it", [{ text: "Grain" }, { text: "12", footnoteRef: "n" }, { text: " and salt" }], [6, 10], "X",
      [{ text: "Grain" }, { text: "12", footnoteRef: "n" }, { text: "Xd salt" }], "Grain12Xd salt"],
    ["over words and a call's first digit", [{ text: "Grain" }, { text: "12", footnoteRef: "n" }, { text: " and salt" }], [3, 6], "X",
      [{ text: "GraX" }, { text: "12", footnoteRef: "n" }, { text: " and salt" }], "GraX12 and salt"],
    ["over a whole call", [{ text: "Grain" }, { text: "12", footnoteRef: "n" }, { text: " and salt" }], [5, 7], "X",
      [{ text: "GrainX" }, { text: " and salt" }], "GrainX and salt"],
    ["over a whole call at the field's start", [{ text: "12", footnoteRef: "n" }, { text: " and salt" }], [0, 2], "X",
      [{ text: "X and salt" }], "X and salt"],
  ];
  const got = {}, want = {};
  for (const [name, runs, at, letters, expected, shown] of rows) {
    const note = { kind: "Footnote", id: "n", marker: runs.find((r) => r.footnoteRef).text, content: [] };
    const view = chapterView(page.document.getElementById("place"), chapterState(docFromBlocks([{ kind: "Epigraph", id: "e", runs }, note])), { onChange() {} });
    const words = view.dom.querySelector(".card[data-kind=Epigraph] textarea");
    words.focus();
    words.setSelectionRange(...(Array.isArray(at) ? at : [at, at]));
    for (const letter of letters) type(letter);
    got[name] = blocksFromDoc(view.state.doc).find((b) => b.id === "e").runs;
    want[name] = expected;
    if (shown) {
      // The field shows the record's text, the caret after the letters typed.
      got[name] = { runs: got[name], shown: words.value, caret: words.selectionStart };
      want[name] = { runs: expected, shown, caret: shown.indexOf("X") + 1 };
    }
    view.destroy();
  }
  assert.deepEqual(got, want);
});

test("Backspace or Delete over some of a call's digits in a card's field leaves the call whole and steps over it; a key over the whole call takes it", (t) => {
  const { page, press } = typingPage(t);
  const grain = [{ text: "Grain" }, { text: "12", footnoteRef: "n" }, { text: " and salt" }];
  // The last column: the field's selection after the keys. A Backspace or Delete that reaches
  // only a call's digits puts the caret on the call's far side, so that the next key goes on with
  // the words; a selection of digits alone is left as the key found it.
  const rows = [
    ["Backspace after the call's last digit", grain, [7, 7], "Backspace", grain, [5, 5]],
    ["Delete before the call's last digit", grain, [6, 6], "Delete", grain, [7, 7]],
    ["Delete over the call's first digit", grain, [5, 6], "Delete", grain, [5, 6]],
    ["Backspace over a call's last digit and the words after it", grain, [6, 10], "Backspace",
      [{ text: "Grain" }, { text: "12", footnoteRef: "n" }, { text: "d salt" }], [7, 7]],
    ["Delete over words and a call's first digit", grain, [3, 6], "Delete", [{ text: "Gra" }, { text: "12", footnoteRef: "n" }, { text: " and salt" }], [3, 3]],
    ["Backspace over the middle digit of a call at the field's start", [{ text: "123", footnoteRef: "n" }, { text: " Grain" }], [2, 2], "Backspace",
      [{ text: "123", footnoteRef: "n" }, { text: " Grain" }], [0, 0]],
    ["Delete over the whole call", grain, [5, 7], "Delete", [{ text: "Grain" }, { text: " and salt" }], [5, 5]],
    // The digit the key took is the word's, not the call's that reads the same beside it.
    ["Backspace after a word's digit right before a call of that digit", [{ text: "in 1991" }, { text: "1", footnoteRef: "n" }], [7, 7], "Backspace",
      [{ text: "in 199" }, { text: "1", footnoteRef: "n" }], [6, 6]],
    ["Delete before a call, three times", grain, [5, 5], ["Delete", "Delete", "Delete"],
      [{ text: "Grain" }, { text: "12", footnoteRef: "n" }, { text: "nd salt" }], [7, 7]],
    ["Backspace after a call, twice", grain, [7, 7], ["Backspace", "Backspace"],
      [{ text: "Grai" }, { text: "12", footnoteRef: "n" }, { text: " and salt" }], [4, 4]],
    // A digit typed over a selection holding the whole call takes the call, whichever of its
    // digits the one typed is like.
    ["a digit like the call's last typed over words and the whole call", grain, [0, 7], "2", [{ text: "2" }, { text: " and salt" }], [1, 1]],
    ["a digit like the call's first typed over the whole call", grain, [5, 7], "1", [{ text: "Grain1" }, { text: " and salt" }], [6, 6]],
    // A digit typed between a call's digits stands after the call, and so does the caret: the
    // Backspace after it takes that digit.
    ["a digit like the call's last typed between its digits, then Backspace", grain, [6, 6], ["2", "Backspace"], grain, [7, 7]],
  ];
  const got = {}, want = {};
  for (const [name, runs, at, keys, expected, selection] of rows) {
    const note = { kind: "Footnote", id: "n", marker: runs.find((r) => r.footnoteRef).text, content: [{ text: "Tolls." }] };
    const view = chapterView(page.document.getElementById("place"), chapterState(docFromBlocks([{ kind: "Epigraph", id: "e", runs }, note])), { onChange() {} });
    const words = view.dom.querySelector(".card[data-kind=Epigraph] textarea");
    words.focus();
    words.setSelectionRange(...at);
    for (const key of [keys].flat()) press(key);
    const blocks = blocksFromDoc(view.state.doc);
    got[name] = { runs: blocks.find((b) => b.id === "e").runs, shown: words.value, note: blocks.some((b) => b.id === "n"),
      selection: [words.selectionStart, words.selectionEnd] };
    want[name] = { runs: expected, shown: expected.map((r) => r.text).join(""), note: expected.some((r) => r.footnoteRef), selection };
    view.destroy();
  }
  assert.deepEqual(got, want);
});

test("the browser's own undo and redo in a card's field, the caret moved away first, change only what they put back", (t) => {
  const { page, press, history } = typingPage(t);
  const grain = [{ text: "Grain" }, { text: "12", footnoteRef: "n" }, { text: " and salt" }];
  const rows = [
    // A letter typed at the end and undone with the caret at the start, before the call, or where it was.
    ...[0, 5, 17].map((at) => [`a letter undone, the caret at ${at}`, grain, (f) => {
      f.setSelectionRange(16, 16); press("x"); f.setSelectionRange(at, at); history("historyUndo", "Grain12 and salt", 16);
    }, grain]),
    ["a letter undone in words of two looks", [{ text: "Grain", italic: true }, { text: " and salt" }], (f) => {
      f.setSelectionRange(14, 14); press("x"); f.setSelectionRange(0, 0); history("historyUndo", "Grain and salt", 14);
    }, [{ text: "Grain", italic: true }, { text: " and salt" }]],
    ["words taken, undone and redone, the caret at the start between", grain, (f) => {
      f.setSelectionRange(8, 12); press("Backspace"); history("historyUndo", "Grain12 and salt", 12);
      f.setSelectionRange(0, 0); history("historyRedo", "Grain12 salt", 8);
    }, [{ text: "Grain" }, { text: "12", footnoteRef: "n" }, { text: " salt" }]],
    // What the undo puts back has the looks of the runs the field held: a letter at a run's start
    // back in that run. A call taken by letters typed over it went with its note's card: the undo
    // puts back its digits as words, never a call of a note the chapter no longer holds.
    ...["ooze", "cat"].map((word) => [`a run's first letter taken and undone, before "${word}"`, [{ text: "Salt ", italic: true }, { text: word }], (f) => {
      f.setSelectionRange(6, 6); press("Backspace"); history("historyUndo", `Salt ${word}`, 6);
    }, [{ text: "Salt ", italic: true }, { text: word }]]),
    ["a letter typed over the whole call, undone", grain, (f) => {
      f.setSelectionRange(5, 7); press("x"); history("historyUndo", "Grain12 and salt", 7);
    }, [{ text: "Grain12" }, { text: " and salt" }]],
  ];
  const got = {}, want = {};
  for (const [name, runs, keys, expected] of rows) {
    const notes = runs.some((r) => r.footnoteRef) ? [{ kind: "Footnote", id: "n", marker: "12", content: [{ text: "Tolls." }] }] : [];
    const view = chapterView(page.document.getElementById("place"), chapterState(docFromBlocks([{ kind: "Epigraph", id: "e", runs }, ...notes])), { onChange() {} });
    const words = view.dom.querySelector(".card[data-kind=Epigraph] textarea");
    words.focus();
    keys(words);
    const blocks = blocksFromDoc(view.state.doc);
    got[name] = { runs: blocks.find((b) => b.id === "e").runs, note: blocks.some((b) => b.id === "n") };
    want[name] = { runs: expected, note: expected.some((r) => r.footnoteRef) };
    view.destroy();
  }
  assert.deepEqual(got, want);
});

test("under \"continuous\" a chapter opened before the sections ahead of it arrive counts their notes first, shown and stored", async () => {
  // The room opens on the first chapter; the Preface before it, holding note 1, comes a moment
  // later. The chapter's notes are stored 2-5, as an imported book has them.
  const preface = { kind: "preface", id: "f", title: "Preface", nodes: [
    { kind: "paragraph", id: "pf", runs: [{ text: "Why" }, { text: "1", footnoteRef: "f1" }] },
    { kind: "Footnote", id: "f1", marker: "1", content: [{ text: "One." }] }] };
  const chapter = { kind: "chapter", id: "c", title: "The First Tolls", nodes: [
    { kind: "paragraph", id: "pc", runs: [{ text: "Toll" }, ...["2", "3", "4", "5"].map((m) => ({ text: m, footnoteRef: `c${m}` }))] },
    ...["2", "3", "4", "5"].map((m) => ({ kind: "Footnote", id: `c${m}`, marker: m, content: [{ text: m }] }))] };
  const arrived = structuredClone(preface.nodes);
  preface.nodes = [];
  const sections = [preface, chapter];
  const book = { sections, styleProfiles: [{ id: "s", noteNumbering: "continuous" }], activeStyleProfileId: "s" };
  const room = { book, states: new Map(), laterNotes: new Map(), current: chapter, status() {}, chapterReset() {},
    pending: new PendingSections(async (_, args) => args.sections.map(() => structuredClone(arrived)), "/b", book, { unloaded: [0], held: "k" }) };
  for (const name of ["flush", "keptFor", "followLaterNotes"]) room[name] = Room.prototype[name].bind(room);
  const cards = (kept) => { const out = []; kept.state.doc.descendants((n) => { if (n.type === schema.nodes.card) out.push(n.attrs.block.marker); }); return out.join(","); };

  const early = room.keptFor(chapter);
  assert.equal(early && cards(early), null, "nothing is shown from numbers counted without the Preface");
  await room.pending.load([preface]);
  const kept = room.keptFor(chapter);
  assert.equal(cards(kept), "2,3,4,5");
  // An edit stores the numbers shown; the Preface keeps its own.
  kept.state = kept.state.apply(kept.state.tr.insertText("The ", 1));
  room.followLaterNotes(chapter, kept);
  room.flush(chapter);
  assert.deepEqual(sections.map((s) => s.nodes.filter((b) => b.kind === "Footnote").map((b) => b.marker).join(",")), ["1", "2,3,4,5"]);
});

test("under a chosen scheme a note added or pasted counts on from print's count: a call again to an earlier note takes none, and a long chapter counts its blocks before the window", () => {
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: id }] });
  const para = (id, ...runs) => ({ kind: "paragraph", id, runs: runs.map((r) => (Array.isArray(r) ? { text: r[0], footnoteRef: r[1] } : { text: r })) });
  // Chapter b calls chapter a's note again before its own.
  const again = () => [{ kind: "chapter", id: "a", title: "a", nodes: [para("pa", "One", ["1", "n1"], "."), note("n1", "1")] },
    { kind: "chapter", id: "b", title: "b", nodes: [para("pb", "Again", ["1", "n1"], " two", ["2", "n2"], "."), note("n2", "2")] }];
  // One chapter of 180 paragraphs, a note called every 20th, shown from block 60 on.
  const long = () => [{ kind: "chapter", id: "c", title: "c", nodes: Array.from({ length: 180 }, (_, i) => (i % 20
    ? [para(`q${i}`, `Line ${i}`)] : [para(`q${i}`, `Line ${i}`, [String(i / 20 + 1), `n${i / 20 + 1}`]), note(`n${i / 20 + 1}`, String(i / 20 + 1))])).flat() }];
  for (const [name, book, paragraph, scheme, how, ends] of [
    ["again", again, "pb", "continuous", "added", "1 | 3,2"], ["again", again, "pb", "per_chapter", "added", "1 | 2,1"],
    ["again", again, "pb", "continuous", "pasted", "1 | 3,2"],
    ["long", long, "q150", "continuous", "added", "1,2,3,4,5,6,7,8,9,10"], ["long", long, "q150", "per_chapter", "added", "1,2,3,4,5,6,7,8,9,10"],
    ["long", long, "q150", "continuous", "pasted", "1,2,3,4,5,6,7,8,9,10"], ["long", long, "q150", "per_chapter", "pasted", "1,2,3,4,5,6,7,8,9,10"],
  ]) {
    const sections = book(), chapter = sections.at(-1), label = `${name} ${scheme} ${how}`;
    const room = { book: { sections, styleProfiles: [{ id: "s", noteNumbering: scheme }], activeStyleProfileId: "s" }, states: new Map(),
      laterNotes: new Map(), current: chapter, pending: { size: 0, has: () => false }, status() {}, chapterReset() {} };
    for (const name of ["flush", "keptFor", "insertNote", "otherChaptersNoteNumbers", "followLaterNotes", "placePastedNotes"]) room[name] = Room.prototype[name].bind(room);
    const kept = room.keptFor(chapter);
    room.view = { get state() { return kept.state; }, nodeDOM: () => null, focus() {}, updateState() {},
      dispatch(tr) { kept.state = kept.state.apply(tr); if (tr.docChanged) room.followLaterNotes(chapter, kept); } };
    if (name === "long") {
      const moved = moveWindow(kept.state, kept.before, kept.after, 60, 60 + kWindowBlocks);
      Object.assign(kept, { state: kept.state.apply(moved.tr), before: moved.before, after: moved.after });
    }
    let end = 0;
    kept.state.doc.forEach((n, pos) => { if (n.attrs.src?.id === paragraph) end = pos + n.nodeSize - 1; });
    if (how === "added") {
      room.view.dispatch(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, end)));
      room.insertNote("Footnote");
    } else {
      const state = kept.state, tr = state.tr.insert(end, schema.nodes.note_call.create({ text: "99", keys: { footnoteRef: "pasted" } }));
      room.view.dispatch(room.placePastedNotes(tr, state.doc, [note("pasted", "99")], new Set(["Footnote"])));
    }
    room.flush(chapter);
    const print = schemeNoteNumbers(sections, "Footnote", scheme);
    const shown = sections.map((s) => s.nodes.filter((b) => b.kind === "Footnote").map((b) => b.marker).join(","));
    assert.equal(shown.join(" | "), ends, label);
    for (const b of chapter.nodes.filter((b) => b.kind === "Footnote")) assert.equal(b.marker, String(print.get(b.id)), `${label}: ${b.id} as print`);
    const calls = chapter.nodes.flatMap((b) => b.runs ?? []).filter((r) => r.footnoteRef);
    assert.deepEqual(calls.map((r) => r.text), calls.map((r) => String(print.get(r.footnoteRef))), `${label}: calls`);
  }
});

test("a note added or pasted in a long chapter's window numbers on its notes after the window and the later chapters, and one undo takes all back (a redo all again)", () => {
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: id }] });
  const para = (id, ...runs) => ({ kind: "paragraph", id, runs: runs.map((r) => (Array.isArray(r) ? { text: r[0], footnoteRef: r[1] } : { text: r })) });
  // A chapter of `length` paragraphs with a note called in every `every`th but in the blocks
  // `bare` ([from, to)), numbered from `first`.
  const chapter = (id, length, every, first, bare = []) => {
    let next = first;
    return { kind: "chapter", id, title: id, nodes: Array.from({ length }, (_, i) => {
      const n = i / every + 1;
      if (i % every || (i >= bare[0] && i < bare[1])) return [para(`${id}q${i}`, `Line ${i}`)];
      const number = String(next++);
      return [para(`${id}q${i}`, `Line ${i}`, [number, `${id}${n}`]), note(`${id}${n}`, number)];
    }).flat() };
  };
  const count = (s) => s.nodes.filter((b) => b.kind === "Footnote").length;
  // The whole book's numbers as they read: each card's and each call's.
  const reading = (sections) => sections.map((s) => s.nodes.flatMap((b) => [
    ...(b.kind === "Footnote" ? [`${b.id}=${b.marker}`] : []), ...(b.runs ?? []).filter((r) => r.footnoteRef).map((r) => `${r.footnoteRef}:${r.text}`)]).join(" ")).join(" | ");
  // Chapter c (221 paragraphs, 11 notes) between two short ones, shown from block `from` on. From
  // block 70 on the window's last block calls a note whose card is after the window. "" reads the
  // notes as written, numbered through the book as print's continuous count numbers them; "from 1"
  // as written too, each chapter counting from 1. With `bare` the window holds no note: its count
  // still follows the chapter's notes before it. "removed": the Remove of the card of the note
  // `paragraph` calls numbers those after it down.
  for (const [scheme, from, paragraph, how, bare] of [["continuous", 60, "cq61", "added"], ["per_chapter", 60, "cq61", "added"],
    ["", 60, "cq61", "added"], ["", 60, "cq61", "pasted"], ["continuous", 60, "cq61", "pasted"], ["continuous", 70, "cq72", "added"], ["per_chapter", 70, "cq72", "added"],
    ["", 60, "cq101", "added", [50, 200]], ["", 60, "cq101", "pasted", [50, 200]], ["from 1", 60, "cq101", "added", [50, 200]],
    ["from 1", 60, "cq101", "pasted", [50, 200]], ["continuous", 60, "cq101", "added", [50, 200]],
    ["", 60, "cq60", "removed"], ["continuous", 60, "cq60", "removed"], ["per_chapter", 60, "cq60", "removed"],
    ["", 70, "cq80", "removed"], ["from 1", 70, "cq80", "removed"], ["", 70, "cq72", "added"], ["", 70, "cq72", "pasted"],
    ["from 1", 70, "cq72", "added"], ["from 1", 70, "cq72", "pasted"],
    // The Remove of the window's only note, none before it: the notes after the window number on from its place.
    ["", 0, "cq0", "removed", [1, 200]], ["from 1", 0, "cq0", "removed", [1, 200]], ["continuous", 0, "cq0", "removed", [1, 200]]]) {
    const through = scheme !== "per_chapter" && scheme !== "from 1", label = `${{ "": "as written", "from 1": "as written each from 1" }[scheme] ?? scheme} from ${from} ${how}${bare ? " into a window of no notes" : ""}`;
    const sections = [chapter("a", 10, 3, 1)];
    sections.push(chapter("c", 220, 20, through ? count(sections[0]) + 1 : 1, bare));
    sections.push(chapter("z", 10, 3, through ? count(sections[0]) + count(sections[1]) + 1 : 1));
    const long = sections[1];
    // Its last paragraph calls again a note the window holds (or, in a window of none, its first).
    const again = bare ? "c1" : "c5";
    long.nodes.push(para("cagain", "Again", [long.nodes.find((b) => b.id === again).marker, again]));
    const was = reading(sections);
    const room = { book: { sections, styleProfiles: [{ id: "s", noteNumbering: scheme === "from 1" ? "" : scheme }], activeStyleProfileId: "s" }, states: new Map(),
      laterNotes: new Map(), current: long, commentThreads: [], pending: { size: 0, has: () => false }, status() {}, chapterReset() {} };
    for (const name of ["flush", "keptFor", "insertNote", "otherChaptersNoteNumbers", "followLaterNotes", "placePastedNotes", "keepStep",
      "undoInChapter", "chapterNow", "notesRemoved"]) room[name] = Room.prototype[name].bind(room);
    const kept = room.keptFor(long);
    room.view = { get state() { return kept.state; }, nodeDOM: () => null, focus() {}, updateState() {},
      dispatch(tr) { const { state, transactions } = kept.state.applyTransaction(tr); room.keepStep(long, kept, tr, state, transactions); } };
    const moved = moveWindow(kept.state, kept.before, kept.after, from, from + kWindowBlocks);
    Object.assign(kept, { state: kept.state.apply(moved.tr), before: moved.before, after: moved.after });
    let end = 0;
    kept.state.doc.forEach((n, pos) => { if (n.attrs.src?.id === paragraph) end = pos + n.nodeSize - 1; });
    if (how === "added") {
      room.view.dispatch(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, end)));
      room.insertNote("Footnote");
    } else if (how === "removed") {  // the Remove of the card of the note `paragraph` calls
      let card = null;
      kept.state.doc.forEach((n, pos) => { if (n.attrs.block?.id === long.nodes.find((b) => b.id === paragraph).runs[1].footnoteRef) card = pos; });
      room.view.dispatch(removeCard(kept.state, card));
    } else {
      const state = kept.state, tr = state.tr.insert(end, schema.nodes.note_call.create({ text: "99", keys: { footnoteRef: "pasted" } }));
      room.view.dispatch(room.placePastedNotes(tr, state.doc, [note("pasted", "99")], new Set(["Footnote"])));
    }
    sections.forEach((s) => room.flush(s));
    const print = schemeNoteNumbers(sections, "Footnote", { "": "continuous", "from 1": "per_chapter" }[scheme] ?? scheme);
    const wrong = reading(sections).split(/ \| | /).filter((r) => r.split(/[=:]/)[1] !== String(print.get(r.split(/[=:]/)[0])));
    assert.deepEqual(wrong, [], `${label}: as print`);
    const added = reading(sections);
    room.undoInChapter(-1);
    sections.forEach((s) => room.flush(s));
    assert.equal(reading(sections), was, `${label}: undone`);
    room.undoInChapter(1);
    sections.forEach((s) => room.flush(s));
    assert.equal(reading(sections), added, `${label}: redone`);
  }
});

test("the Remove of a long chapter's only note in its window numbers the notes after the window as in a short chapter, the author's own numbers kept as written", () => {
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: id }] });
  const para = (id, ...runs) => ({ kind: "paragraph", id, runs: runs.map((r) => (Array.isArray(r) ? { text: r[0], footnoteRef: r[1] } : { text: r })) });
  // A chapter of `length` paragraphs, those at `at` calling notes marked `markers`.
  const chapter = (id, length, at, markers) => ({ kind: "chapter", id, title: id, nodes: Array.from({ length }, (_, i) => {
    const k = at.indexOf(i);
    return k < 0 ? [para(`${id}q${i}`, `Line ${i}`)] : [para(`${id}q${i}`, `Line ${i}`, [markers[k], `${id}n${k}`]), note(`${id}n${k}`, markers[k])];
  }).flat() });
  const reading = (sections) => sections.map((s) => s.nodes.flatMap((b) => [
    ...(b.kind === "Footnote" ? [`${b.id}=${b.marker}`] : []), ...(b.runs ?? []).filter((r) => r.footnoteRef).map((r) => `${r.footnoteRef}:${r.text}`)]).join(" ")).join(" | ");
  // The middle chapter's first note, which the Remove takes, bears the author's 9.
  const removed = (long, markers) => {
    const sections = [chapter("a", 6, [0, 3], markers[0]), long ? chapter("c", 220, [0, 150, 180, 200], markers[1]) : chapter("c", 20, [0, 10, 15, 18], markers[1]),
      chapter("z", 6, [0, 5], markers[2])];
    const c = sections[1];
    const room = { book: { sections, styleProfiles: [{ id: "s", noteNumbering: "" }], activeStyleProfileId: "s" }, states: new Map(),
      laterNotes: new Map(), current: c, commentThreads: [], pending: { size: 0, has: () => false }, status() {}, chapterReset() {} };
    for (const name of ["flush", "keptFor", "insertNote", "otherChaptersNoteNumbers", "followLaterNotes", "placePastedNotes", "keepStep",
      "undoInChapter", "chapterNow", "notesRemoved"]) room[name] = Room.prototype[name].bind(room);
    const kept = room.keptFor(c);
    room.view = { get state() { return kept.state; }, nodeDOM: () => null, focus() {}, updateState() {},
      dispatch(tr) { const { state, transactions } = kept.state.applyTransaction(tr); room.keepStep(c, kept, tr, state, transactions); } };
    if (long) {
      const moved = moveWindow(kept.state, kept.before, kept.after, 0, kWindowBlocks);
      Object.assign(kept, { state: kept.state.apply(moved.tr), before: moved.before, after: moved.after });
    }
    let card = null;
    kept.state.doc.forEach((n, pos) => { if (n.attrs.block?.id === "cn0") card = pos; });
    room.view.dispatch(removeCard(kept.state, card));
    sections.forEach((s) => room.flush(s));
    return reading(sections);
  };
  for (const [label, markers, ends] of [
    ["through the book", [["1", "2"], ["9", "4", "5", "6"], ["7", "8"]], "an0:1 an0=1 an1:2 an1=2 | cn1:4 cn1=4 cn2:5 cn2=5 cn3:6 cn3=6 | zn0:7 zn0=7 zn1:8 zn1=8"],
    ["each chapter from 1", [["1", "2"], ["9", "2", "3", "4"], ["1", "2"]], "an0:1 an0=1 an1:2 an1=2 | cn1:2 cn1=2 cn2:3 cn2=3 cn3:4 cn3=4 | zn0:1 zn0=1 zn1:2 zn1=2"],
  ]) {
    assert.equal(removed(false, markers), ends, `${label}: short`);
    assert.equal(removed(true, markers), ends, `${label}: long`);
  }
});

test("a source removed under the notes style takes its citations out of the notes the room numbers among the book's own", async () => {
  const { installDocument } = await import("./fake_dom.mjs");
  const sourcesPanel = await import("../../frontend/src/panels/sources/sources-panel.js");
  const doc = installDocument();
  let stored = { style: "chicago-note", sources: [{ id: "s1", title: "Harbour Records" }, { id: "s2", title: "Storm Reports" }],
    citations: [{ id: "c1", sourceId: "s1" }, { id: "c2", sourceId: "s2" }], claims: [] };
  const answers = { apparatus_get: () => structuredClone(stored), apparatus_save: ({ apparatus }) => (stored = structuredClone(apparatus)),
    "plugin:dialog|message": () => true };
  const room = { notedCitations: notedCitations(stored), showSchemeNumbers() {} };
  room.takeNotedCitations = Room.prototype.takeNotedCitations.bind(room);
  const box = doc.createElement("aside");
  doc.body.append(box);
  await sourcesPanel.mount(box, { invoke: async (command, args) => answers[command]?.(args), projectPath: "/b", room,
    book: { sections: [] }, currentSection: () => null });
  box.querySelector("#source-remove-1").click();
  for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(stored.sources.map((s) => s.id), ["s2"]);
  assert.deepEqual([...room.notedCitations], ["c2"]);
});

test("under \"per_chapter\" a chapter calling a note waits for the chapters ahead of it still on their way, one calling none does not", async () => {
  // The first chapter, still on its way, first calls note n1; the second calls it again, then its
  // own notes, stored 1,2 as print numbers them (n1 takes no new number there).
  const one = { kind: "chapter", id: "c1", title: "The Sound", nodes: [] };
  const arrived = [{ kind: "paragraph", id: "p1", runs: [{ text: "Dues" }, { text: "1", footnoteRef: "n1" }] },
    { kind: "Footnote", id: "n1", marker: "1", content: [{ text: "Coin." }] }];
  const two = { kind: "chapter", id: "c2", title: "The Registers", nodes: [
    { kind: "paragraph", id: "p2", runs: [{ text: "Again" }, { text: "1", footnoteRef: "n1" }, { text: "Clerks" },
      { text: "1", footnoteRef: "a" }, { text: "Books" }, { text: "2", footnoteRef: "b" }] },
    { kind: "Footnote", id: "a", marker: "1", content: [{ text: "A." }] }, { kind: "Footnote", id: "b", marker: "2", content: [{ text: "B." }] }] };
  const three = { kind: "chapter", id: "c3", title: "No Notes", nodes: [{ kind: "paragraph", id: "p3", runs: [{ text: "Plain." }] }] };
  const book = { sections: [one, two, three], styleProfiles: [{ id: "s", noteNumbering: "per_chapter" }], activeStyleProfileId: "s" };
  const room = { book, states: new Map(), laterNotes: new Map(), current: two, status() {}, chapterReset() {},
    pending: new PendingSections(async (_, args) => args.sections.map(() => structuredClone(arrived)), "/b", book, { unloaded: [0], held: "k" }) };
  for (const name of ["flush", "keptFor"]) room[name] = Room.prototype[name].bind(room);
  const cards = (kept) => { const out = []; kept.state.doc.descendants((n) => { if (n.type === schema.nodes.card) out.push(n.attrs.block.marker); }); return out.join(","); };

  assert.equal(room.keptFor(two), null, "nothing is shown from numbers counted without the first chapter");
  assert.notEqual(room.keptFor(three), null, "a chapter calling no note has nothing to wait for");
  await room.pending.load([one]);
  assert.equal(cards(room.keptFor(two)), "1,2");
});

test("under \"continuous\" a chapter waiting for the sections ahead of it opens when they come or fail, with the keys asked for", async (t) => {
  // The binder chooses the first chapter while the Preface before it, holding note 1, is still
  // being read; the chapter's own notes are stored 2-5.
  const rows = [
    { name: "the Preface cannot be read, Enter pressed", fail: true, enter: true, cards: "1,2,3,4", keys: "text" },
    { name: "the Preface comes, Enter pressed", fail: false, enter: true, cards: "2,3,4,5", keys: "text" },
    // Typed blind on words that take no composition: kept, they would come in as the author did not
    // mean them. The line says they are not kept.
    { name: "the Preface comes, letters and a Backspace typed after Enter", fail: false, enter: true, typed: ["T", "w", "Backspace", "h"],
      cards: "2,3,4,5", keys: "text" },
    { name: "the Preface comes, the binder kept the keys", fail: false, enter: false, cards: "2,3,4,5", keys: "binder" },
    // A dead or Compose key, as the window's web engine names it.
    { name: "the Preface comes, a dead key typed after Enter", fail: false, enter: true, typed: ["Unidentified"], cards: "2,3,4,5", keys: "text" },
    // The page around the line takes the keys on a click, and says so as the line does.
    { name: "the Preface comes, the page below the line clicked and letters typed", fail: false, click: true, typed: ["a", "b", "c"],
      cards: "2,3,4,5", keys: "text" },
    // The page's own fields keep their keys, and the line says nothing of them.
    { name: "the Preface comes, letters typed in the find field", fail: false, find: true, typed: ["a"], quiet: true, cards: "2,3,4,5", keys: "elsewhere" },
  ];
  const saved = globalThis.document;
  const doc = installDocument();
  t.after(() => { globalThis.document = saved; });
  for (const row of rows) {
    const preface = { kind: "preface", id: "f", title: "Preface", nodes: [] };
    const arrived = [{ kind: "paragraph", id: "pf", runs: [{ text: "Why" }, { text: "1", footnoteRef: "f1" }] },
      { kind: "Footnote", id: "f1", marker: "1", content: [{ text: "One." }] }];
    const chapter = { kind: "chapter", id: "c", title: "The First Tolls", nodes: [
      { kind: "paragraph", id: "pc", runs: [{ text: "Toll" }, ...["2", "3", "4", "5"].map((m) => ({ text: m, footnoteRef: `c${m}` }))] },
      ...["2", "3", "4", "5"].map((m) => ({ kind: "Footnote", id: `c${m}`, marker: m, content: [{ text: m }] }))] };
    const book = { sections: [preface, chapter], styleProfiles: [{ id: "s", noteNumbering: "continuous" }], activeStyleProfileId: "s" };
    let answer;
    const read = new Promise((resolve) => { answer = resolve; });
    const invoke = async (_, args) => {
      await read;
      if (row.fail) throw new Error("The disk is not there.");
      return args.sections.map(() => structuredClone(arrived));
    };
    const said = [];
    // The page as the room draws it: a find field above the place of the text.
    const pane = document.createElement("main"), find = document.createElement("input"), place = document.createElement("div");
    pane.className = "editor-pane";
    place.className = "editor-place";
    pane.append(find, place);
    document.body.append(pane);
    const room = Object.assign(Object.create(Room.prototype), {
      book, states: new Map(), laterNotes: new Map(), current: null, view: null, scroller: null, toolbar: {},
      editorPlace: place, pending: new PendingSections(invoke, "/b", book, { unloaded: [0], held: "k" }),
      status: (words) => said.push(words), chapterReset() {}, tellSectionWords() {}, designChanged() {}, drawHead() {},
      markBinderItem() {}, drawInspector() {}, showWords() {}, tellDock() {}, markComments() {},
    });
    // The chapter's text as the room shows it once it stops waiting (the editor's view stands in).
    const text = document.createElement("div");
    let shown = null;
    let calls = 0;
    room.select = (section) => {
      if (calls++ === 0) return Room.prototype.select.call(room, section);
      room.current = section;
      const kept = room.keptFor(section);
      const out = [];
      kept?.state.doc.descendants((n) => { if (n.type === schema.nodes.card) out.push(n.attrs.block.marker); });
      shown = out.join(",");
      room.view = kept && { focus: () => text.focus(), hasFocus: () => doc.activeElement === text, destroy() {} };
    };
    const item = document.createElement("li");
    document.body.append(item);
    item.focus();
    room.select(chapter);
    assert.equal(room.editorPlace.textContent, "Reading this section…", row.name);
    if (row.enter) room.binderKey({ key: "Enter", preventDefault() {} }, chapter);
    if (row.click) pane.dispatch("mousedown");
    if (row.find) find.focus();
    for (const key of row.typed ?? []) doc.activeElement.dispatch("keydown", { key });
    if (row.typed) {
      assert.equal(room.editorPlace.textContent, row.quiet ? "Reading this section…"
        : "Reading this section… It is not ready for typing yet: what you type here is not kept.", row.name);
    }
    answer();
    for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve));
    assert.equal(shown, row.cards, row.name);
    assert.match(room.keptFor(chapter).state.doc.textContent, /^Toll/, row.name);
    assert.equal(doc.activeElement === text ? "text" : doc.activeElement === item ? "binder" : "elsewhere", row.keys, row.name);
    if (row.fail) {
      assert.deepEqual(said, ["“Preface” could not be read, so the note numbers shown here leave out its notes: The disk is not there."]);
      // Numbers counted without the Preface are shown, not stored, until the author edits.
      room.flush(chapter);
      assert.equal(chapter.nodes.filter((b) => b.kind === "Footnote").map((b) => b.marker).join(","), "2,3,4,5");
    }
    // Another section chosen: the page listens for the waiting line no more.
    Room.prototype.select.call(room, null);
    assert.deepEqual(["keydown", "paste", "mousedown"].map((type) => pane.listeners.get(type)?.length ?? 0), [0, 0, 0], row.name);
  }
});

test("a chapter whose own read failed with the Preface's opens on a second click, as when the Preface alone fails", async (t) => {
  // Under "continuous" the Preface (note 1) and the chapter (notes stored 2,3) are both still on
  // their way; neither can be read at first, and the Preface never.
  const saved = globalThis.document;
  installDocument();
  t.after(() => { globalThis.document = saved; });
  const preface = { kind: "preface", id: "f", title: "Preface", nodes: [] };
  const chapter = { kind: "chapter", id: "c", title: "The First Tolls", nodes: [] };
  const arrived = [{ kind: "paragraph", id: "pc", runs: [{ text: "Toll" }, ...["2", "3"].map((m) => ({ text: m, footnoteRef: `c${m}` }))] },
    ...["2", "3"].map((m) => ({ kind: "Footnote", id: `c${m}`, marker: m, content: [{ text: m }] }))];
  const book = { sections: [preface, chapter], styleProfiles: [{ id: "s", noteNumbering: "continuous" }], activeStyleProfileId: "s" };
  let chapterTries = 0;
  const invoke = async (_, args) => {
    if (!args.sections || args.sections.includes(0) || chapterTries++ === 0) throw new Error("The disk is not there.");
    return args.sections.map(() => structuredClone(arrived));
  };
  const said = [];
  const room = Object.assign(Object.create(Room.prototype), {
    book, states: new Map(), laterNotes: new Map(), current: null, view: null, scroller: null, toolbar: {},
    editorPlace: document.createElement("div"), pending: new PendingSections(invoke, "/b", book, { unloaded: [0, 1], held: "k" }),
    status: (words) => said.push(words), chapterReset() {}, tellSectionWords() {}, designChanged() {}, drawHead() {},
    markBinderItem() {}, drawInspector() {}, showWords() {}, tellDock() {}, markComments() {}, focusText() {},
  });
  // A click goes through the room's own select; the chapter's text, once shown, is stood in for.
  let shown = null;
  room.select = (section) => {
    room.current = section;
    const kept = room.keptFor(section);
    const out = [];
    kept?.state.doc.descendants((n) => { if (n.type === schema.nodes.card) out.push(n.attrs.block.marker); });
    shown = out.join(",");
  };
  const click = (section) => Room.prototype.select.call(room, section);
  const settle = async () => { for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve)); };
  click(chapter);
  await settle();
  assert.equal(room.editorPlace.textContent, "Reading this section…");
  assert.deepEqual([shown, said.at(-1)], [null, "This section could not be read: The disk is not there."]);
  // Clicked again while it is being read again, it is read once.
  click(chapter);
  click(chapter);
  await settle();
  assert.equal(shown, "1,2");
  assert.deepEqual(said.slice(1), ["“Preface” could not be read, so the note numbers shown here leave out its notes: The disk is not there."]);
});

test("a chapter whose read fails once the author has opened another says nothing over that one", async (t) => {
  const saved = globalThis.document;
  installDocument();
  t.after(() => { globalThis.document = saved; });
  const chapter = { kind: "chapter", id: "c", title: "The First Tolls", nodes: [] };
  const other = { kind: "chapter", id: "d", title: "The Registers", nodes: [{ kind: "paragraph", id: "pd", runs: [{ text: "Clerks." }] }] };
  const book = { sections: [chapter, other] };
  let fail;
  const read = new Promise((_, reject) => { fail = reject; });
  const said = [];
  const room = Object.assign(Object.create(Room.prototype), {
    book, states: new Map(), laterNotes: new Map(), current: null, view: null, scroller: null, toolbar: {},
    editorPlace: document.createElement("div"), pending: new PendingSections(() => read, "/b", book, { unloaded: [0], held: "k" }),
    status: (words) => said.push(words), chapterReset() {}, tellSectionWords() {}, designChanged() {}, drawHead() {},
    markBinderItem() {}, drawInspector() {}, showWords() {}, tellDock() {}, markComments() {}, focusText() {},
  });
  Room.prototype.select.call(room, chapter);
  assert.equal(room.editorPlace.textContent, "Reading this section…");
  room.current = other;  // opened meanwhile (its text stood in for)
  fail(new Error("The disk is not there."));
  for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(said, []);
});

test("under \"continuous\" a chapter shown while the Preface could not be read counts its note once the Preface comes, edited or not", async (t) => {
  // The Preface, holding note 1, fails to be read once and comes the next time; the chapter's
  // notes are stored 2,3 and shown 1,2 meanwhile.
  const saved = globalThis.document;
  const doc = installDocument();
  t.after(() => { globalThis.document = saved; });
  for (const edited of [false, true]) {
    const name = edited ? "typed in meanwhile" : "only shown";
    const preface = { kind: "preface", id: "f", title: "Preface", nodes: [] };
    const arrived = [{ kind: "paragraph", id: "pf", runs: [{ text: "Why" }, { text: "1", footnoteRef: "f1" }] },
      { kind: "Footnote", id: "f1", marker: "1", content: [{ text: "One." }] }];
    const chapter = { kind: "chapter", id: "c", title: "The First Tolls", nodes: [
      { kind: "paragraph", id: "pc", runs: [{ text: "Toll" }, ...["2", "3"].map((m) => ({ text: m, footnoteRef: `c${m}` }))] },
      ...["2", "3"].map((m) => ({ kind: "Footnote", id: `c${m}`, marker: m, content: [{ text: m }] }))] };
    const book = { sections: [preface, chapter], styleProfiles: [{ id: "s", noteNumbering: "continuous" }], activeStyleProfileId: "s" };
    let tries = 0;
    const invoke = async (_, args) => {
      if (tries++ === 0) throw new Error("The disk is not there.");
      return args.sections.map(() => structuredClone(arrived));
    };
    const room = Object.assign(Object.create(Room.prototype), {
      book, states: new Map(), laterNotes: new Map(), current: null, view: null, scroller: null, toolbar: {},
      editorPlace: document.createElement("div"), pending: new PendingSections(invoke, "/b", book, { unloaded: [0], held: "k" }),
      status() {}, chapterReset() {}, tellSectionWords() {}, designChanged() {}, drawHead() {},
      markBinderItem() {}, drawInspector() {}, showWords() {}, tellDock() {}, markComments() {},
    });
    let calls = 0;
    room.select = (section) => {
      if (calls++ === 0) return Room.prototype.select.call(room, section);
      room.current = section;
      const kept = room.keptFor(section);
      room.view = { focus() {}, get state() { return kept.state; }, updateState: (state) => { kept.state = state; },
        dispatch: (tr) => { kept.state = kept.state.apply(tr); } };
    };
    const settle = async () => { for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve)); };
    const cards = () => { const out = []; room.states.get(chapter).state.doc.descendants((n) => { if (n.type === schema.nodes.card) out.push(n.attrs.block.marker); }); return out.join(","); };
    const stored = () => chapter.nodes.filter((b) => b.kind === "Footnote").map((b) => b.marker).join(",");
    room.select(chapter);
    await settle();
    assert.equal(cards(), "1,2", name);
    const kept = room.states.get(chapter);
    if (edited) {
      kept.state = kept.state.apply(kept.state.tr.insertText("The ", 1));
      room.followLaterNotes(chapter, kept);
    }
    room.flush(chapter);
    await room.pending.load([preface]);
    await settle();
    assert.equal(cards(), "2,3", name);
    room.flush(chapter);
    assert.equal(stored(), "2,3", name);
    if (edited) {
      // Taking the typing back leaves the numbers the Preface gave.
      undo(kept.state, (tr) => { kept.state = kept.state.apply(tr); });
      assert.equal(kept.state.doc.textContent.startsWith("Toll"), true, name);
      assert.equal(cards(), "2,3", name);
    }
  }
});

test("a long chapter shown under a chosen scheme keeps its stored numbers while only its window moves", () => {
  const nodes = [{ kind: "paragraph", id: "p", runs: [{ text: "Word" }, { text: "4", footnoteRef: "n4" }] },
    { kind: "Footnote", id: "n4", marker: "4", content: [{ text: "four" }] },
    ...Array.from({ length: kWindowBlocks + 20 }, (_, i) => ({ kind: "paragraph", id: `q${i}`, runs: [{ text: `Line ${i}.` }] }))];
  const section = { kind: "chapter", id: "c", title: "c", nodes };
  const room = { book: { sections: [section], styleProfiles: [{ id: "s", noteNumbering: "per_chapter" }], activeStyleProfileId: "s" },
    states: new Map(), pending: { size: 0, has: () => false } };
  for (const name of ["flush", "keptFor"]) room[name] = Room.prototype[name].bind(room);
  const kept = room.keptFor(section);
  assert.equal(kept.state.doc.firstChild.textContent, "Word1");
  const moved = moveWindow(kept.state, kept.before, kept.after, 20, 20 + kWindowBlocks);
  Object.assign(kept, { state: kept.state.apply(moved.tr), before: moved.before, after: moved.after });
  room.flush(section);
  assert.equal(section.nodes, nodes);
});

test("a note added with the cursor inside another note's call goes after that call, never splitting it", () => {
  const blocks = [{ kind: "paragraph", id: "p", runs: [{ text: "Word" }, { text: "10", footnoteRef: "n10" }, { text: " end." }] },
    { kind: "Footnote", id: "n10", marker: "10", content: [{ text: "ten" }] }];
  // The call is one place of the text now (its digits are the node's own), so the cursor stands
  // only before or after it: 6 is just after it.
  for (const at of [6]) {
    const state = EditorState.create({ doc: docFromBlocks(blocks) });
    const next = state.apply(insertNumberedNote(state, state.doc.resolve(at), { kind: "Footnote", id: "new", marker: "" }));
    assert.deepEqual(blocksFromDoc(next.doc)[0].runs.map((r) => `${r.text}${r.footnoteRef ? `=${r.footnoteRef}` : ""}`),
      ["Word", "10=n10", "11=new", " end."], `at ${at}`);
  }
});

test("calls side by side stay each its own through an edit of their paragraph, its save and its reload, of one note or of two", () => {
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: id }] });
  const rows = [
    ["two calls of one note", [["3", "a"], ["3", "a"]], [note("a", "3")]],
    ["two calls of one note, one showing an older number", [["3", "a"], ["12", "a"]], [note("a", "3")]],
    ["two calls of two notes", [["3", "a"], ["4", "b"]], [note("a", "3"), note("b", "4")]],
    ["three raised calls, two of one note", [["3", "a"], ["4", "b"], ["4", "b"]], [note("a", "3"), note("b", "4")]],
    // A note marked by a sign: two of its calls are not one call "**", the mark of another note.
    ["two sign calls of one note", [["*", "a"], ["*", "a"]], [note("a", "*")]],
    ["three sign calls of one note", [["*", "a"], ["*", "a"], ["*", "a"]], [note("a", "*")]],
  ];
  const shown = (blocks) => blocks[0].runs.map((r) => (r.footnoteRef ? `[${r.text}=${r.footnoteRef}]` : r.text)).join("");
  const got = {}, want = {};
  for (const [name, calls, notes] of rows) {
    const raised = name.includes("raised");
    const runs = [{ text: "Toll" }, ...calls.map(([text, ref]) => ({ text, footnoteRef: ref, ...(raised ? { superscript: true } : {}) })), { text: " paid." }];
    let state = EditorState.create({ doc: docFromBlocks([{ kind: "paragraph", id: "p", runs }, ...notes]) });
    state = state.apply(state.tr.insertText("The ", 1));
    const saved = blocksFromDoc(state.doc);
    let reopened = EditorState.create({ doc: docFromBlocks(structuredClone(saved)) });
    reopened = reopened.apply(reopened.tr.insertText("!", reopened.doc.firstChild.nodeSize - 1));
    got[name] = [shown(saved), shown(blocksFromDoc(reopened.doc))];
    const called = calls.map(([text, ref]) => `[${text}=${ref}]`).join("");
    want[name] = [`The Toll${called} paid.`, `The Toll${called} paid.!`];
  }
  assert.deepEqual(got, want);
});

test("a passage cut and pasted through the clipboard keeps its calls tied to their cards; a copy leaves its calls out, saying so", () => {
  const { document } = parseHTML("<!doctype html><html><body></body></html>");
  const note = (n) => ({ kind: "Footnote", id: `n${n}`, marker: String(n), content: [{ text: `Note ${n}.` }] });
  const passage = { kind: "paragraph", id: "p", runs: [{ text: "Three ledgers of it." },
    ...[2, 3, 4].map((n) => ({ text: String(n), footnoteRef: `n${n}`, superscript: true })), { text: " No two agree." }] };
  const tolls = [passage, note(2), note(3), note(4), { kind: "paragraph", id: "q", runs: [{ text: "End." }] }];
  const ships = [{ kind: "paragraph", id: "s", runs: [{ text: "Flags." }] }];
  // The clipboard's way: the slice written as HTML, read back and given to the paste's filter.
  const clip = (state) => {
    const box = document.createElement("div");
    box.appendChild(DOMSerializer.fromSchema(schema).serializeFragment(state.selection.content().content, { document }));
    return DOMParser.fromSchema(schema).parseSlice(box);
  };
  const paste = (state, slice) => {
    const pasted = pastedCalls(state, slice);
    return { state: state.apply(state.tr.replaceSelection(pasted.slice)), dropped: pasted.dropped };
  };
  const select = (state, from, to) => state.apply(state.tr.setSelection(TextSelection.create(state.doc, from, to)));
  const shown = (state) => blocksFromDoc(state.doc).filter((b) => b.runs)
    .map((b) => b.runs.map((r) => (r.footnoteRef ? `[${r.text}=${r.footnoteRef}${r.superscript ? "^" : ""}]` : r.text)).join(""));
  const end = (state, i) => { let at = 0; state.doc.forEach((n, pos, index) => { if (index === i) at = pos + n.nodeSize - 1; }); return at; };
  let state = select(EditorState.create({ doc: docFromBlocks(tolls) }), 1, end(EditorState.create({ doc: docFromBlocks(tolls) }), 0));
  const copied = clip(state);
  // Cut and pasted at the end of the chapter: the calls move with their words.
  const cut = state.apply(state.tr.deleteSelection());
  let moved = paste(select(cut, end(cut, 4), end(cut, 4)), copied);
  assert.equal(moved.dropped, 0);
  assert.deepEqual(shown(moved.state), ["", "End.Three ledgers of it.[2=n2^][3=n3^][4=n4^] No two agree."]);
  // Copied beside the original, or into a chapter without those notes: the words come, no call.
  for (const doc of [docFromBlocks(tolls), docFromBlocks(ships)]) {
    const into = EditorState.create({ doc });
    const out = paste(select(into, end(into, doc.childCount - 1), end(into, doc.childCount - 1)), copied);
    assert.equal(out.dropped, 3);
    assert.equal(shown(out.state).at(-1), `${shown(into).at(-1)}Three ledgers of it. No two agree.`);
  }
  // A paragraph cut with its cards moves whole; copied with them, its words come without a call or
  // card. (Cards have no clipboard form: this is the slice a drop or a paste of them would bring.)
  const whole = EditorState.create({ doc: docFromBlocks(tolls) });
  const withCards = whole.doc.slice(0, end(whole, 3) + 1);
  const cards = (state) => blocksFromDoc(state.doc).filter((b) => b.kind === "Footnote").map((b) => b.id).join(",");
  const gone = whole.apply(whole.tr.delete(0, end(whole, 3) + 1));
  const back = paste(select(gone, end(gone, 0), end(gone, 0)), withCards);
  assert.deepEqual([back.dropped, cards(back.state), shown(back.state).join("/")],
    [0, "n2,n3,n4", "End./Three ledgers of it.[2=n2^][3=n3^][4=n4^] No two agree."]);
  const twice = paste(select(whole, end(whole, 4), end(whole, 4)), withCards);
  assert.deepEqual([twice.dropped, cards(twice.state)], [3, "n2,n3,n4"]);
  assert.match(leftOutWords(3), /^3 note calls were left out of the paste/);
});

test("a passage cut with its note calls carries their cards: pasted in its own chapter or another, each note comes back with its call, numbered where it lands", () => {
  const { document } = parseHTML("<!doctype html><html><body></body></html>");
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: `note ${id}` }] });
  const para = (id, ...runs) => ({ kind: "paragraph", id, runs: runs.map((r) => (Array.isArray(r) ? { text: r[0], footnoteRef: r[1] } : { text: r })) });
  // Each chapter as it reads: its words with the calls' numbers, then its cards' numbers, and
  // whether every call and card are paired.
  const reading = (s) => {
    const cards = new Map(s.nodes.filter((b) => b.kind === "Footnote").map((b) => [b.id, b.marker]));
    const runs = s.nodes.flatMap((b) => b.runs ?? []), calls = runs.filter((r) => r.footnoteRef);
    const paired = calls.every((r) => cards.get(r.footnoteRef) === r.text) && cards.size === new Set(calls.map((r) => r.footnoteRef)).size;
    return `${runs.map((r) => (r.footnoteRef ? `[${r.text}]` : r.text)).join("")}/${[...cards.values()].sort((x, y) => x - y)}${paired ? "" : " UNPAIRED"}`;
  };
  const atEnd = (doc) => doc.firstChild.nodeSize - 1, atStart = () => 1;
  const untouched = ["Alpha[1] Bravo[2] Charlie[3] end./1,2,3", "Flags[4] Hulls[5]./4,5", "Gulls[6]./6"];
  const bravoCut = ["Alpha[1] Charlie[3] end./1,3", untouched[1], untouched[2]];
  // Each row: the chapter cut from and the places cut (" Bravo[2]" in a, "Flags[4]" in b), the
  // book after the cut, the chapter pasted into and where, the book after the paste and after its undo.
  for (const [from, cut, afterCut, into, at, ends] of [
    ["a", [7, 14], bravoCut, "a", atEnd, ["Alpha[1] Charlie[2] end. Bravo[3]/1,2,3", untouched[1], untouched[2]]],
    ["a", [7, 14], bravoCut, "b", atEnd, [bravoCut[0], "Flags[4] Hulls[5]. Bravo[6]/4,5,6", "Gulls[7]./7"]],
    ["a", [7, 14], bravoCut, "b", atStart, [bravoCut[0], " Bravo[4]Flags[5] Hulls[6]./4,5,6", "Gulls[7]./7"]],
    ["b", [1, 7], [untouched[0], " Hulls[5]./5", untouched[2]], "b", atStart, untouched],
  ]) {
    const sections = [
      { kind: "chapter", id: "a", title: "a", nodes: [para("pa", "Alpha", ["1", "na"], " Bravo", ["2", "nb"], " Charlie", ["3", "nc"], " end."),
        note("na", "1"), note("nb", "2"), note("nc", "3")] },
      { kind: "chapter", id: "b", title: "b", nodes: [para("pb", "Flags", ["4", "nd"], " Hulls", ["5", "nf"], "."), note("nd", "4"), note("nf", "5")] },
      { kind: "chapter", id: "c", title: "c", nodes: [para("pc", "Gulls", ["6", "ne"], "."), note("ne", "6")] },
    ];
    const byId = Object.fromEntries(sections.map((s) => [s.id, s]));
    const room = { book: { sections }, states: new Map(), laterNotes: new Map(), current: null,
      pending: { size: 0, has: () => false }, status() {}, chapterReset() {} };
    for (const name of ["flush", "keptFor", "otherChaptersNoteNumbers", "followLaterNotes", "heldOutside", "placePastedNotes"]) room[name] = Room.prototype[name].bind(room);
    const open = (s) => {
      room.flush(room.current);
      room.current = s;
      const kept = room.keptFor(s);
      room.view = { get state() { return kept.state; },
        dispatch(tr) { kept.state = kept.state.apply(tr); if (tr.docChanged) room.followLaterNotes(s, kept); } };
      return kept;
    };
    const book = () => sections.map((s) => { room.flush(s); return reading(s); });
    // The view's cut: the selection written by its clipboard writer, then deleted.
    let kept = open(byId[from]);
    const selected = kept.state.apply(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, ...cut)));
    const box = document.createElement("div");
    box.appendChild(clipboardWriter(() => selected.doc).serializeFragment(selected.selection.content().content, { document }));
    room.view.dispatch(selected.tr.deleteSelection().setMeta("uiEvent", "cut"));
    assert.deepEqual(book(), afterCut, "the cut takes the card of its call");
    // The view's paste: the clipboard's HTML read back, the passage weighed, its notes placed and numbered.
    kept = open(byId[into]);
    const { html, cards } = carriedCards(box.innerHTML, document);
    const read = document.createElement("div");
    read.innerHTML = html;
    const state = kept.state.apply(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, at(kept.state.doc))));
    const pasted = pasteWithNotes(state, DOMParser.fromSchema(schema).parseSlice(read, { preserveWhitespace: true }), { carried: cards, outside: room.heldOutside(byId[into]) });
    assert.deepEqual([pasted.dropped, pasted.cards], [0, 0], into);
    const tr = state.tr.replaceSelection(pasted.slice).setMeta("uiEvent", "paste");
    tr.setTime(tr.time + 1000);  // an author's pause: a paste at once where the cut was is one undo step with it
    room.view.dispatch(room.placePastedNotes(tr, state.doc, pasted.placing, pasted.kinds));
    assert.deepEqual(book(), ends, `pasted in ${into}`);
    undo(room.view.state, room.view.dispatch);
    assert.deepEqual(book(), afterCut, `pasted in ${into}, undone`);
    if (into === from) continue;
    // The cut taken back in its own chapter while its note stands in the other: it comes back as a
    // note of its own, so no identifier is held twice.
    redo(room.view.state, room.view.dispatch);
    kept = open(byId[from]);
    undo(room.view.state, room.view.dispatch);
    const ids = sections.flatMap((s) => { room.flush(s); return s.nodes.filter((b) => b.kind === "Footnote").map((b) => b.id); });
    assert.equal(new Set(ids).size, ids.length, `${ids}`);
    assert.deepEqual([book()[0], book()[1]], [untouched[0], ends[1]]);
  }
  // A clipboard's carried cards that are no notes' records are passed over, and go from the HTML.
  for (const record of ["{", JSON.stringify({ kind: "Footnote" }), JSON.stringify([{ kind: "Table", id: "t" }, 7, null])]) {
    const out = carriedCards(`<p>Text</p><div data-cut-notes='${record}'></div>`, document);
    assert.deepEqual(out, { html: "<p>Text</p>", cards: [] }, record);
  }
});

test("a chapter's only notes cut and pasted into a later chapter, then the cut undone, leave each note once with its call and no number twice", () => {
  const { document } = parseHTML("<!doctype html><html><body></body></html>");
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: `note ${id}` }] });
  const para = (id, ...runs) => ({ kind: "paragraph", id, runs: runs.map((r) => (Array.isArray(r) ? { text: r[0], footnoteRef: r[1] } : { text: r })) });
  // Each row: the steps, each in the chapter named ("cut a": "Alpha[1] Ayes[2]", chapter a's only
  // notes; "paste b": at the end of b's paragraph), and the book's numbers at the end.
  const rows = [
    [["cut a", "paste b", "undo a"], "1,2 | 3,4,5 | 6"],
    [["cut a", "paste c", "undo a"], "1,2 | 3 | 4,5,6"],
    [["cut a", "paste b", "undo a", "redo a", "undo a"], "1,2 | 3,4,5 | 6"],
    [["cut a", "paste b", "undo a", "undo b"], "1,2 | 3 | 4"],
    [["cut a", "paste b", "undo a", "undo b", "redo b"], "1,2 | 3,4,5 | 6"],
    [["cut a", "paste c", "undo a", "cut a", "undo a"], "1,2 | 3 | 4,5,6"],
    // Put back under a new identifier twice: by the paste's redo, then by the cut's undo.
    [["cut a", "paste a", "undo a", "paste c", "redo a", "undo a", "undo a"], "1,2 | 3 | 4,5,6"],
  ];
  // Random runs, the same on every machine.
  let seed = 7;
  const pick = (list) => { seed ^= seed << 13; seed ^= seed >>> 17; seed ^= seed << 5; return list[(seed >>> 0) % list.length]; };
  for (let r = 0; r < 300; r++) rows.push([["cut a", ...Array.from({ length: 7 }, () => `${pick(["paste", "undo", "undo", "redo"])} ${pick(["a", "b", "c"])}`)]]);
  for (const [steps, ends] of rows) {
    const sections = [
      { kind: "chapter", id: "a", title: "a", nodes: [para("pa", "Alpha", ["1", "na"], " Ayes", ["2", "nb"], " end."), note("na", "1"), note("nb", "2")] },
      { kind: "chapter", id: "b", title: "b", nodes: [para("pb", "Bravo", ["3", "nc"], "."), note("nc", "3")] },
      { kind: "chapter", id: "c", title: "c", nodes: [para("pc", "Charl", ["4", "nd"], "."), note("nd", "4")] },
    ];
    const byId = Object.fromEntries(sections.map((s) => [s.id, s]));
    const room = { book: { sections }, states: new Map(), laterNotes: new Map(), current: null,
      pending: { size: 0, has: () => false }, status() {}, chapterReset() {} };
    for (const name of ["flush", "keptFor", "otherChaptersNoteNumbers", "followLaterNotes", "heldOutside", "placePastedNotes"]) room[name] = Room.prototype[name].bind(room);
    const open = (s) => {
      room.flush(room.current);
      room.current = s;
      const kept = room.keptFor(s);
      room.view = { get state() { return kept.state; },
        dispatch(tr) { kept.state = kept.state.apply(tr); if (tr.docChanged) room.followLaterNotes(s, kept); } };
      return kept;
    };
    let clipboard = null, time = 0;
    const act = {
      cut: (kept) => {
        const selected = kept.state.apply(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, 1, 13)));
        const box = document.createElement("div");
        box.appendChild(clipboardWriter(() => selected.doc).serializeFragment(selected.selection.content().content, { document }));
        clipboard = box.innerHTML;
        room.view.dispatch(selected.tr.deleteSelection().setMeta("uiEvent", "cut").setTime(time += 1000));
      },
      paste: (kept) => {
        const { html, cards } = carriedCards(clipboard, document);
        const read = document.createElement("div");
        read.innerHTML = html;
        const state = kept.state.apply(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, kept.state.doc.firstChild.nodeSize - 1)));
        const slice = DOMParser.fromSchema(schema).parseSlice(read, { preserveWhitespace: true });
        const pasted = pasteWithNotes(state, slice, { carried: cards, outside: room.heldOutside(room.current) });
        const tr = state.tr.replaceSelection(pasted.slice).setMeta("uiEvent", "paste").setTime(time += 1000);
        room.view.dispatch(room.placePastedNotes(tr, state.doc, pasted.placing, pasted.kinds));
      },
      undo: () => undo(room.view.state, room.view.dispatch),
      redo: () => redo(room.view.state, room.view.dispatch),
    };
    // The numbers as the text calls them (a pasted note's card stands before those after its call).
    const numbers = () => sections.map((s) => s.nodes.flatMap((b) => b.runs ?? []).filter((r) => r.footnoteRef).map((r) => r.text).join(",")).join(" | ");
    // Every note once in the book, called in its own chapter by calls showing its number; one rising count.
    const sound = () => {
      for (const s of sections) room.flush(s);
      const ids = sections.flatMap((s) => s.nodes.filter((b) => b.kind === "Footnote").map((b) => b.id));
      if (new Set(ids).size !== ids.length) return `ids ${ids}`;
      const read = numbers().split(/[ |,]+/).filter(Boolean).map(Number);
      if (!read.every((n, k) => k === 0 || n > read[k - 1])) return `numbers ${numbers()}`;
      for (const s of sections) {
        const marker = new Map(s.nodes.filter((b) => b.kind === "Footnote").map((b) => [b.id, b.marker]));
        const calls = s.nodes.flatMap((b) => b.runs ?? []).filter((r) => r.footnoteRef);
        for (const r of calls) if (r.text !== marker.get(r.footnoteRef)) return `${s.id}: call "${r.text}" for note ${marker.get(r.footnoteRef) ?? "none"}`;
        if (new Set(calls.map((r) => r.footnoteRef)).size !== marker.size) return `${s.id}: ${marker.size} notes, ${calls.length} calls`;
      }
      return null;
    };
    for (const [i, step] of steps.entries()) {
      const [verb, id] = step.split(" ");
      act[verb](open(byId[id]));
      assert.equal(sound(), null, `${steps.slice(0, i + 1)}: ${numbers()}`);
    }
    if (ends) assert.equal(numbers(), ends, steps.join(", "));
  }
});

test("a selection holding note cards goes through the clipboard: a cut pasted moves each note with its call, a copy brings no second card", () => {
  const { document } = parseHTML("<!doctype html><html><body></body></html>");
  const blocks = [
    { kind: "paragraph", id: "p", runs: [{ text: "Sound dues" }, { text: "2", footnoteRef: "n2", superscript: true }, { text: "." }] },
    { kind: "Footnote", id: "n2", marker: "2", content: [{ text: "Paid at Elsinore." }] },
    { kind: "Table", id: "t", headers: ["Year", "Ships"], rows: [["1600", "983"]] },
    { kind: "paragraph", id: "q", runs: [{ text: "End." }] }];
  // The view's way: the selection written by the schema's serializer, read back by its parser.
  const clip = (state) => {
    const box = document.createElement("div");
    box.appendChild(DOMSerializer.fromSchema(schema).serializeFragment(state.selection.content().content, { document }));
    return DOMParser.fromSchema(schema).parseSlice(box);
  };
  const paste = (state, slice, outside) => {
    const pasted = pastedCalls(state, slice, { outside });
    return { state: state.apply(state.tr.replaceSelection(pasted.slice)), dropped: pasted.dropped, cards: pasted.cards };
  };
  const at = (state, from, to = from) => state.apply(state.tr.setSelection(TextSelection.create(state.doc, from, to)));
  const end = (state) => state.doc.content.size - 1;
  const shown = (state) => blocksFromDoc(state.doc).map((b) => (b.runs
    ? b.runs.map((r) => (r.footnoteRef ? `[${r.footnoteRef}]` : r.text)).join("") : `${b.kind}:${b.id}`));
  const whole = chapterState(docFromBlocks(blocks));
  const table = whole.doc.child(0).nodeSize + whole.doc.child(1).nodeSize;
  // From inside the first paragraph into the last: words, call, note card and table card.
  const held = at(whole, 2, table + whole.doc.child(2).nodeSize + 1);
  const copied = clip(held);
  const cut = held.apply(held.tr.deleteSelection());
  const moved = paste(at(cut, end(cut)), copied);
  assert.deepEqual([moved.dropped, moved.cards, shown(moved.state)],
    [0, 0, ["SEnd.ound dues[n2].", "Footnote:n2", "Table:t", ""]]);
  assert.deepEqual(blocksFromDoc(moved.state.doc)[1], blocks[1]);
  // Copied beside the original: no second card, no call; the table comes as a block of its own.
  const twice = paste(at(whole, end(whole)), copied);
  const twiceBlocks = blocksFromDoc(twice.state.doc);
  assert.deepEqual([twice.dropped, twice.cards, twiceBlocks.filter((b) => b.kind === "Footnote").length],
    [1, 1, 1]);
  assert.deepEqual(twiceBlocks.filter((b) => b.kind === "Table").map((b) => [b.id === "t", b.rows]),
    [[true, [["1600", "983"]]], [false, [["1600", "983"]]]]);
  assert.match(leftOutWords(twice.dropped, twice.cards), /^A note call was left out.*A note card was left out/);
  // Into another chapter while the note stands in this one: the words and the table, no call, no card.
  const other = chapterState(docFromBlocks([{ kind: "paragraph", id: "s", runs: [{ text: "Flags." }] }]));
  const away = paste(at(other, end(other)), copied, recordsHeld(blocks));
  assert.deepEqual([away.dropped, away.cards], [1, 1]);
  assert.equal(shown(away.state)[0], "Flags.ound dues.");
  assert.notEqual(blocksFromDoc(away.state.doc).find((b) => b.kind === "Table").id, "t");
  // Cut from there: the note and its call move to the other chapter together.
  const there = paste(at(other, end(other)), copied, recordsHeld(blocksFromDoc(cut.doc)));
  assert.deepEqual([there.dropped, there.cards, shown(there.state)],
    [0, 0, ["Flags.ound dues[n2].", "Footnote:n2", "Table:t", ""]]);
  // A card cut alone takes its call, so pasting it back would bring a card no call calls: it is left out, said.
  const card = whole.apply(whole.tr.setSelection(NodeSelection.create(whole.doc, whole.doc.child(0).nodeSize)));
  const alone = clip(card);
  const cutAlone = card.apply(card.tr.deleteSelection());
  assert.deepEqual(shown(cutAlone), ["Sound dues.", "Table:t", "End."]);
  const back = paste(at(cutAlone, end(cutAlone)), alone);
  assert.deepEqual([back.cards, shown(back.state)], [1, ["Sound dues.", "Table:t", "End."]]);
  // A clipboard record that is no story block is read as no card.
  const records = ["{", JSON.stringify({ kind: "paragraph", id: "x" }), JSON.stringify(["Footnote"]), JSON.stringify({ kind: "Footnote" })];
  for (const record of records) {
    const box = document.createElement("div");
    box.innerHTML = `<div data-card='${record.replace(/'/g, "&#39;")}'></div><p>Text</p>`;
    const slice = DOMParser.fromSchema(schema).parseSlice(box);
    assert.deepEqual(slice.content.content.map((n) => n.type.name), ["paragraph"], record);
  }
});

test("a number typed in a note card's marker field is shown by its calls, whatever the order the numbers then read in", () => {
  const blocks = [{ kind: "paragraph", id: "p", runs: [{ text: "Sound" }, { text: "1", footnoteRef: "a" }, { text: " dues" },
    { text: "2", footnoteRef: "b" }, { text: " and tolls" }, { text: "3", footnoteRef: "c" }, { text: ", again" }, { text: "3", footnoteRef: "c" }] },
  { kind: "List", id: "l", items: [{ runs: [{ text: "Grain" }, { text: "2", footnoteRef: "b" }] }] },
  { kind: "Footnote", id: "a", marker: "1" }, { kind: "Footnote", id: "b", marker: "2" }, { kind: "Footnote", id: "c", marker: "3" }];
  let state = chapterState(docFromBlocks(blocks));
  // The field's own steps as the author types: each letter a change of the card's record.
  const type = (id, ...values) => {
    for (const marker of values) {
      state.doc.forEach((n, pos) => {
        if (n.attrs.block?.id === id) state = state.apply(state.tr.setNodeMarkup(pos, null, { block: { ...n.attrs.block, marker } }));
      });
    }
  };
  type("b", "", "3");
  type("c", "", "*", "2");
  const shown = (doc) => blocksFromDoc(doc).flatMap((b) => (b.marker ? [`${b.id}=${b.marker}`]
    : (b.runs ?? b.items.flatMap((i) => i.runs)).filter((r) => r.footnoteRef).map((r) => `${r.footnoteRef}:${r.text}`)));
  // A list item's call too.
  assert.deepEqual(shown(state.doc), ["a:1", "b:3", "c:2", "c:2", "b:3", "a=1", "b=3", "c=2"]);
});

test("Delete on a selected note card takes its call with it, as its Remove does; elsewhere Delete is the editor's own", () => {
  const blocks = [{ kind: "paragraph", id: "p", runs: [{ text: "Elsinore" }, { text: "2", footnoteRef: "n2" }, { text: "." }] },
    { kind: "Footnote", id: "n2", marker: "2", content: [{ text: "Sound dues." }] }];
  let state = EditorState.create({ doc: docFromBlocks(blocks) });
  assert.equal(removeSelectedCard(state, () => assert.fail("a text cursor is not a card")), false);
  state = state.apply(state.tr.setSelection(NodeSelection.create(state.doc, state.doc.firstChild.nodeSize)));
  assert.ok(removeSelectedCard(state, (tr) => { state = state.apply(tr); }));
  assert.deepEqual(blocksFromDoc(state.doc).map((b) => b.runs.map((r) => r.text).join("")), ["Elsinore."]);
});

test("an undo after another chapter moved a call across 9 to 10 puts back every call, card and letter", () => {
  // The chapter's own two notes, a move from outside, its undo, a second move and undo.
  let state = chapterState(docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "Delta" }, { text: "8", footnoteRef: "o" }, { text: " w." }] },
    { kind: "Footnote", id: "o", marker: "8" }]));
  const read = () => blocksFromDoc(state.doc).map((b) => b.marker ?? b.runs.map((r) => (r.footnoteRef ? `[${r.text}]` : r.text)).join("")).join(" ");
  const add = (id) => { state = state.apply(insertNumberedNote(state, state.doc.resolve(3), { kind: "Footnote", id, marker: "" })); };
  const back = () => assert.ok(undo(state, (tr) => { state = state.applyTransaction(tr).state; }));
  add("n1");
  add("n2");
  state = state.apply(shiftTransaction(state, "Footnote", 1));
  back();
  assert.equal(read(), "De[9]lta[10] w. 9 10");
  state = state.apply(shiftTransaction(state, "Footnote", 1));
  assert.equal(read(), "De[10]lta[11] w. 10 11");
  back();
  assert.equal(read(), "Delta[10] w. 10");

  // In the room: chapters 1-4 | 5-8 | 9-12 | 13-16, where a note added before the third chapter
  // takes its calls from one digit to two, and each chapter's undo reaches back past it.
  const crossing = [["1", "2", "3", "4"], ["5", "6", "7", "8"], ["9", "10", "11", "12"], ["13", "14", "15", "16"]];
  const rows = [
    [["add c", "add c", "add a", "undo c", "undo c"], "1,2,3,4,5 | 6,7,8,9 | 10,11,12,13 | 14,15,16,17"],
    [["add b", "add b", "add a", "undo b", "undo b"], "1,2,3,4,5 | 6,7,8,9 | 10,11,12,13 | 14,15,16,17"],
    [["add c", "add a", "undo a", "undo c"], "1,2,3,4 | 5,6,7,8 | 9,10,11,12 | 13,14,15,16"],
  ];
  for (const [steps, ends] of rows) {
    const book = fourNotedChapters(crossing), words = book.words();
    for (const [i, s] of steps.entries()) {
      book.step(...s.split(" "));
      assert.equal(book.sound(), null, steps.slice(0, i + 1).join(", "));
      assert.equal(book.words(), words, steps.slice(0, i + 1).join(", "));
    }
    assert.equal(book.numbers(), ends, steps.join(", "));
  }
  let seed = 7;
  const pick = (list) => {
    seed ^= seed << 13; seed ^= seed >>> 17; seed ^= seed << 5;
    return list[(seed >>> 0) % list.length];
  };
  for (let run = 0; run < 300; run += 1) {
    const book = fourNotedChapters(crossing), words = book.words(), steps = [];
    for (let i = 0; i < 8; i += 1) {
      steps.push(`${pick(["add", "add", "undo", "redo", "remove"])} ${pick(["a", "b", "c", "d"])}`);
      book.step(...steps.at(-1).split(" "));
      assert.equal(book.sound(), null, steps.join(", "));
      assert.equal(book.words(), words, steps.join(", "));
    }
  }
});

test("find stops at a note's call, so a replace over its digits keeps the call and its card", () => {
  const doc = docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "Toll" }, { text: "10", footnoteRef: "n" }, { text: " at Elsinore." }] },
    { kind: "Footnote", id: "n", marker: "10" }]);
  const hit = (query) => matches(doc, query).map((m) => doc.textBetween(m.from, m.to));
  assert.deepEqual(hit("Elsinore"), ["Elsinore"]);
  assert.deepEqual(hit("toll10 at"), []);
  assert.deepEqual(hit("0"), []);
  assert.equal(replaceInBlocks(blocksFromDoc(doc), "Elsinore", "Helsingør").blocks[0].runs.map((r) => r.text).join("|"), "Toll|10| at Helsingør.");
  // "2" stands in the call "12" and in the words after it: only the words change, in the open
  // chapter and over the book, and the blocks not open count as the editor does.
  const blocks = [{ kind: "paragraph", id: "p", runs: [{ text: "Sound" }, { text: "12", footnoteRef: "n" }, { text: " and 2 more." }] },
    { kind: "Footnote", id: "n", marker: "12", content: [{ text: "A note." }] }];
  const shown = (out) => out.map((b) => b.runs ? b.runs.map((r) => (r.footnoteRef ? `[${r.text}]` : r.text)).join("") : `${b.kind} ${b.marker}`);
  const book = replaceInBlocks(blocks, "2", "two");
  assert.deepEqual([book.count, ...shown(book.blocks)], [1, "Sound[12] and two more.", "Footnote 12"]);
  const view = { state: EditorState.create({ doc: docFromBlocks(blocks) }), dispatch(tr) { this.state = this.state.apply(tr); } };
  assert.equal(replaceAll(view, "2", "two"), 1);
  assert.deepEqual(shown(blocksFromDoc(view.state.doc)), ["Sound[12] and two more.", "Footnote 12"]);
  assert.deepEqual([countInBlocks(blocks, "2"), countInBlocks(blocks, "d1"), matchingBlock(blocks, "12")], [1, 0, -1]);
});
test("a replace-all over the book taken back from another chapter leaves the undo of the chapter it was made in", () => {
  const para = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const textOf = (section) => section.nodes.map((b) => b.runs.map((r) => r.text).join("")).join("|");
  const a = { kind: "chapter", id: "a", nodes: [para("p", "The tide came in.")] };
  const b = { kind: "chapter", id: "b", nodes: [para("q", "A tide pool.")] };
  const room = { book: { sections: [a, b] }, states: new Map(), current: null, view: null, edits: 0,
    pending: { has: () => false }, changed() { this.edits += 1; }, status() {}, chapterReset() {}, showAgain() {} };
  for (const name of ["flush", "keptFor", "replaceAllInChapter"]) room[name] = Room.prototype[name].bind(room);
  const open = (s) => {
    room.flush(room.current);
    room.current = s;
    const kept = room.keptFor(s);
    room.view = { get state() { return kept.state; }, dispatch(tr) { kept.state = kept.state.apply(tr); } };
  };
  open(a);
  room.view.dispatch(room.view.state.tr.insertText("Low. ", 1));
  const bar = { room, query: "tide", replacement: { value: "flood" }, scope: { value: "book" },
    sections: () => [a, b], count() {}, say() {} };
  FindBar.prototype.replaceAll.call(bar);
  room.flush(a);
  assert.deepEqual([textOf(a), textOf(b)], ["Low. The flood came in.", "A flood pool."]);
  open(b);
  assert.ok(FindBar.prototype.undo.call(bar));
  assert.deepEqual([textOf(a), textOf(b)], ["Low. The tide came in.", "A tide pool."]);
  open(a);
  assert.ok(undo(room.view.state, room.view.dispatch), "the typing before it can be taken back");
  room.flush(a);
  assert.equal(textOf(a), "The tide came in.");
});

test("Replace all and Replace replace nothing anywhere while the book is being closed or read anew, and say why", () => {
  const para = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const textOf = (section) => section.nodes.map((b) => b.runs.map((r) => r.text).join("")).join("|");
  for (const [why, frozen, words] of [
    ["closed", { leaving: true }, "The book is being closed: what you type now is not kept."],
    ["read anew", { replacing: true }, "The book is being read anew from disk: what you type now is not kept."],
  ]) {
    for (const how of ["replaceAll", "replaceOne"]) {
      const a = { kind: "chapter", id: "a", nodes: [para("p", "The tide came in.")] };
      const b = { kind: "chapter", id: "b", nodes: [para("q", "A tide pool.")] };
      const said = [];
      const room = { book: { sections: [a, b] }, states: new Map(), current: a, view: null, edits: 0, ...frozen,
        pending: { has: () => false }, changed() { this.edits += 1; }, status: (w) => said.push(w), chapterReset() {} };
      for (const name of ["flush", "keptFor", "replaceAllInChapter", "takesEdits", "editsRefused"]) room[name] = Room.prototype[name].bind(room);
      const kept = room.keptFor(a);
      // A stand-in view that takes what it is given: the bar itself replaces nothing.
      room.view = { get state() { return kept.state; }, dispatch(tr) { kept.state = kept.state.apply(tr); } };
      room.view.dispatch(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, 5, 9)));
      const bar = { room, query: "tide", replacement: { value: "flood" }, scope: { value: "book" },
        sections: () => [a, b], count() {}, say() {}, go() {} };
      FindBar.prototype[how].call(bar);
      room.flush(a);
      const row = `${how}, the book being ${why}`;
      assert.deepEqual([textOf(a), textOf(b), room.edits], ["The tide came in.", "A tide pool.", 0], row);
      assert.deepEqual(said, [words], row);
    }
  }
});

test("note cards cut out alone take their calls, and one undo brings both back", () => {
  const rows = [
    [["cut c"], "1,2 | 3 |  | 4"],
    [["cut c", "add a", "undo c"], "1,2,3 | 4 | 5,6 | 7"],
    [["cut b", "add a", "undo a", "undo b"], "1,2 | 3 | 4,5 | 6"],
  ];
  for (const [steps, ends] of rows) {
    const book = fourNotedChapters();
    for (const [i, s] of steps.entries()) {
      book.step(...s.split(" "));
      assert.equal(book.sound(), null, steps.slice(0, i + 1).join(", "));
    }
    assert.equal(book.numbers(), ends, steps.join(", "));
  }
});

test("Backspace at a note's call takes its card in the same undo step, so the next note takes no number twice", () => {
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: `note ${id}` }] });
  const blocks = [{ kind: "paragraph", id: "p", runs: [{ text: "Alpha" }, { text: "1", footnoteRef: "a" }, { text: " Bravo" },
    { text: "2", footnoteRef: "b" }, { text: " Charlie" }, { text: "3", footnoteRef: "c" }, { text: " end." }] },
  note("a", "1"), note("b", "2"), note("c", "3")];
  const read = (state) => blocksFromDoc(state.doc).map((b) => b.marker ?? b.runs.map((r) => (r.footnoteRef ? `[${r.text}]` : r.text)).join(""));
  let state = chapterState(docFromBlocks(blocks));
  const apply = (tr) => { state = state.apply(tr); };
  apply(state.tr.delete(13, 14));  // the web view's own Backspace just after call 2
  assert.deepEqual(read(state), ["Alpha[1] Bravo Charlie[3] end.", "1", "3"]);
  undo(state, apply);
  assert.deepEqual(blocksFromDoc(state.doc), blocks, "one undo brings back the call and its card");
  redo(state, apply);
  apply(insertNumberedNote(state, state.doc.resolve(3), { kind: "Footnote", id: "n", marker: "" }));
  assert.deepEqual(read(state), ["Al[1]pha[2] Bravo Charlie[3] end.", "1", "2", "3"]);

  // A note called twice keeps its card while one call is left.
  state = chapterState(docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "A" }, { text: "1", footnoteRef: "a" },
    { text: " B" }, { text: "1", footnoteRef: "a" }] }, note("a", "1")]));
  apply(state.tr.delete(2, 3));
  assert.deepEqual(read(state), ["A B[1]", "1"]);
});

test("a sentence deleted or typed over with its call takes the call's card in the same undo step, so the next note takes no number twice", () => {
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: `note ${id}` }] });
  const blocks = [{ kind: "paragraph", id: "p", runs: [{ text: "Alpha" }, { text: "1", footnoteRef: "a" }, { text: " Bravo" },
    { text: "2", footnoteRef: "b" }, { text: " Charlie" }, { text: "3", footnoteRef: "c" }, { text: " end." }] },
  note("a", "1"), note("b", "2"), note("c", "3")];
  const read = (state) => blocksFromDoc(state.doc).map((b) => b.marker ?? b.runs.map((r) => (r.footnoteRef ? `[${r.text}]` : r.text)).join(""));
  // " Bravo[2]" selected (7 to 14), then Delete, or a word typed over it.
  for (const [how, edit, reads] of [
    ["deleted", (state) => state.tr.delete(7, 14), "Al[1]pha[2] Charlie[3] end."],
    ["typed over", (state) => state.tr.insertText(" Delta", 7, 14), "Al[1]pha[2] Delta Charlie[3] end."],
  ]) {
    let state = chapterState(docFromBlocks(blocks));
    const apply = (tr) => { state = state.apply(tr); };
    apply(edit(state));
    assert.equal(blocksFromDoc(state.doc).filter((b) => b.kind === "Footnote").map((b) => b.id).join(","), "a,c", how);
    undo(state, apply);
    assert.deepEqual(blocksFromDoc(state.doc), blocks, `${how}: one undo brings back the call and its card`);
    redo(state, apply);
    apply(insertNumberedNote(state, state.doc.resolve(3), { kind: "Footnote", id: "n", marker: "" }));
    assert.deepEqual(read(state), [reads, "1", "2", "3"], how);
  }
});

test("a long chapter's window moving as the author scrolls keeps every call and card; the author's own cut or Backspace still takes both", () => {
  // An opening paragraph, then 150 paragraphs each calling the note whose card follows it.
  const blocks = [{ kind: "paragraph", id: "p0", runs: [{ text: "The tolls." }] }];
  for (let k = 1; k <= 150; k++) {
    blocks.push({ kind: "paragraph", id: `p${k}`, runs: [{ text: "The toll was taken" }, { text: String(k), footnoteRef: `n${k}` }, { text: "." }] },
      { kind: "Footnote", id: `n${k}`, marker: String(k), content: [{ text: `From register ${k}.` }] });
  }
  for (const commands of [null, { undo: () => true, redo: () => true }]) {
    let state = chapterState(docFromBlocks(blocks.slice(0, kWindowBlocks)), commands);
    let around = { before: [], after: blocks.slice(kWindowBlocks) };
    for (const [start, end] of [[60, 180], [0, 120], [120, 240], [0, 120]]) {
      const moved = moveWindow(state, around.before, around.after, start, end);
      state = state.apply(moved.tr);
      around = moved;
    }
    const whole = () => [...around.before, ...blocksFromDoc(state.doc), ...around.after];
    const count = () => {
      const calls = whole().flatMap((b) => b.runs ?? []).filter((r) => r.footnoteRef).map((r) => r.footnoteRef);
      const cards = whole().filter((b) => b.kind === "Footnote").map((b) => b.id);
      return `${calls.length} calls, ${cards.length} cards${calls.join() === cards.join() ? "" : ", not paired"}`;
    };
    assert.equal(count(), "150 calls, 150 cards", commands ? "the room's own undo" : "the editor's undo");
    let cardAt = null;
    state.doc.forEach((node, pos) => { if (node.attrs.block?.id === "n10") cardAt = pos; });
    state = state.apply(state.tr.delete(cardAt, cardAt + 1));
    assert.equal(count(), "149 calls, 149 cards");
    let callAt = null;
    state.doc.descendants((node, pos) => { if (node.attrs.keys?.footnoteRef === "n20") callAt = pos; });
    state = state.apply(state.tr.delete(callAt, callAt + 1));
    assert.equal(count(), "148 calls, 148 cards");
  }
});

test("in a long chapter, a call taken at the window's edge takes its card beyond the window, and one undo brings both back", () => {
  const { document } = parseHTML("<!doctype html><html><body></body></html>");
  // An opening paragraph, then 150 paragraphs each calling the note whose card follows it: the
  // window's last block (119) calls note 60, whose card is the first block after the window.
  const blocks = [{ kind: "paragraph", id: "p0", runs: [{ text: "The tolls." }] }];
  for (let k = 1; k <= 150; k++) {
    blocks.push({ kind: "paragraph", id: `p${k}`, runs: [{ text: "The toll was taken" }, { text: String(k), footnoteRef: `n${k}` }, { text: "." }] },
      { kind: "Footnote", id: `n${k}`, marker: String(k), content: [{ text: `From register ${k}.` }] });
  }
  blocks.at(-2).runs.push({ text: " As in" }, { text: "58", footnoteRef: "n58" });  // note 58 called again, at the end
  const at = (doc, match) => { let found = null; doc.descendants((node, pos) => { if (found === null && match(node)) found = pos; }); return found; };
  const callAt = (doc, id) => at(doc, (node) => node.attrs.keys?.footnoteRef === id);
  const cardAt = (doc, id) => at(doc, (node) => node.attrs.block?.id === id);
  // Each row: the window's start, the author's step, the notes it takes away, and the cards its
  // cut carries in the clipboard (those its calls call that it does not hold itself).
  for (const [start, how, edit, gone, carries] of [
    [0, "Backspace after the call", (doc) => [callAt(doc, "n60"), callAt(doc, "n60") + 1], ["n60"], ["n60"]],
    [0, "a passage cut over two calls and a card", (doc) => [callAt(doc, "n59") - 3, callAt(doc, "n60") + 1], ["n59", "n60"], ["n60"]],
    [kWindowBlocks, "the card cut alone, the window's first block", (doc) => [cardAt(doc, "n60"), cardAt(doc, "n60") + 1], ["n60"], []],
    [0, "Backspace after a call whose note is called again beyond the window", (doc) => [callAt(doc, "n58"), callAt(doc, "n58") + 1], [], ["n58"]],
  ]) {
    const section = { kind: "chapter", id: "c", title: "c", nodes: blocks };
    const room = { book: { sections: [section] }, states: new Map(), laterNotes: new Map(), current: section,
      commentThreads: [], pending: { size: 0, has: () => false }, status() {}, chapterReset() {}, changed() {}, headsMoved() {},
      followPlacedRecords() {}, drawBlockInspector() {} };
    for (const name of ["flush", "keptFor", "followLaterNotes", "chapterChanged", "keepStep", "chapterNow", "undoInChapter"]) room[name] = Room.prototype[name].bind(room);
    const kept = room.keptFor(section);
    room.view = { get state() { return kept.state; },
      dispatch(tr) { const { state, transactions } = kept.state.applyTransaction(tr); room.chapterChanged(section, kept, state, tr, transactions); } };
    if (start) {
      const moved = moveWindow(kept.state, kept.before, kept.after, start, start + kWindowBlocks);
      Object.assign(kept, { before: moved.before, after: moved.after });
      room.view.dispatch(moved.tr);
    }
    const notes = () => {
      room.flush(section);
      const calls = section.nodes.flatMap((b) => b.runs ?? []).filter((r) => r.footnoteRef).map((r) => r.footnoteRef);
      const cards = section.nodes.filter((b) => b.kind === "Footnote").map((b) => b.id);
      return [...new Set(calls)].sort().join() === [...cards].sort().join() ? cards : `calls ${calls.length}, cards ${cards.length}, not paired`;
    };
    const all = notes();
    const [from, to] = edit(kept.state.doc);
    // Cut, the passage carries the cards it takes, beyond the window too.
    const selected = kept.state.apply(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, from, to)));
    const clip = clipboardWriter(() => selected.doc, () => [...kept.before, ...kept.after])
      .serializeFragment(selected.selection.content().content, { document });
    const box = document.createElement("div");
    box.appendChild(clip);
    assert.deepEqual(carriedCards(box.innerHTML, document).cards.map((b) => b.id), carries, `${how}: carried`);
    room.view.dispatch(kept.state.tr.delete(from, to));
    assert.deepEqual(notes(), all.filter((id) => !gone.includes(id)), how);
    room.undoInChapter(-1);
    room.flush(section);
    assert.deepEqual(section.nodes, blocks, `${how}: undone`);
  }
});

// A long chapter (`nodes`) open in a stub room beside `others`, driven without a view.
function longChapterRoom(nodes, others = []) {
  const section = { kind: "chapter", id: "c", title: "c", nodes };
  const room = { book: { sections: [section, ...others] }, states: new Map(), laterNotes: new Map(), current: section,
    commentThreads: [], pending: { size: 0, has: () => false }, status() {}, chapterReset() {}, changed() {}, headsMoved() {},
    followPlacedRecords() {}, drawBlockInspector() {} };
  for (const name of ["flush", "keptFor", "followLaterNotes", "chapterChanged", "keepStep", "chapterNow", "undoInChapter"]) room[name] = Room.prototype[name].bind(room);
  const kept = room.keptFor(section);
  room.view = { get state() { return kept.state; },
    dispatch(tr) { const { state, transactions } = kept.state.applyTransaction(tr); room.chapterChanged(section, kept, state, tr, transactions); } };
  const callAt = (id) => { let found = null; kept.state.doc.descendants((node, pos) => { if (found === null && node.attrs.keys?.footnoteRef === id) found = pos; }); return found; };
  return { section, room, kept, callAt };
}

// The footnote cards of `nodes` and the notes their calls (in lists too) call.
function footnotesOf(nodes) {
  const cards = nodes.filter((b) => b.kind === "Footnote").map((b) => b.id);
  const calls = new Set(JSON.stringify(nodes).match(/"footnoteRef":"[^"]*"/g)?.map((m) => m.slice(15, -1)));
  return { cards, calls: [...calls].sort() };
}

test("a number typed in a note card's marker field in a long chapter's window is shown by its calls on both sides of the window", () => {
  // The note's call is the last block before the window, its card the window's first; the
  // chapter's last paragraph, after the window, calls it again.
  const call = (id) => ({ kind: "paragraph", id, runs: [{ text: "Toll" }, { text: "1", footnoteRef: "n1" }] });
  const blocks = [call("p0"), { kind: "Footnote", id: "n1", marker: "1", content: [{ text: "Sound dues." }] },
    ...Array.from({ length: kWindowBlocks + 5 }, (_, i) => ({ kind: "paragraph", id: `q${i}`, runs: [{ text: `Line ${i}.` }] })), call("pz")];
  const { section, room, kept } = longChapterRoom(blocks);
  const moved = moveWindow(kept.state, kept.before, kept.after, 1, 1 + kWindowBlocks);
  Object.assign(kept, { state: kept.state.apply(moved.tr), before: moved.before, after: moved.after });
  for (const marker of ["", "7"]) {
    kept.state.doc.forEach((n, pos) => {
      if (n.attrs.block?.id === "n1") room.view.dispatch(kept.state.tr.setNodeMarkup(pos, null, { block: { ...n.attrs.block, marker } }));
    });
  }
  const shown = () => {
    room.flush(section);
    return section.nodes.flatMap((b) => (b.marker ? [b.marker] : b.runs.filter((r) => r.footnoteRef).map((r) => r.text)));
  };
  assert.deepEqual(shown(), ["7", "7", "7"]);
  room.undoInChapter(-1);
  assert.deepEqual(shown(), ["1", "1", "1"], "undone");
});

test("a call taken while a list in the long chapter still calls its note leaves the note's card, in the window or beyond it", () => {
  // A list calling notes 5 and 60 opens the chapter; then 150 paragraphs, each followed by the
  // card of the note it calls: note 5's card is in the window, note 60's the first block after it.
  const blocks = [{ kind: "List", id: "l", items: [{ runs: [{ text: "Grain" }, { text: "60", footnoteRef: "n60" }] }, { runs: [{ text: "Salt" }, { text: "5", footnoteRef: "n5" }] }] }];
  for (let k = 1; k <= 150; k++) {
    blocks.push({ kind: "paragraph", id: `p${k}`, runs: [{ text: "The toll was taken" }, { text: String(k), footnoteRef: `n${k}` }, { text: "." }] },
      { kind: "Footnote", id: `n${k}`, marker: String(k), content: [{ text: `From register ${k}.` }] });
  }
  for (const id of ["n5", "n60"]) {
    const { section, room, kept, callAt } = longChapterRoom(structuredClone(blocks));
    room.view.dispatch(kept.state.tr.delete(callAt(id), callAt(id) + 1));
    room.flush(section);
    const { cards, calls } = footnotesOf(section.nodes);
    assert.ok(cards.includes(id), `${id}: card kept`);
    assert.deepEqual(calls, [...cards].sort(), `${id}: every call has its card`);
  }
});

test("an undo in a long chapter bringing back a card beyond the window that stands by now in another chapter gives that note a new identifier", () => {
  const blocks = [{ kind: "paragraph", id: "p0", runs: [{ text: "The tolls." }] }];
  for (let k = 1; k <= 150; k++) {
    blocks.push({ kind: "paragraph", id: `p${k}`, runs: [{ text: "The toll was taken" }, { text: String(k), footnoteRef: `n${k}` }, { text: "." }] },
      { kind: "Footnote", id: `n${k}`, marker: String(k), content: [{ text: `From register ${k}.` }] });
  }
  const other = { kind: "chapter", id: "b", title: "b", nodes: [{ kind: "paragraph", id: "pb", runs: [{ text: "Bravo." }] }] };
  const { section, room, kept, callAt } = longChapterRoom(structuredClone(blocks), [other]);
  // The window's last block calls note 60, whose card is beyond the window: the cut takes both.
  room.view.dispatch(kept.state.tr.delete(callAt("n60") - 3, callAt("n60") + 1));
  room.flush(section);
  assert.ok(!footnotesOf(section.nodes).cards.includes("n60"));
  // The passage pasted into the other chapter, with its card.
  other.nodes = [...other.nodes, { kind: "paragraph", id: "pc", runs: [{ text: "taken" }, { text: "60", footnoteRef: "n60" }] },
    { kind: "Footnote", id: "n60", marker: "60", content: [{ text: "From register 60." }] }];
  for (const step of [-1, 1, -1]) {
    room.undoInChapter(step);
    room.flush(section);
    const here = footnotesOf(section.nodes);
    assert.deepEqual(here.calls, [...here.cards].sort(), `${step}: every call has its card`);
    const all = [...here.cards, ...footnotesOf(other.nodes).cards];
    assert.equal(new Set(all).size, all.length, `${step}: no note twice`);
  }
  assert.equal(footnotesOf(section.nodes).cards.length, 150);
});

test("a list calling a note cut and pasted in another chapter brings the note's card, cut alone or with its card, in a short chapter or a long one", () => {
  const { document } = parseHTML("<!doctype html><html><body></body></html>");
  const para = (id, ...runs) => ({ kind: "paragraph", id, runs: runs.map((r) => (Array.isArray(r) ? { text: r[0], footnoteRef: r[1] } : { text: r })) });
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: `NOTE-TEXT-${id}` }] });
  // Each row: the chapter long or short, and how many of its first blocks the cut ends after
  // (from the end of "Intro.": the list alone, or the list and its card).
  for (const [long, upTo] of [[false, 2], [false, 4], [true, 2], [true, 4]]) {
    const how = `${long ? "long" : "short"}, ${upTo === 2 ? "the list alone" : "the list and its card"}`;
    const nodes = [para("p0", "Intro."), { kind: "List", id: "l", items: [{ runs: [{ text: "Grain" }, { text: "1", footnoteRef: "nL" }] }] },
      para("pm", "Mid."), note("nL", "1"), para("pe", "End.")];
    if (long) for (let k = 2; k <= 150; k++) nodes.push(para(`p${k}`, "The toll", [String(k), `n${k}`], "."), note(`n${k}`, String(k)));
    // The chapter pasted into holds a note of its own, after the paste.
    const into = { kind: "chapter", id: "b", title: "b", nodes: [para("pb", "Bravo."), para("pc", "Toll", ["1", "nb"]), note("nb", "1")] };
    const { section, room, kept } = longChapterRoom(nodes, [into]);
    for (const name of ["heldOutside", "placePastedNotes", "otherChaptersNoteNumbers"]) room[name] = Room.prototype[name].bind(room);
    const doc = kept.state.doc;
    let to = 1;
    for (let i = 0; i < upTo; i++) to += doc.child(i).nodeSize;
    const selected = kept.state.apply(kept.state.tr.setSelection(TextSelection.create(doc, 7, to)));
    const box = document.createElement("div");
    box.appendChild(clipboardWriter(() => selected.doc, () => [...kept.before, ...kept.after])
      .serializeFragment(selected.selection.content().content, { document }));
    room.view.dispatch(selected.tr.deleteSelection().setMeta("uiEvent", "cut"));
    room.flush(section);
    // The paste at the end of "Bravo.".
    room.current = into;
    const keptB = room.keptFor(into);
    const { html, cards } = carriedCards(box.innerHTML, document);
    const read = document.createElement("div");
    read.innerHTML = html;
    const state = keptB.state.apply(keptB.state.tr.setSelection(TextSelection.create(keptB.state.doc, 7)));
    const pasted = pasteWithNotes(state, DOMParser.fromSchema(schema).parseSlice(read, { preserveWhitespace: true }), { carried: cards, outside: room.heldOutside(into) });
    keptB.state = state.apply(room.placePastedNotes(state.tr.replaceSelection(pasted.slice), state.doc, pasted.placing, pasted.kinds, into));
    room.flush(into);
    assert.deepEqual([pasted.dropped, pasted.cards], [0, 0], how);
    assert.deepEqual(footnotesOf(into.nodes), { cards: ["nL", "nb"], calls: ["nL", "nb"] }, `${how}: the note comes with its list`);
    // Numbered where it lands, the list's call first: the chapter's own note moves on. Each note's
    // card marker, then its calls (a list item's too).
    const shown = {};
    JSON.stringify(into.nodes, (k, v) => {
      if (v?.kind === "Footnote") shown[v.id] = [v.marker, ...(shown[v.id] ?? [])];
      else if (v?.footnoteRef) (shown[v.footnoteRef] ??= []).push(v.text);
      return v;
    });
    assert.deepEqual(shown, { nL: ["1", "1"], nb: ["2", "2"] }, `${how}: numbered`);
    // A card carried goes right after the list calling it; one the passage holds keeps its place.
    const list = into.nodes.findIndex((b) => b.kind === "List");
    assert.equal(into.nodes.findIndex((b) => b.kind === "Footnote"), list + (upTo === 2 ? 1 : 2), `${how}: where its card stands`);
    assert.equal(JSON.stringify(section.nodes).includes("NOTE-TEXT-nL"), false, `${how}: and leaves the chapter cut from`);
  }
});

test("a book opened from a panel leaves the old room as the shelf's button does: its bar's listener, sharing and sessions end", async () => {
  const doc = installDocument();
  const { AppBar } = await import("../../frontend/src/room/bar/app_bar.js");
  const ended = [];
  doc.dispatchEvent = (e) => { ended.push(e.type); };
  const bridge = window.__SORVEL__, invoke = bridge.invoke;
  const records = [];
  bridge.invoke = async (command, args) => { if (command === "provenance_record") records.push(...args.events); return null; };
  try {
    const opened = [];
    const room = Object.assign(Object.create(Room.prototype), {
      host: doc.body, path: "/books/a", book: { id: "a", sections: [] }, pending: { size: 0 }, whole: Promise.resolve(true),
      current: null, writingSession: true, keys: () => {}, view: { destroy() {} },
      liveShare: { roomClosing: async () => ended.push("sharing") }, worldBeside: { leave: async () => ended.push("world") },
      openOther: (other) => opened.push(other), save: async () => true,
      panels: [{ title: "Branches", mount: (box, context) => context.openProject("/books/b") }],
    });
    doc.body.dataset.room = "a";
    room.bar = new AppBar([{ name: "File", items: [{ label: "Save", run() {} }] }]);
    doc.addEventListener("keydown", room.keys, true);
    room.showPanel(room.panels[0]);
    for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(opened, ["/books/b"]);
    assert.equal(doc.listeners.get("pointerdown")?.length ?? 0, 0);
    assert.equal(doc.listeners.get("keydown")?.length ?? 0, 0);
    assert.deepEqual(records, [{ kind: "session_end" }]);
    assert.deepEqual(ended, ["sharing", "sorvel-writing-session-end", "world"]);
    assert.equal(doc.body.dataset.room, undefined);
  } finally {
    bridge.invoke = invoke;
  }
});

test("a book left twice at once is left once: the shelf's button while a panel opens another book, or two quick closes", async () => {
  const doc = installDocument();
  const rows = [
    { name: "← Shelf while a panel's book waits for the save", panel: true, gone: ["open /books/b"] },
    { name: "two quick closes", panel: false, gone: ["shelf"] },
  ];
  const bridge = window.__SORVEL__, invoke = bridge.invoke;
  try {
    for (const row of rows) {
      const ended = [], records = [], gone = [];
      doc.dispatchEvent = (e) => { ended.push(e.type); };
      bridge.invoke = async (command, args) => { if (command === "provenance_record") records.push(...args.events); return null; };
      let saved;
      const saving = new Promise((resolve) => { saved = resolve; });
      let destroyed = 0;
      const room = Object.assign(Object.create(Room.prototype), {
        host: doc.body, path: "/books/a", book: { id: "a", sections: [] }, pending: { size: 0 }, whole: Promise.resolve(true),
        current: null, writingSession: true, keys: () => {}, view: { destroy() { destroyed++; } }, bar: { destroy() {} },
        liveShare: { roomClosing: async () => ended.push("sharing") }, worldBeside: { leave: async () => ended.push("world") },
        openOther: (other) => gone.push(`open ${other}`), onClose: () => gone.push("shelf"), save: () => saving,
        panels: [{ title: "Branches", mount: (box, context) => context.openProject("/books/b") }],
      });
      if (row.panel) {
        room.showPanel(room.panels[0]);
        for (let i = 0; i < 5; i++) await new Promise((resolve) => setImmediate(resolve));
      } else room.close();
      room.close();
      saved(true);
      for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve));
      assert.deepEqual(gone, row.gone, row.name);
      assert.deepEqual(records, [{ kind: "session_end" }], row.name);
      assert.deepEqual(ended, ["sharing", "sorvel-writing-session-end", "world"], row.name);
      assert.equal(destroyed, 1, row.name);
    }
  } finally {
    bridge.invoke = invoke;
  }
});

test("a close whose save failed or threw, or whose leaving threw, leaves the room open, and the next close leaves it", async () => {
  const doc = installDocument();
  doc.dispatchEvent = () => {};
  const gone = [];
  const answers = [() => false, () => { throw new Error("The disk is full."); }, () => true, () => true];
  let closings = 0, editable = true;
  const room = Object.assign(Object.create(Room.prototype), {
    host: doc.body, path: "/books/a", book: { id: "a", sections: [] }, current: null, writingSession: false, keys: () => {},
    view: { setProps: (props) => { editable = props.editable(); }, destroy() {} },
    onClose: () => gone.push("shelf"), save: async () => answers.shift()(),
    liveShare: { roomClosing: async () => { if (closings++ === 0) throw new Error("The sharing server did not answer."); } },
  });
  // Each close not made leaves the text taking edits again.
  await room.close();
  assert.equal(editable, true, "after a failed save");
  await assert.rejects(room.close(), /The disk is full/);
  assert.equal(editable, true, "after a save that threw");
  await assert.rejects(room.close(), /The sharing server did not answer/);
  assert.equal(editable, true, "after a leaving that threw");
  assert.deepEqual(gone, []);
  await room.close();
  assert.deepEqual(gone, ["shelf"]);
});

test("what is typed while the book is saved for leaving is saved before the room goes, and the text takes no more", async () => {
  const doc = installDocument();
  doc.dispatchEvent = () => {};
  const bridge = window.__SORVEL__, invoke = bridge.invoke;
  const books = [], gone = [];
  let room;
  bridge.invoke = async (command, args) => {
    if (command !== "save_book") return null;
    books.push(JSON.stringify(args.book));
    if (books.length === 1) { room.book.metadata.title = "Tolls, typed while Saving…"; room.changes++; }
    return null;
  };
  try {
    let editable = true;
    room = Object.assign(Object.create(Room.prototype), {
      host: doc.body, path: "/books/a", book: { id: "a", sections: [], metadata: { title: "Tolls" } }, manifest: { name: "a" },
      pending: { size: 0 }, states: new Map(), current: null, changes: 1, writingSession: true, keys: () => {},
      statusSaved: doc.createElement("span"), statusAction: doc.createElement("button"),
      view: { setProps: (props) => { editable = props.editable(); }, destroy() {} },
      // Shared live, the book stops being shared as it goes: the text takes no keys meanwhile.
      liveShare: { roomClosing: async () => gone.push(editable ? "editable while leaving" : "sharing ended") },
      onClose: () => gone.push("shelf"),
    });
    await room.close();
    assert.equal(books.length, 2);
    assert.match(books[1], /typed while Saving/);
    assert.equal(room.changes, 0);
    assert.deepEqual(gone, ["sharing ended", "shelf"]);
  } finally {
    bridge.invoke = invoke;
  }
});

test("a reopen that finds the book left meanwhile does nothing: the room left is not drawn again", async () => {
  const doc = installDocument();
  doc.dispatchEvent = () => {};
  const bridge = window.__SORVEL__, invoke = bridge.invoke;
  let read;
  const reading = new Promise((resolve) => { read = resolve; });
  bridge.invoke = (command) => (command === "open_project" ? reading : Promise.resolve(null));
  try {
    const gone = [];
    const room = Object.assign(Object.create(Room.prototype), {
      host: doc.body, path: "/books/a", book: { id: "a", sections: [] }, current: null, writingSession: false,
      keys: () => {}, save: async () => true, onClose: () => gone.push("shelf"),
      start: () => { gone.push("drawn again"); doc.addEventListener("keydown", room.keys, true); },
    });
    const reopened = room.reopen();  // another draft opened: the book is read anew
    await room.close();              // "← Shelf" meanwhile
    read({ book: room.book });
    await reopened;
    assert.deepEqual(gone, ["shelf"]);
    assert.equal(doc.listeners.get("keydown")?.length ?? 0, 0);
  } finally {
    bridge.invoke = invoke;
  }
});

// A room of one chapter shared live, saving through the window's bridge (a stand-in view).
function sharedRoom(doc, extra = {}) {
  const section = { kind: "chapter", id: "c", title: "Tolls", nodes: [] };
  const kept = { state: EditorState.create({ doc: docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "Toll" }] }]) }) };
  const room = Object.assign(Object.create(Room.prototype), {
    host: doc.body, path: "/books/a", book: { id: "a", sections: [section], metadata: { title: "T" } }, manifest: { name: "a" },
    pending: { size: 0 }, states: new Map([[section, kept]]), current: null, changes: 0, writingSession: false, keys: () => {},
    statusSaved: doc.createElement("span"), statusAction: doc.createElement("button"), view: { setProps() {}, destroy() {} },
    flush() {}, changed() { this.changes++; }, followLaterNotes() {},
  }, extra);
  const hub = new LiveHub(room, section, () => {});
  room.liveShare = hub;
  // A guest's batch typing "x" at the chapter's start, against the hub's version.
  const guestTypes = () => hub.guestOp("g", { kind: "steps", version: hub.version, clientID: "g",
    steps: [kept.state.tr.insertText("x", 1).steps[0].toJSON()] });
  return { room, kept, hub, guestTypes };
}

test("a book being left takes no guest's batch during its save or while sharing ends: one save holds all it kept, and the room goes", async () => {
  const doc = installDocument();
  doc.dispatchEvent = () => {};
  const bridge = window.__SORVEL__, invoke = bridge.invoke;
  const saves = [], gone = [], taken = [];
  let guest, room;
  bridge.invoke = async (command, args) => {
    if (command !== "save_book") return null;
    saves.push(room.states.get(room.book.sections[0]).state.doc.textContent);
    // A guest typing every 25 ms over a 40 ms save (a while: the room should not wait for it to stop).
    if (taken.length < 8) taken.push(guest());
    await new Promise((resolve) => setTimeout(resolve, 40));
    if (taken.length < 8) taken.push(guest());
    return null;
  };
  try {
    let hub, guestTypes;
    ({ room, hub, guestTypes } = sharedRoom(doc, { onClose: () => gone.push("shelf") }));
    guest = guestTypes;
    taken.push(guest());  // before "← Shelf": kept, and saved
    hub.roomClosing = async () => { taken.push(guest()); };
    await room.close();
    assert.deepEqual({ saves, taken, changes: room.changes, gone },
      { saves: ["xToll"], taken: [true, false, false, false], changes: 0, gone: ["shelf"] });
  } finally {
    bridge.invoke = invoke;
  }
});

test("a book read anew from disk saves nothing of the room's old content: a close, the autosave, a save whose count the reopen reset", async () => {
  const doc = installDocument();
  doc.dispatchEvent = () => {};
  const bridge = window.__SORVEL__, invoke = bridge.invoke;
  const rows = [
    // Another draft opened (the book file now holds it): keys got in meanwhile, then "← Shelf" or the autosave.
    { name: "← Shelf while the other draft is read", then: (room) => room.close(), writes: [], gone: ["shelf"],
      changes: 1 },
    { name: "the autosave while the other draft is read", then: (room) => room.save(false), writes: [], gone: ["drawn again"],
      changes: 0, said: /not kept/ },
    // "← Shelf" whose save is running when a reopen's read returns: the save's count is of the old book.
    { name: "a reopen's read returning during the close's save", closeFirst: true, writes: ["old"], gone: ["drawn again", "shelf"],
      changes: 0 },
  ];
  try {
    for (const row of rows) {
      let read;
      const reading = new Promise((resolve) => { read = resolve; });
      const writes = [], gone = [], said = [];
      bridge.invoke = async (command, args) => {
        if (command === "open_project") return reading;
        if (command === "save_book") {
          writes.push(args.book.metadata.title);
          read({ book: { id: "a", sections: [], metadata: { title: "new draft" } } });
          await new Promise((resolve) => setTimeout(resolve, 10));
        }
        return null;
      };
      const room = Object.assign(Object.create(Room.prototype), {
        host: doc.body, path: "/books/a", book: { id: "a", sections: [], metadata: { title: "old" } }, manifest: { name: "a" },
        pending: { size: 0 }, states: new Map(), current: null, changes: row.closeFirst ? 1 : 0, writingSession: false,
        keys: () => {}, statusSaved: doc.createElement("span"), statusAction: doc.createElement("button"),
        view: { setProps() {}, destroy() {} }, onClose: () => gone.push("shelf"), status: (words) => said.push(words),
        start(opened) { this.book = opened.book; this.changes = 0; gone.push("drawn again"); },
      });
      const closing = row.closeFirst ? room.close() : null;
      const reopened = room.reopen();
      if (!row.closeFirst) {
        room.changes++;  // letters that came in as the switch began
        await row.then(room);
        read({ book: { id: "a", sections: [], metadata: { title: "new draft" } } });
      }
      await Promise.all([closing, reopened]);
      assert.deepEqual({ writes, gone, changes: room.changes }, { writes: row.writes, gone: row.gone, changes: row.changes }, row.name);
      if (row.said) assert.match(said.join(" "), row.said, row.name);
    }
  } finally {
    bridge.invoke = invoke;
  }
});

test("what was typed while a panel's other draft was read is said lost beside the panel's own word", async () => {
  const doc = installDocument();
  doc.dispatchEvent = () => {};
  const bridge = window.__SORVEL__, invoke = bridge.invoke;
  bridge.invoke = async (command) => (command === "open_project" ? { book: { id: "a", sections: [] } } : null);
  try {
    const room = Object.assign(Object.create(Room.prototype), {
      host: doc.body, path: "/books/a", book: { id: "a", sections: [] }, pending: { size: 0 }, whole: Promise.resolve(true),
      current: null, changes: 0, keys: () => {}, view: { setProps() {}, destroy() {} },
      statusSaved: doc.createElement("span"), statusAction: doc.createElement("button"),
      start() { this.changes = 0; },
      panels: [{ title: "Drafts", mount: async (box, context) => {
        context.replacing(true);
        room.changes++;  // letters that came in as the switch began
        await context.reopen();
        context.status("Opened the draft “B”.");
      } }],
    });
    room.showPanel(room.panels[0]);
    for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve));
    assert.equal(room.statusSaved.textContent, "Opened the draft “B”. What was typed while the book was read anew "
      + "from disk is not kept: the room shows the book as it now is.");
    assert.equal(room.statusSaved.className, "bad");
  } finally {
    bridge.invoke = invoke;
  }
});

// The panels that write the book on disk and then have the room read it anew, each driven as an
// author drives it. Letters come in while the panel's write runs, then the autosave or "← Shelf":
// nothing of the room's old content may be saved over what the panel wrote, and what was typed is
// said not kept beside the panel's own word.
test("a panel's write of the book is not saved over by the room's old content before the book is read anew", async () => {
  const doc = installDocument();
  doc.dispatchEvent = () => {};
  globalThis.MutationObserver ??= class { observe() {} disconnect() {} };
  const bridge = window.__SORVEL__, invoke = bridge.invoke;
  const click = (box, text) => box.querySelectorAll("button").find((b) => b.textContent === text).click();
  const settle = async () => { for (let i = 0; i < 30; i++) await new Promise((resolve) => setImmediate(resolve)); };
  const chapter = [{ kind: "chapter", id: "c", title: "Tolls", nodes: [] }];
  const panels = [
    { name: "another draft opened", load: () => import("../../frontend/src/panels/drafts/drafts-panel.js"), write: "draft_switch",
      answers: { drafts_get: { activeDraftId: "1", drafts: [{ id: "1", name: "A", wordCount: 1 }, { id: "2", name: "B", wordCount: 2 }] },
        draft_switch: { id: "a" } },
      drive: async (box) => click(box, "Open"), said: "Opened the draft “B”." },
    { name: "a snapshot put back", load: () => import("../../frontend/src/panels/snapshots/snapshots-panel.js"), write: "restore_snapshot",
      answers: { list_snapshots: [{ file: "s.json", createdAt: "2026-05-01T10:00:00Z", reason: "By hand", wordCount: 5 }],
        restore_snapshot: { id: "a" } },
      drive: async (box) => {
        box.querySelector(".snapshot-restore").click();
        box.querySelector("#confirm-restore").click();
      }, said: (m) => `The book is back as it was on ${m.when("2026-05-01T10:00:00Z")}. The version before is kept as a snapshot.` },
    { name: "the import's take-in", load: () => import("../../frontend/src/panels/import/import-panel.js"), write: "commit_manuscript_import",
      answers: { prepare_pasted_manuscript: { preparationId: "p", book: { metadata: { title: "" }, assets: [],
        sections: [{ kind: "chapter", id: "n", title: "Fog", nodes: [] }] } }, commit_manuscript_import: { sections: [{}, {}] } },
      drive: async (box) => {
        box.querySelector("#import-paste").value = "# Fog\n\nWords.";
        click(box, "Read the pasted text");
        await settle();
        click(box, "Add to this book");
      }, said: "Imported 1 section." },
    { name: "the re-import", load: () => import("../../frontend/src/panels/import/import-panel.js"), write: "reimport_apply",
      answers: { "plugin:dialog|open": "/m/tolls.md", reimport_preview: { bookTitle: "T", unmatchedExisting: [], review: "r",
        chapters: [{ incomingIndex: 0, status: "new", incomingTitle: "Fog", incomingWordCount: 1, changed: true }] },
        reimport_apply: { applied: 0, inserted: 1, skipped: 0 } },
      drive: async (box) => {
        click(box, "Choose the changed file…");
        await settle();
        click(box, "Apply the checked chapters");
      }, said: "Re-import: 0 chapters replaced, 1 added, 0 left out." },
    { name: "the print's gutter fix", load: () => import("../../frontend/src/panels/print/print-panel.js"), write: "apply_gutter_fix",
      book: { styleProfiles: [{ id: "d" }], activeStyleProfileId: "d",
        exportSettings: { print: { pageSettings: { trimWidthIn: 5, trimHeightIn: 8 } } } },
      answers: { print_spec_live: { pageCount: 100, report: { spineIn: 0.25, cover: { widthIn: 10, heightIn: 8, barcodeNote: "" },
        constraints: { printerName: "KDP" }, ratesAsOf: "2026", gutter: { ok: false, currentInsideIn: 0.3, requiredInsideIn: 0.5,
          currentOutsideIn: 0.3, requiredOutsideIn: 0.25 } } }, apply_gutter_fix: {} },
      drive: async (box) => { box.querySelector("#print-gutter-fix").click(); },
      said: "Margins raised; a snapshot of the book before the change was kept." },
    { name: "the cloud's kept version put back", load: () => import("../../frontend/src/panels/cloud/cloud-panel.js"), write: "cloud_restore_recovery",
      answers: { list_snapshots: [{ file: "cloud-recovery:1", createdAt: "2026-05-01T10:00:00Z", wordCount: 10, reason: "pre-cloud-update" }],
        cloud_local_fingerprint: "f", cloud_restore_recovery: {} },
      drive: async (box) => { box.querySelector("#cloud-version-0").click(); },
      said: "The kept version is back. The book as it was is kept among these versions." },
    { name: "the manuscript folder's take-in", load: () => import("../../frontend/src/panels/portable/portable-panel.js"), write: "portable_accept",
      answers: { portable_status: { folder: "/f/copies", format: "markdown", conflicts: [{ key: '["d","c"]', path: "001 - Tolls.md" }] },
        portable_review: { active: true, current: "", outside: "Fog.", digest: "g",
          nodes: [{ kind: "paragraph", id: "q", runs: [{ text: "Fog." }] }] },
        portable_accept: { folder: "/f/copies", format: "markdown", conflicts: [] } },
      drive: async (box) => {
        box.querySelector(".portable-review-open").click();
        await settle();
        box.querySelector("#portable-accept").click();
      }, said: "The edit of “001 - Tolls.md” is now in the book.",
      // Its chapter was saved before the edit's record was refused: the room shows the book as
      // saved, and says the refusal the panel closed with.
      refused: { gone: ["drawn again"], saved: [], said: "The edit of “001 - Tolls.md” is saved in the book, but it could not be "
        + "recorded as taken in: The book changed on disk." } },
    { name: "a derived edition's design", load: () => import("../../frontend/src/panels/editions/editions-panel.js"),
      write: "derived_editions_save", book: { styleProfiles: [{ id: "d", name: "Plain" }], activeStyleProfileId: "d" },
      answers: { derived_editions_save: { version: 1, editions: [], book: {} } },
      drive: async (box) => {
        box.querySelector("#derived-kind").value = "large-print";
        box.querySelector("#derived-base").value = "d";
        box.querySelector("#derived-name").value = "Large print";
        click(box, "Save this edition with the book");
      }, said: "The large print edition is saved; the book now uses its design." },
    { name: "a branch's changes taken into the open book", load: () => import("../../frontend/src/panels/branches/branches-panel.js"),
      write: "branch_accept",
      answers: { branch_list: { entries: [{ id: "b", name: "Try", createdAt: "2026-05-01T10:00:00Z", projectPath: "/books/a-try" }], problems: [] },
        branch_compare: { revision: "r", changes: [{ label: "Tolls", change: { id: "x", state: "ready" } }] },
        branch_acceptance_review: { token: "t", bookTitle: "Tolls", files: [{ owner: "book", path: "book.json", before: "", after: "" }], directories: [] },
        branch_accept: { changedFiles: 1 } },
      drive: async (box) => {
        click(box, "Compare");
        await settle();
        box.querySelectorAll("input").find((i) => i.getAttribute("type") === "checkbox").checked = true;
        click(box, "Review the chosen changes");
        await settle();
        click(box, "Take these changes into the book");
      }, said: "One file of “Tolls” was updated." },
  ];
  const afterWrite = [
    { name: "the autosave", then: (room) => room.save(false), gone: ["drawn again"] },
    { name: "← Shelf", then: (room) => room.close(), gone: ["shelf"] },
    // A write refused writes nothing: the room takes edits again and its autosave keeps the letters.
    { name: "the autosave after the write was refused", refused: true, gone: [], saved: ["the room's old content"] },
    // The book written but not read again: the room saves nothing of the old content it still
    // shows, and says what was written, that the book could not be read, and how to go on.
    { name: "the autosave after the book could not be read again", unread: true, then: (room) => room.save(false), gone: [] },
  ];
  const actual = {}, expected = {};
  try {
    for (const panel of panels) {
      const module = await panel.load(), { mount } = module;
      const panelSaid = typeof panel.said === "function" ? panel.said(module) : panel.said;
      for (const after of afterWrite) {
        const row = `${panel.name}, then ${after.name}`;
        const saved = [], gone = [];
        let room, written = false, gap = null;
        bridge.invoke = async (command, args) => {
          if (command === "save_book") {
            // The room's own book is its old content; the panel saves a copy of its own.
            if (written || args.book !== room.book) saved.push(args.book === room.book ? "the room's old content" : "the panel's");
            return null;
          }
          if (command === "open_project") {
            if (after.unread) throw new Error("The book could not be read: book.json is damaged.");
            return { book: { id: "a", sections: [], metadata: { title: "new" } } };
          }
          if (command === panel.write) {
            written = true;
            room.changes++;  // letters typed while the panel's write runs
            if (after.refused) throw new Error("The book changed on disk.");
            gap = after.then(room);
            await gap;
          }
          if (command in panel.answers) return panel.answers[command];
          throw new Error(`${command} is not available in this build.`);
        };
        room = Object.assign(Object.create(Room.prototype), {
          host: doc.body, path: "/books/a", pending: { size: 0 }, whole: Promise.resolve(true), current: null, changes: 0,
          book: { id: "a", sections: structuredClone(chapter), metadata: { title: "old" }, assets: [], ...panel.book },
          manifest: { name: "a" }, states: new Map(), writingSession: false, keys: () => {}, view: { setProps() {}, destroy() {} },
          statusSaved: doc.createElement("span"), statusAction: doc.createElement("button"), onClose: () => gone.push("shelf"),
          takeChapterVersion: () => false, flush() {},
          // As the room drawn anew, its line says the book is saved.
          start(opened) { this.book = opened.book; this.changes = 0; this.showSaved(); gone.push("drawn again"); },
          panels: [{ title: panel.name, mount: async (box, context) => {
            try { await mount(box, context); await panel.drive(box); } finally { driven(); }
          } }],
        });
        let driven;
        const drove = new Promise((resolve) => { driven = resolve; });
        room.showPanel(room.panels[0]);
        await drove;  // the author's last click made
        await settle();
        await gap;
        await settle();
        if (after.refused) await room.save(false);
        const want = { saved: [], ...after, ...(after.refused && panel.refused) };
        const lost = " What was typed while the book was read anew from disk is not kept: the room shows the book as it now is.";
        const said = after.unread ? `${panelSaid} But the book could not be read again from disk: one of its files could not be read: `
          + "it may be damaged, or changed by another program. The room saves nothing of what it shows: go back to the shelf and open the book again to go on."
          : want.gone[0] === "drawn again" ? `${want.said ?? panelSaid}${lost}` : "";
        actual[row] = { written, saved: saved.filter((s) => s !== "the panel's"), gone,
          said: said ? room.statusSaved.textContent : "", takesEdits: room.takesEdits() };
        expected[row] = { written: true, saved: want.saved, gone: want.gone, said, takesEdits: !after.unread && after.gone[0] !== "shelf" };
      }
    }
    assert.deepEqual(actual, expected);
  } finally {
    bridge.invoke = invoke;
  }
});

// A room of one chapter whose Drafts panel is `mount`; it is not drawn again (`start` throws), as
// when the book written by a panel cannot be read.
function draftsRoom(doc, mount) {
  return Object.assign(Object.create(Room.prototype), {
    host: doc.body, path: "/books/a", pending: { size: 0 }, whole: Promise.resolve(true), current: null, changes: 0,
    book: { id: "a", sections: [{ kind: "chapter", id: "c", title: "Tolls", nodes: [] }], metadata: { title: "old" }, assets: [] },
    manifest: { name: "a" }, states: new Map(), writingSession: false, keys: () => {}, view: { setProps() {}, destroy() {} },
    statusSaved: doc.createElement("span"), statusAction: doc.createElement("button"), onClose: () => {},
    takeChapterVersion: () => false, flush() {}, start() { throw new Error("not drawn again"); },
    panels: [{ title: "Drafts", mount }],
  });
}

// The book written by a panel but not read again: the room says why in words for a read (no
// path, no system code, not the words for a folder written to), and a letter typed then is said
// not kept because the book could not be read again, not because a read is still under way.
test("a book that could not be read again after a panel's write is said so in words for a read", async () => {
  const doc = installDocument();
  doc.dispatchEvent = () => {};
  globalThis.MutationObserver ??= class { observe() {} disconnect() {} };
  const bridge = window.__SORVEL__, invoke = bridge.invoke;
  const settle = async () => { for (let i = 0; i < 30; i++) await new Promise((resolve) => setImmediate(resolve)); };
  const { mount } = await import("../../frontend/src/panels/drafts/drafts-panel.js");
  const rows = [
    ["/books/a/book.json: No such file or directory (os error 2)", "its files are no longer where they were: the book may have been moved, renamed or deleted."],
    ["/books/a/book.json: Permission denied (os error 13)", "Sorvel is not allowed to read its folder."],
    ["Project not found: /books/a", "its files are no longer where they were: the book may have been moved, renamed or deleted."],
    ["PROJECT_UNAVAILABLE: The project folder did not respond in time.", "its folder did not answer in time: it may be on a slow or sleeping drive."],
    ["PROJECT_IO_BUSY: Project storage is still busy. Try again when it responds.", "its folder did not answer in time: it may be on a slow or sleeping drive."],
    ["PROJECT_IS_FILE", "its files are no longer where they were: the book may have been moved, renamed or deleted."],
    ["Invalid JSON at /books/a/book.json line 3, column 7: expected `,`", "one of its files could not be read: it may be damaged, or changed by another program."],
  ];
  const actual = [], expected = [];
  try {
    for (const [refusal, reason] of rows) {
      let room;
      bridge.invoke = async (command) => {
        if (command === "open_project") throw new Error(refusal);
        if (command === "drafts_get") return { activeDraftId: "1", drafts: [{ id: "1", name: "A", wordCount: 1 }, { id: "2", name: "B", wordCount: 2 }] };
        if (command === "draft_switch") return { id: "a" };
        return null;
      };
      room = draftsRoom(doc, async (box, context) => {
        await mount(box, context);
        box.querySelectorAll("button").find((b) => b.textContent === "Open").click();
      });
      room.showPanel(room.panels[0]);
      await settle();
      const said = room.statusSaved.textContent;
      room.editsRefused();  // a letter typed then
      actual.push([said, room.statusSaved.textContent]);
      expected.push([`Opened the draft “B”. But the book could not be read again from disk: ${reason} The room saves nothing `
        + "of what it shows: go back to the shelf and open the book again to go on.",
        "The book could not be read again from disk: what you type now is not kept. Go back to the shelf and open the book again to go on."]);
    }
    assert.deepEqual(actual, expected);
  } finally {
    bridge.invoke = invoke;
  }
});

// The book written but not read again, then a later write of a panel refused: the room still
// shows the old content, so it still takes no edits and saves nothing over the first write.
test("a book written but not read again stays saving nothing when a later write is refused", async () => {
  const doc = installDocument();
  doc.dispatchEvent = () => {};
  globalThis.MutationObserver ??= class { observe() {} disconnect() {} };
  const bridge = window.__SORVEL__, invoke = bridge.invoke;
  const settle = async () => { for (let i = 0; i < 30; i++) await new Promise((resolve) => setImmediate(resolve)); };
  const { mount } = await import("../../frontend/src/panels/drafts/drafts-panel.js");
  const saved = [];
  let switches = 0, box;
  try {
    bridge.invoke = async (command) => {
      if (command === "open_project") throw new Error("PROJECT_UNAVAILABLE: The project folder did not respond in time.");
      if (command === "drafts_get") return { activeDraftId: "1", drafts: [{ id: "1", name: "A", wordCount: 1 }, { id: "2", name: "B", wordCount: 2 }] };
      if (command === "draft_switch") {
        if (++switches > 1) throw new Error("The book changed on disk.");
        return { id: "a" };
      }
      if (command === "save_book") { saved.push("the room's old content"); return null; }
      return null;
    };
    const room = draftsRoom(doc, async (place, context) => { box = place; await mount(place, context); });
    room.showPanel(room.panels[0]);
    await settle();
    const open = () => box.querySelectorAll("button").find((b) => b.textContent === "Open").click();
    open();  // written, not read again
    await settle();
    open();  // refused
    await settle();
    room.changes++;  // a letter that got in
    await room.save(false);
    assert.deepEqual([switches, saved, room.takesEdits()], [2, [], false]);
    // Read again by another way (back from the World), the room is the book again: a later write
    // refused leaves it taking edits.
    Object.assign(room, { book: { ...room.book, metadata: { title: "new" } }, start() {} });
    const read = bridge.invoke;
    bridge.invoke = async (command, args) => command === "open_project" ? { book: room.book } : read(command, args);
    await room.reopen();
    open();  // refused
    await settle();
    assert.deepEqual([switches, room.takesEdits()], [3, true]);
    // Read again by another way that fails (back from a World that rewrote the book): the room
    // shows what is not the book, and a later write refused leaves it saving nothing.
    bridge.invoke = async (command, args) => command === "open_project" ? Promise.reject(new Error("Project not found: /books/a")) : read(command, args);
    await room.reopen().catch(() => {});
    saved.length = 0;
    open();  // refused
    await settle();
    room.changes++;
    await room.save(false);
    assert.deepEqual([switches, saved, room.takesEdits()], [4, [], false]);
  } finally {
    bridge.invoke = invoke;
  }
});

test("a docked panel's word goes on the room's status line", async () => {
  const doc = installDocument();
  doc.dispatchEvent = () => {};
  const place = doc.createElement("div");
  place.className = "room";
  doc.body.append(place);
  let said = "never said";
  const room = Object.assign(Object.create(Room.prototype), {
    host: doc.body, path: "/b", book: { id: "a", sections: [] }, pending: { size: 0 }, whole: Promise.resolve(true),
    current: null, changes: 0, statusSaved: doc.createElement("span"), statusAction: doc.createElement("button"),
    panels: [{ title: "Dock", docked: true, mount: async (box, context) => {
      try { context.status("Page shown."); said = room.statusSaved.textContent; } catch (e) { said = String(e); }
    } }] });
  room.host.querySelector = (s) => (s === ".room" ? place : null);
  room.toggleDock(room.panels[0]);
  for (let i = 0; i < 10; i++) await new Promise((r) => setImmediate(r));
  assert.equal(said, "Page shown.");
});

// The book written by a panel but not read again: the binder, the inspector and the book's
// details turn their edits down as the text does, saying why, so that nothing the author does
// there is dropped unsaid at "← Shelf" (nothing of the room's is saved over the book then).
test("in a room whose book could not be read again the binder, inspector, details and panels refuse their edits in words", async () => {
  const designScreen = await import("../../frontend/src/design/design_screen.js");
  const sourcesPanel = await import("../../frontend/src/panels/sources/sources-panel.js");
  const { activeProfile, applyDesign } = await import("../../frontend/src/design/design_model.js");
  const { builtInDesigns } = await import("../../frontend/src/design/designs.js");
  const doc = installDocument();
  doc.dispatchEvent = () => {};
  globalThis.MutationObserver ??= class { observe() {} disconnect() {} };
  const bridge = window.__SORVEL__, invoke = bridge.invoke;
  const refusal = "The book could not be read again from disk: what you type now is not kept. Go back to the shelf and open the book again to go on.";
  const key = (props) => ({ preventDefault() {}, stopPropagation() {}, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...props });
  // A field turned down shows the kept value again in place: the same element keeps the focus,
  // so the next Tab goes on from it.
  const typedInPlace = (box, name, value, event = "input") => {
    const input = field(box, name), was = input.value;
    input.focus();
    input.value = value;
    input.dispatch(event);
    return { focused: doc.activeElement === input && field(box, name) === input, value: input.value === was };
  };
  const field = (box, name) => box.querySelectorAll("div").find((d) => d.getAttribute("data-key") === name).querySelector("input, select");
  const edits = [
    ["a chapter renamed in the binder", (room) => {
      let input = null;
      room.binderList = { querySelector: () => ({ replaceWith: (made) => { input = made; } }) };
      room.rename(room.book.sections[0]);
      if (!input) return;
      input.value = "Dues";
      input.dispatch("keydown", { key: "Enter" });
    }],
    ["a chapter moved in the binder", (room) => room.binderKey(key({ altKey: true, key: "ArrowDown" }), room.book.sections[0])],
    ["a move undone in the binder", (room) => room.binderKey(key({ ctrlKey: true, key: "z" }), room.book.sections[1]),
      (room) => room.binderKey(key({ altKey: true, key: "ArrowDown" }), room.book.sections[0])],  // moved before the panel's write
    ["a chapter deleted in the binder", (room) => room.deleteSection(room.book.sections[0])],
    // The kind control keeps the keyboard and shows the section's own kind again.
    ["a chapter's kind changed in the inspector", (room) => {
      room.drawInspector();
      const kind = () => room.inspector.querySelector("#section-kind");
      kind().focus();
      kind().dispatch("keydown", { key: "f" });
      kind().dispatch("keydown", { key: "Enter" });
      return { focused: doc.activeElement === kind(), value: kind().textContent === "Chapter" };
    }],
    ["a chapter added in the binder", (room) => room.addSection("chapter")],
    ["a chapter's field in the inspector", (room) => {
      room.drawInspector();
      return typedInPlace(room.inspector, "subtitle", "Sound dues");
    }],
    ["a citation put in the text from the Sources panel", (room) => {
      // The text's editor turns the step down and says why, as it does while the book takes no edits.
      const state = EditorState.create({ doc: docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "Dues" }] }]) });
      Object.assign(room.view, { state, dispatch: () => room.editsRefused(), focus() {} });
      room.insertCitation("k", "(Brandt 2011, 103)");
    }],
    ["the book's title in its details", (room) => {
      room.showDetails();
      const kept = typedInPlace(doc.body.querySelector(".details"), "title", "Grain");
      doc.body.querySelector(".details").close();
      return kept;
    }],
    // An imported book has no writing direction: the choice turned down shows none again.
    ["the book's writing direction in its details", (room) => {
      room.showDetails();
      const kept = typedInPlace(doc.body.querySelector(".details"), "writingDirection", "rtl", "change");
      doc.body.querySelector(".details").close();
      return kept;
    }],
    // The panels ask the room before they change the book or save a record for it.
    ["a design chosen in the Design panel", async (room) => {
      (await panel(room, designScreen)).querySelector("button.design-choice").click();
    }],
    ["a design adjusted in the Design panel", async (room) => {
      const select = (await panel(room, designScreen)).querySelector("#design-chapterNumber");
      select.value = select.querySelectorAll("option").map((o) => o.value).find((v) => v !== activeProfile(room.book).chapterNumber);
      select.dispatch("change");
    }, (room) => applyDesign(room.book, builtInDesigns()[0].profile)],
    ["the citation style changed in the Sources panel", async (room) => {
      room.view.state = EditorState.create({ doc: docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "Dues" }] }]) });
      const select = (await panel(room, sourcesPanel)).querySelector("#citation-style");
      select.value = "chicago-note";
      select.dispatch("change");
    }],
    ["a source cited in the Sources panel", async (room) => {
      (await panel(room, sourcesPanel)).querySelectorAll("button").find((b) => b.textContent === "Cite here").click();
    }],
    ["a picture chosen while the book stopped taking edits", (room) => {
      room.replacing = false;  // the book stops taking edits while the dialog is open
      return room.choosePicture();
    }],
  ];
  const panel = async (room, screen) => {
    const box = doc.createElement("div");
    doc.body.append(box);
    await screen.mount(box, { invoke: bridge.invoke, projectPath: room.path, book: room.book, room,
      changed: () => room.changed(), designChanged() {}, currentSection() {} });
    for (let i = 0; i < 10; i++) await new Promise((r) => setImmediate(r));
    return box;
  };
  const title = doc.createElement("h1"), place = doc.createElement("div");
  title.id = "book-title";
  place.className = "room";
  doc.body.append(title, place);
  const actual = {}, expected = {};
  try {
    for (const [name, edit, before = () => {}] of edits) {
      const saved = [], gone = [];
      bridge.invoke = async (command) => {
        if (command === "save_book") saved.push("the room's old content");
        if (command === "apparatus_save") saved.push("the apparatus");
        if (command === "import_asset") {
          saved.push("a picture copied into the book");
          return "fen.png";
        }
        if (command === "apparatus_get") return { style: "apa", sources: [{ id: "s1", title: "Harbour Records" }], citations: [], claims: [] };
        if (command === "plugin:dialog|open") {
          room.replacing = true;
          return "/pictures/fen.png";
        }
        return command === "plugin:dialog|message";  // the author answers yes
      };
      const chapters = [{ kind: "chapter", id: "c", title: "Tolls", nodes: [] }, { kind: "chapter", id: "d", title: "Fens", nodes: [] }];
      const room = Object.assign(Object.create(Room.prototype), {
        host: doc.body, path: "/books/a", pending: { size: 0, has: () => false }, whole: Promise.resolve(true), changes: 0,
        book: { id: "a", sections: chapters, metadata: { title: "Tolls" }, assets: [] }, manifest: { name: "a" },
        states: new Map(), writingSession: false, keys: () => {}, view: { setProps() {}, destroy() {}, dom: {} },
        statusSaved: doc.createElement("span"), statusAction: doc.createElement("button"), inspector: doc.createElement("div"),
        onClose: () => gone.push("shelf"), flush() {}, designOffer: { refresh() {} }, tellDock() {}, showWords() {},
        drawBinder() {}, redrawBinderItem() {}, focusBinderItem() {}, drawHead() {}, designChanged() {}, chapterReset() {},
        drawBlockInspector() {}, tellSectionWords() {}, select(section) { this.current = section; },
      });
      room.current = chapters[0];
      before(room);
      // As left by a panel's write, saved first, whose book could not be read again.
      clearTimeout(room.timer);
      Object.assign(room, { changes: 0, replacing: true, unreadable: true });
      const book = JSON.stringify(room.book);
      const answer = await edit(room), typedIn = answer?.focused !== undefined;  // a field typed into
      const said = room.statusSaved.textContent;
      await room.close();
      actual[name] = { book: JSON.stringify(room.book), said, saved, gone, field: typedIn ? answer : undefined };
      expected[name] = { book, said: refusal, saved: [], gone: ["shelf"], field: typedIn ? { focused: true, value: true } : undefined };
      for (const dialog of doc.body.querySelectorAll("dialog")) dialog.remove();
      for (const box of doc.body.children.filter((c) => c.tagName === "DIV" && c !== place)) box.remove();
    }
    assert.deepEqual(actual, expected);
  } finally {
    bridge.invoke = invoke;
  }
});

// A kind chosen for a section whose text is still on its way is not given: the control shows
// the section's own kind again and keeps the keyboard.
test("a section's kind chosen while its text is still being read goes back on the control", () => {
  const doc = installDocument();
  const chapter = { kind: "chapter", id: "c", title: "Tolls", nodes: [] };
  const room = Object.assign(Object.create(Room.prototype), { host: doc.body, book: { sections: [chapter], metadata: {} },
    current: chapter, pending: { has: (s) => s === chapter }, statusSaved: doc.createElement("span"),
    statusAction: doc.createElement("button"), inspector: doc.createElement("div"), drawBlockInspector() {} });
  room.drawInspector();
  const kind = room.inspector.querySelector("#section-kind");
  kind.focus();
  kind.dispatch("keydown", { key: "f" });
  kind.dispatch("keydown", { key: "Enter" });
  assert.deepEqual({ kind: chapter.kind, shown: kind.textContent, focused: doc.activeElement === kind, said: room.statusSaved.textContent },
    { kind: "chapter", shown: "Chapter", focused: true, said: "This section is still being read: try again in a moment." });
});

// In a room that takes no edits a card's field turns the letter down as the text does: the field
// shows the note as it is kept, not words that will not be saved.
test("a card's field typed into while the book takes no edits shows the kept record again", (t) => {
  const saved = { document: globalThis.document, getComputedStyle: globalThis.getComputedStyle, innerWidth: globalThis.innerWidth, innerHeight: globalThis.innerHeight };
  t.after(() => Object.assign(globalThis, saved));
  Object.assign(globalThis, { getComputedStyle: () => ({}), innerWidth: 1280, innerHeight: 800 });
  const page = parseHTML("<!doctype html><html><head></head><body><div id=place></div></body></html>");
  const rect = { left: 0, right: 0, top: 0, bottom: 0, width: 0, height: 0 };
  Object.assign(page.document, { getSelection: () => ({ rangeCount: 0, removeAllRanges() {}, addRange() {}, collapse() {}, extend() {} }),
    createRange: () => ({ setStart() {}, setEnd() {}, getClientRects: () => [rect], getBoundingClientRect: () => rect }) });
  Object.assign(page.HTMLElement.prototype, { getClientRects: () => [rect], getBoundingClientRect: () => rect });
  globalThis.document = page.document;
  const doc = docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "Toll" }, { text: "1", footnoteRef: "s" }] },
    { kind: "Footnote", id: "s", marker: "1", content: [{ text: "Dues." }] }]);
  const said = [];
  const view = chapterView(page.document.getElementById("place"), chapterState(doc), { onChange() {},
    takes: () => false, refused: () => said.push("not kept") });
  const words = () => view.dom.querySelector(".card textarea");
  const typedInto = words();
  typedInto.value = "Dues.q";
  typedInto.dispatchEvent(new page.Event("input"));
  // The same field shows it (not one drawn anew, which would take the focus away from the author).
  assert.deepEqual([words() === typedInto, words().value, blocksFromDoc(view.state.doc)[1].content.map((r) => r.text).join(""), said],
    [true, "Dues.", "Dues.", ["not kept"]]);
  view.destroy();
});

// A key turned down while the book takes no edits for a moment (a panel writing, the book closing)
// leaves the field's caret and selection where they stood before it, so the letter typed once
// edits are taken again goes there: the kept text alone cannot tell which of two like letters a
// key took ("Grass" from "Gras").
test("a key turned down in a card's field leaves its caret where it stood for the next letter", (t) => {
  const { page, press } = typingPage(t);
  const rows = [
    ["Backspace in the middle", "runs", "Grain", [3, 3], "Backspace"],
    ["Backspace at the end", "runs", "Grain", [5, 5], "Backspace"],
    ["Backspace over a selection", "runs", "Grain", [1, 4], "Backspace"],
    ["Backspace at the start", "runs", "Grain", [0, 0], "Backspace"],
    ["Delete before a like letter", "runs", "Grass", [3, 3], "Delete"],
    ["Delete over a selection", "runs", "Grain", [0, 2], "Delete"],
    ["a letter like the one after it", "runs", "Grass", [3, 3], "s"],
    ["a letter over a selection", "runs", "Grain", [2, 5], "o"],
    ["Backspace in the source's field", "source", "Annals", [4, 4], "Backspace"],
  ];
  const got = {}, want = {};
  for (const [name, key, text, [from, to], pressed] of rows) {
    let takes = true;
    const block = { kind: "Epigraph", id: "e", runs: [{ text: key === "runs" ? text : "Grain" }], source: key === "source" ? text : "Annals" };
    const view = chapterView(page.document.getElementById("place"), chapterState(docFromBlocks([block])), { onChange() {}, takes: () => takes });
    const field = view.dom.querySelector(`.card [data-key=${key}] ${key === "runs" ? "textarea" : "input"}`);
    field.focus();
    field.setSelectionRange(from, to);
    takes = false;
    press(pressed);
    takes = true;
    press("X");
    const kept = view.state.doc.nodeAt(0).attrs.block;
    got[name] = { shown: field.value, kept: key === "runs" ? kept.runs.map((r) => r.text).join("") : kept.source, keyboard: page.document.activeElement === field };
    const typed = text.slice(0, from) + "X" + text.slice(to);
    want[name] = { shown: typed, kept: typed, keyboard: true };
    view.destroy();
    page.document.getElementById("place").replaceChildren();
  }
  assert.deepEqual(got, want);
});

// A number turned down that reads as the kept one ("2.50" for 2.5) shows the kept number again,
// the caret where the key found it; what is typed once the book takes edits goes on from there.
test("a number field's change turned down shows the number the record holds", (t) => {
  const { page, press } = typingPage(t);
  const rows = [
    ["a zero after the decimals", "num", 2.5, 3, "0", "2.5", "2.55"],
    ["a zero before the number", "num", 2.5, 0, "0", "2.5", "52.5"],
    ["a whole number given decimals", "int", 3, 1, ".", "3", "35"],
    ["a count given a leading zero", "count", 1, 0, "0", "1", "51"],
  ];
  const got = {}, want = {};
  for (const [name, type, value, at, pressed, kept, typed] of rows) {
    let takes = false;
    const handed = [];
    const form = buildForm([{ key: "n", type }], { n: value }, (r) => (takes ? handed.push(r) : false));
    page.document.body.replaceChildren(form);
    const field = form.querySelector("input");
    field.focus();
    field.setSelectionRange(at, at);
    press(pressed);
    const shown = field.value;
    takes = true;
    press("5");
    got[name] = { shown, then: field.value, handed: handed.map((r) => r.n) };
    want[name] = { shown: kept, then: typed, handed: [Number(typed)] };
  }
  assert.deepEqual(got, want);
});

test("a key that changed nothing leaves no caret behind for a later change turned down", async (t) => {
  const { page, type, press } = typingPage(t);
  let takes = true;
  const block = { kind: "Epigraph", id: "e", runs: [{ text: "Grain" }], source: "Annals" };
  const view = chapterView(page.document.getElementById("place"), chapterState(docFromBlocks([block])), { onChange() {}, takes: () => takes });
  t.after(() => view.destroy());
  const field = view.dom.querySelector(".card [data-key=runs] textarea");
  field.focus();
  field.setSelectionRange(0, 0);
  takes = false;
  // Backspace at the start: the browser tells of the key and changes nothing, so no input follows.
  field.dispatchEvent(new page.Event("beforeinput", { bubbles: true }));
  await new Promise((done) => setTimeout(done, 0));
  field.setSelectionRange(3, 3);
  type("Y");
  takes = true;
  press("X");
  assert.equal(field.value, "GraXin");
});

// A key that leaves the number as it was ("1" to "1.") makes a record equal to the one the chapter
// holds, which the view never offers the card: the field keeps the record before the undo, and
// the undo of such a key must still find it by the record the chapter puts back.
test("a key typed in a card's number field after an undo, which leaves the number as it was, is taken back by the next undo", (t) => {
  const { page, press, pause } = numberFieldPage(t);
  const apart = (keys) => ({ keys, apart: true }), atOnce = (keys) => ({ keys, apart: false });
  const rows = [
    ["a point typed after two undos, undone", [apart("1.5"), undo, undo, apart("."), undo], ["1", 1, 1]],
    ["a point typed after two undos, undone and redone", [apart("1.5"), undo, undo, apart("."), undo, redo], ["1.", 2, 1]],
    ["a point and a zero typed at once after two undos, undone", [apart("1.5"), undo, undo, atOnce(".0"), undo], ["1", 1, 1]],
    ["a point then a zero typed apart after two undos, both undone", [apart("1.5"), undo, undo, apart("."), apart("0"), undo, undo], ["1", 1, 1]],
  ];
  const seen = {}, wanted = {};
  for (const [name, steps, want] of rows) {
    const song = { kind: "Song", id: "s", lines: ["La"] };
    const view = chapterView(page.document.getElementById("place"), chapterState(docFromBlocks([song])), { onChange() {} });
    const field = view.dom.querySelector(".card [data-key=lineHeightMultiplier] input");
    field.focus();
    for (const step of steps) {
      if (typeof step === "function") step(view.state, view.dispatch);
      else for (const key of step.keys) {
        press(key);
        if (step.apart) pause();
      }
    }
    pause();
    seen[name] = [field.value, field.selectionStart, view.state.doc.nodeAt(0).attrs.block.lineHeightMultiplier];
    wanted[name] = want;
    view.destroy();
    page.document.getElementById("place").replaceChildren();
  }
  assert.deepEqual(seen, wanted);
});
