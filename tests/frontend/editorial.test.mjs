// The editorial screens' model code under node: a suggested edit compared word by word, continuity
// notes found in the prose, and a comment's place taken from the editor's selection and back.
import "./live_share_window.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { EditorState, TextSelection } from "prosemirror-state";
import { docFromBlocks, blocksFromDoc } from "../../frontend/src/room/editor/chapter_doc.js";
import { schema } from "../../frontend/src/room/editor/schema.js";
import { rewordRuns, wordDiff } from "../../frontend/src/room/editorial/text_diff.js";
import { continuityNotes } from "../../frontend/src/room/editorial/continuity_check.js";
import { anchorWords, revealAnchor, selectionAnchor } from "../../frontend/src/room/editorial/anchor.js";
import { commentMarksKey, commentMarksPlugin, commentMarksTransaction, markedPlaces, onItsWords, threadOf }
  from "../../frontend/src/room/editorial/comment_marks.js";
import { restoreComments, storeCommentMoves } from "../../frontend/src/room/editorial/comment_places.js";
import { range, rewordPlan } from "../../frontend/src/room/editorial/reword_plan.js";
import { undo, redo } from "prosemirror-history";
import { baseKeymap } from "prosemirror-commands";
import { Room } from "../../frontend/src/room/room.js";
import { LiveHub } from "../../frontend/src/room/live_share.js";
import { collab, receiveTransaction, sendableSteps } from "prosemirror-collab";
import { WindowScroller, kWindowBlocks, windowMeta } from "../../frontend/src/room/chapter_window.js";
import { historyMeta } from "../../frontend/src/room/outline/chapter_history.js";
import { idsMeta } from "../../frontend/src/room/editor/chapter_doc.js";
import { FindBar } from "../../frontend/src/room/find/find_bar.js";

globalThis.document ??= { body: { dataset: {} } };

test("a suggested edit is shown as the words it takes out and puts in", () => {
  const long = Array.from({ length: 12000 }, (_, i) => `word${i % 97}`).join(" ");
  const mid = long.slice(0, long.indexOf(" word0 ", 8000));
  const cases = [
    ["The mill stood by the river.", "The mill stood on the hill.",
      [["same", "The mill stood "], ["out", "by"], ["in", "on"], ["same", " the "], ["out", "river."], ["in", "hill."]]],
    ["Same.", "Same.", [["same", "Same."]]],
    ["", "New words", [["in", "New words"]]],
    ["Old words", "", [["out", "Old words"]]],
    // A paragraph of 12,000 words changed at its start, its end, or both: the words between stay.
    [long, `Many ${long}`, [["in", "Many "], ["same", long]]],
    [`${long} end.`, `${long} close.`, [["same", `${long} `], ["out", "end."], ["in", "close."]]],
    [`First ${mid} last.`, `Then ${mid} now.`, [["out", "First"], ["in", "Then"], ["same", ` ${mid} `], ["out", "last."], ["in", "now."]]],
  ];
  for (const [before, after, expected] of cases) {
    const pieces = wordDiff(before, after);
    assert.deepEqual(pieces.map((p) => [p.kind, p.text]), expected, before);
    assert.equal(pieces.filter((p) => p.kind !== "in").map((p) => p.text).join(""), before);
    assert.equal(pieces.filter((p) => p.kind !== "out").map((p) => p.text).join(""), after);
  }
});

test("two paragraphs compared give the fewest words changed, in memory that grows with their length, not its square", () => {
  const tokens = (text) => text.match(/\s+|[^\s]+/g) || [];
  const wordsOf = (text) => text.match(/[^\s]+/g) || [];
  // The words a comparison keeps, spaces aside.
  const sharedWords = (pieces) => pieces.filter((p) => p.kind === "same").reduce((sum, p) => sum + wordsOf(p.text).length, 0);
  // The comparison by a full table of common subsequences of words and spaces, quadratic in memory: the words it kept.
  const tableWords = (before, after) => {
    const a = tokens(before), b = tokens(after);
    const table = Array.from({ length: a.length + 1 }, () => new Uint32Array(b.length + 1));
    for (let i = a.length - 1; i >= 0; i--)
      for (let j = b.length - 1; j >= 0; j--)
        table[i][j] = a[i] === b[j] ? table[i + 1][j + 1] + 1 : Math.max(table[i + 1][j], table[i][j + 1]);
    let i = 0, j = 0, kept = 0;
    while (i < a.length && j < b.length) {
      if (a[i] === b[j]) {
        kept += /\S/.test(a[i]) ? 1 : 0;
        i++, j++;
      } else if (table[i + 1][j] >= table[i][j + 1]) i++;
      else j++;
    }
    return kept;
  };
  // The most words both texts keep in order.
  const mostWords = (before, after) => {
    const a = wordsOf(before), b = wordsOf(after);
    let row = new Uint32Array(b.length + 1);
    for (let i = a.length - 1; i >= 0; i--) {
      const next = new Uint32Array(b.length + 1);
      for (let j = b.length - 1; j >= 0; j--) next[j] = a[i] === b[j] ? row[j + 1] + 1 : Math.max(row[j], next[j + 1]);
      row = next;
    }
    return row[0];
  };
  // A word both share kept in place of a space (the italic "was" stays on "was").
  assert.deepEqual(wordDiff("she with was", "was that").map((p) => [p.kind, p.text]),
    [["out", "she with "], ["same", "was"], ["in", " that"]]);
  // Seeded pairs of texts of few short words repeated, some long, some nearly empty, some sharing most words.
  let seed = 109;
  const random = (n) => ((seed = (seed * 1103515245 + 12345) >>> 0) % n);
  for (let row = 0; row < 2000; row++) {
    const letters = ["a", "b", "he", "was", "to", "of", "in", "it"].slice(0, 1 + random(8));
    const text = (n) => Array.from({ length: n }, () => letters[random(letters.length)]).join(random(5) ? " " : "  ");
    const before = text(random(40)), after = random(3) ? text(random(40)) : text(random(3));
    const pieces = wordDiff(before, after);
    const kept = sharedWords(pieces);
    assert.ok(kept >= tableWords(before, after), `${JSON.stringify([before, after])} keeps ${kept} words`);
    assert.equal(kept, mostWords(before, after), JSON.stringify([before, after]));
    assert.equal(pieces.filter((p) => p.kind !== "in").map((p) => p.text).join(""), before);
    assert.equal(pieces.filter((p) => p.kind !== "out").map((p) => p.text).join(""), after);
    assert.ok(pieces.every((p, i) => i === 0 || p.kind !== pieces[i - 1].kind));
  }
  // A paragraph of 12,000 words changed at both far ends: the table would take some 2 GB.
  const long = Array.from({ length: 12000 }, (_, i) => `word${i % 97}`).join(" ");
  const peak = process.resourceUsage().maxRSS;
  const pieces = wordDiff(`First ${long} last.`, `Then ${long} now.`);
  const grown = (process.resourceUsage().maxRSS - peak) / 1024;
  assert.deepEqual(pieces.map((p) => [p.kind, p.text]),
    [["out", "First"], ["in", "Then"], ["same", ` ${long} `], ["out", "last."], ["in", "now."]]);
  assert.ok(grown < 200, `the comparison took ${Math.round(grown)} MB more`);
});

test("a reworded paragraph keeps the marks of the words it does not change", () => {
  const runs = [{ text: "She read " }, { text: "Middlemarch", italic: true }, { text: " by the " },
    { text: "window", bold: true, href: "https://example.org" }, { text: "." }];
  const cases = [
    // Words changed in plain text: the italic title and the bold link stay as they were.
    ["She reread Middlemarch by the window.",
      [{ text: "She reread " }, { text: "Middlemarch", italic: true }, { text: " by the " },
        { text: "window", bold: true, href: "https://example.org" }, { text: "." }]],
    // A word replaced inside the italic run takes its italics.
    ["She read Persuasion by the window.",
      [{ text: "She read " }, { text: "Persuasion", italic: true }, { text: " by the " },
        { text: "window", bold: true, href: "https://example.org" }, { text: "." }]],
    // Words added after the title's space join the plain run they are added to.
    ["She read Middlemarch again by the window.",
      [{ text: "She read " }, { text: "Middlemarch", italic: true }, { text: " again by the " },
        { text: "window", bold: true, href: "https://example.org" }, { text: "." }]],
    // Words added at the very start take the first run's marks.
    ["Then she read Middlemarch by the window.",
      [{ text: "Then she read " }, { text: "Middlemarch", italic: true }, { text: " by the " },
        { text: "window", bold: true, href: "https://example.org" }, { text: "." }]],
    // Words added inside the title take its italics.
    ["She read Middle-march by the window.",
      [{ text: "She read " }, { text: "Middle-march", italic: true }, { text: " by the " },
        { text: "window", bold: true, href: "https://example.org" }, { text: "." }]],
    ["She read Middlemarch.", [{ text: "She read " }, { text: "Middlemarch.", italic: true }]],
    ["", [{ text: "" }]],
  ];
  for (const [after, expected, from = runs] of [...cases,
    // One of two words the same taken out: the italic one is kept, whichever the comparison could take.
    ["“Yes.” she said.", [{ text: "“Yes.” " }, { text: "she", italic: true }, { text: " said." }],
      [{ text: "“Yes.” " }, { text: "she", italic: true }, { text: " she said." }]],
    // Two calls of one note side by side stay two calls, not one call "312".
    ["The toll312 paid.", [{ text: "The toll" }, { text: "3", footnoteRef: "a" }, { text: "12", footnoteRef: "a" }, { text: " paid." }],
      [{ text: "A toll" }, { text: "3", footnoteRef: "a" }, { text: "12", footnoteRef: "a" }, { text: " paid." }]],
    // Words put in before a call that opens the paragraph are words, not part of the call.
    ["Then 3 paid.", [{ text: "Then ", superscript: true }, { text: "3", footnoteRef: "a", superscript: true }, { text: " paid." }],
      [{ text: "3", footnoteRef: "a", superscript: true }, { text: " paid." }]],
    // A word reworded keeps the calls glued to it, after it or before it, where the new wording
    // keeps their numbers.
    ["the road3, paid", [{ text: "the road" }, { text: "3", footnoteRef: "a" }, { text: ", paid" }],
      [{ text: "the toll" }, { text: "3", footnoteRef: "a" }, { text: ", paid" }]],
    ["the road312 paid", [{ text: "the road", italic: true }, { text: "3", footnoteRef: "a" }, { text: "12", footnoteRef: "b" }, { text: " paid" }],
      [{ text: "the toll", italic: true }, { text: "3", footnoteRef: "a" }, { text: "12", footnoteRef: "b" }, { text: " paid" }]],
    ["3Tolls were paid", [{ text: "3", footnoteRef: "a" }, { text: "Tolls were paid" }],
      [{ text: "3", footnoteRef: "a" }, { text: "The tolls were paid" }]],
    // The same beside a number of the author's kept whole, its words keeping their looks.
    ["32salt", [{ text: "3", footnoteRef: "n" }, { text: "2salt" }], [{ text: "3", footnoteRef: "n" }, { text: "2 salt" }]],
    ["32Salt1990", [{ text: "3", footnoteRef: "n" }, { text: "2Salt", bold: true }, { text: "1990" }],
      [{ text: "3", footnoteRef: "n" }, { text: "2", bold: true }, { text: "Salt ", bold: true }]],
    ["1232Salt2", [{ text: "123", footnoteRef: "n0" }, { text: "2" }, { text: "Salt", italic: true }, { text: "2", footnoteRef: "n1" }],
      [{ text: "123", footnoteRef: "n0" }, { text: "2 " }, { text: "Salt", italic: true }, { text: "2", footnoteRef: "n1" }]],
    ["cat12tollooze", [{ text: "cat" }, { text: "12", footnoteRef: "n0", bold: true }, { text: "tollooze" }],
      [{ text: "cat" }, { text: "12", footnoteRef: "n0", bold: true }, { text: " ", blockquote: true }, { text: "ooze" }]],
    // A call taken out beside a word that begins or ends with its digits leaves the word whole.
    ["in 1991 paid", [{ text: "in 1991 paid" }], [{ text: "in 1991" }, { text: "1", footnoteRef: "a" }, { text: " paid" }]],
    ["1991 river. 3 toll4", [{ text: "1991 river. 3 toll" }, { text: "4", footnoteRef: "b" }],
      [{ text: "1991 river. 3" }, { text: "3", footnoteRef: "a" }, { text: " toll" }, { text: "4", footnoteRef: "b" }]],
    // A digit of the new words beside a call's digit: a number changed, the call taken out.
    ["in 1991 paid", [{ text: "in 1991 paid" }], [{ text: "in 1990" }, { text: "1", footnoteRef: "a" }, { text: " paid" }]],
    ["pay 11 now", [{ text: "pay 11 now" }], [{ text: "pay 10" }, { text: "1", footnoteRef: "a" }, { text: " now" }]],
    // Which of "330" is the call cannot be told: it is kept, reading as it always has.
    ["30 tolls", [{ text: "30", footnoteRef: "a" }, { text: " tolls" }], [{ text: "3", footnoteRef: "a" }, { text: "30 tolls" }]],
    // Calls brought side by side by the words taken out between them stay calls.
    ["Smith45 wrote", [{ text: "Smith" }, { text: "4", footnoteRef: "a" }, { text: "5", footnoteRef: "b" }, { text: " wrote" }],
      [{ text: "Smith" }, { text: "4", footnoteRef: "a" }, { text: " and Jones" }, { text: "5", footnoteRef: "b" }, { text: " wrote" }]],
    // Where the new words put in a call's digits again elsewhere, the call is not moved onto them:
    // the change reads as it always has.
    ["road319,3 1", [{ text: "road319,3 1" }],
      [{ text: "road" }, { text: "3", footnoteRef: "a" }, { text: " 19," }, { text: "1", endnoteRef: "e1" }]],
    ["and3 salt3 1", [{ text: "and3 salt3 1" }],
      [{ text: "and paid" }, { text: "3", endnoteRef: "e1" }, { text: " salt" }, { text: "1", footnoteRef: "b" }]],
    ["5:3 123Jones:", [{ text: "5:3 123Jones:" }],
      [{ text: "3:" }, { text: "12", footnoteRef: "n0" }, { text: "3", footnoteRef: "n0" }, { text: " Jones:" }]],
    // Nor onto digits beside an author's word or call moved there, or beside another call's text.
    ["a3 and3 ", [{ text: "a" }, { text: "3", footnoteRef: "n0" }, { text: " and3 " }],
      [{ text: "a" }, { text: "3", footnoteRef: "n0" }, { text: " tolls" }, { text: "3", footnoteRef: "a" }, { text: " and" }, { text: "1", footnoteRef: "a" }]],
    ["Jones ‡ paid3", [{ text: "Jones ‡ paid3" }], [{ text: "ooze;" }, { text: "‡", footnoteRef: "n0" }, { text: ". paid(" }, { text: "3", footnoteRef: "a" }]],
    ["12inSalt23", [{ text: "12inSalt23" }], [{ text: "toll" }, { text: "12", footnoteRef: "n0" }, { text: "23", footnoteRef: "a" }]],
    // Where no call is kept, the letters the new words begin and end with do not take the looks of
    // letters taken out: the change reads as it always has.
    ["the toll1", [{ text: "the toll1" }],
      [{ text: "the toll" }, { text: "1", footnoteRef: "a" }, { text: ", see " }, { text: "p. 11", italic: true }]],
    ["A23", [{ text: "A23" }], [{ text: "A" }, { text: "23", footnoteRef: "b" }, { text: "; " }, { text: "3", italic: true }]],
    ["a*salt", [{ text: "a" }, { text: "*", footnoteRef: "b" }, { text: "salt" }], [{ text: "a" }, { text: "*", footnoteRef: "b" }, { text: " salt " }, { text: "Salt", bold: true }]],
    ["salt1", [{ text: "salt1" }], [{ text: "sa" }, { text: "lt", href: "h" }, { text: " salt1990" }, { text: "1", footnoteRef: "b" }]]]) {
    const rewritten = rewordRuns(from, after);
    assert.deepEqual(rewritten, expected, after);
    assert.equal(rewritten.map((r) => r.text).join(""), after);
  }
  // Unchanged wording gives back the same runs.
  assert.deepEqual(rewordRuns(runs, "She read Middlemarch by the window."), runs);
  // A paragraph of 1,100 words changed at its first and last words keeps the italics and the note
  // call in its middle.
  const words = Array.from({ length: 1100 }, (_, i) => `word${i % 97}`);
  const long = [{ text: `${words.slice(0, 550).join(" ")} ` }, { text: "ITAL", italic: true },
    { text: "1", footnoteRef: "n1" }, { text: ` ${words.slice(550).join(" ")}.` }];
  const text = long.map((r) => r.text).join("");
  assert.deepEqual(rewordRuns(long, `Thus${text.slice(5, -2)}X.`), [{ text: `Thus${long[0].text.slice(5)}` }, long[1], long[2],
    { text: `${long[3].text.slice(0, -2)}X.` }]);
});

test("a character described two ways makes one note, whatever the order", () => {
  const book = (texts) => ({ sections: [{ kind: "chapter", id: "c", title: "One",
    nodes: texts.map((text, i) => ({ kind: "paragraph", id: `p${i}`, runs: [{ text }] })) }] });
  const notes = continuityNotes(book(["Mara's green eyes shone.", "Tom had dark hair.", "Mara had grey eyes.", "Mara's green eyes again."]));
  assert.equal(notes.length, 1);
  assert.equal(notes[0].key, "Mara|eyes|green|grey");
  assert.deepEqual(notes[0].descriptions.map((d) => d.word), ["green", "grey"]);
  assert.equal(continuityNotes(book(["Mara had grey eyes.", "Mara's green eyes."]))[0].key, notes[0].key);
  assert.equal(continuityNotes(book(["Mara had her eyes closed.", "Mara's green eyes."])).length, 0);
});

test("a comment on words of a paragraph typed since the chapter opened keeps its block", () => {
  const section = { id: "c1", nodes: [] };
  let state = EditorState.create({ schema, doc: docFromBlocks([]) });
  state = state.apply(state.tr.insertText("The mill stood by the river.", 1));
  const room = {
    current: section, states: new Map([[section, { before: [], after: [] }]]),
    view: { get state() { return state; }, dispatch(tr) { state = state.apply(tr); } },
    flush() { section.nodes = blocksFromDoc(state.doc, false); },
  };
  state = state.apply(state.tr.setSelection(TextSelection.create(state.doc, 16, 28)));
  const anchor = selectionAnchor(room);
  assert.deepEqual({ ...anchor, blockId: undefined },
    { sectionId: "c1", blockId: undefined, quote: "by the river", start: 15, end: 27 });
  // Later edits and saves keep the identifier the comment names.
  state = state.apply(state.tr.insertText(" All winter.", state.doc.content.size - 1));
  room.flush();
  assert.equal(section.nodes[0].id, anchor.blockId);
  assert.match(selectionAnchor({ ...room, view: { state: EditorState.create({ schema, doc: state.doc }) } }).problem, /Select/);
});

test("a comment on words after a two-digit note call is kept at their places in the text, and found there again", () => {
  const section = { id: "c1", nodes: [{ kind: "paragraph", id: "p", runs: [{ text: "Toll" }, { text: "10", footnoteRef: "n" }, { text: " by the river." }] },
    { kind: "Footnote", id: "n", marker: "10" }] };
  let state = EditorState.create({ schema, doc: docFromBlocks(section.nodes) });
  const room = {
    current: section, states: new Map([[section, { before: [], after: [] }]]),
    view: { get state() { return state; }, dispatch(tr) { state = state.apply(tr); }, focus() {} },
    flush() {},
  };
  // "by the river": after "Toll", the call (one place in the editor) and a space.
  state = state.apply(state.tr.setSelection(TextSelection.create(state.doc, 7, 19)));
  const anchor = selectionAnchor(room);
  assert.deepEqual([anchor.quote, anchor.start, anchor.end], ["by the river", 7, 19]);
  state = state.apply(state.tr.setSelection(TextSelection.create(state.doc, 1)));
  assert.ok(revealAnchor(room, { sectionId: "c1", blockId: "p", start: 7, end: 19 }));
  assert.equal(state.doc.textBetween(state.selection.from, state.selection.to), "by the river");
});

test("a comment's marked words give the place they moved to, or none once deleted", () => {
  const text = "The rooms were cold enough to keep butter in.";
  const blocks = [{ kind: "paragraph", id: "p", runs: [{ text }] }];
  const thread = { id: "t", sectionId: "c1", blockId: "p", start: 35, end: 45, messages: [] };
  const marked = () => {
    const state = EditorState.create({ schema, doc: docFromBlocks(blocks), plugins: [commentMarksPlugin()] });
    return state.apply(commentMarksTransaction(state, [thread], "c1"));
  };
  const placeAfter = (edit) => {
    const state = edit(marked());
    const shown = blocksFromDoc(state.doc);
    return { places: markedPlaces(state, shown), ids: shown.map((b) => b.id) };
  };
  const keep = 1 + text.indexOf("keep");
  const cases = [
    ["nothing edited", (s) => s, () => [{ id: "t", blockId: "p", start: 35, end: 45 }]],
    ["typed before", (s) => s.apply(s.tr.insertText("Now. ", 1)), () => [{ id: "t", blockId: "p", start: 40, end: 50 }]],
    ["split above", (s) => s.apply(s.tr.split(keep)), (ids) => [{ id: "t", blockId: ids[1], start: 5, end: 15 }]],
    ["deleted", (s) => s.apply(s.tr.delete(keep, 1 + text.length)), () => []],
  ];
  for (const [name, edit, expected] of cases) {
    const { places, ids } = placeAfter(edit);
    assert.deepEqual(places, expected(ids), name);
  }
});

// One chapter of `n` paragraphs ("Words of p0.", ...) open in a room driven as the window drives
// it: its comments marked, its edits recorded for a long chapter's undo, and a book file whose
// comments `comment_threads_move` changes (or refuses, while `store.refuse` holds a reason).
// `others`: chapters of the book after it, not opened; `breaks`: the paragraphs a scene break follows; `texts`: paragraphs'
// texts (or runs) other than "Words of pN." by their identifiers.
function commentedRoom(n, threads, others = [], breaks = [], texts = {}) {
  const para = (id, text) => ({ kind: "paragraph", id, runs: Array.isArray(text) ? text : [{ text }] });
  const chapter = { kind: "chapter", id: "c", nodes: Array.from({ length: n }, (_, i) => [para(`p${i}`, texts[`p${i}`] ?? `Words of p${i}.`),
    ...(breaks.includes(i) ? [{ kind: "scene_break", id: `s${i}` }] : [])]).flat() };
  const store = { threads: threads.map((t) => ({ ...t })), refuse: null };
  window.__SORVEL__.invoke = async (name, args) => {
    if (name === "save_book") return null;
    if (name !== "comment_threads_move") throw new Error(`${name} is not expected`);
    if (store.refuse) throw new Error(store.refuse);
    const moved = new Map(args.threads.map((t) => [t.id, t]));
    store.threads = store.threads.map((t) => (moved.has(t.id) ? { ...t, ...moved.get(t.id) } : t));
    return { threads: store.threads };
  };
  const room = { book: { sections: [chapter, ...others], metadata: { title: "T" } }, manifest: {}, states: new Map(), current: chapter,
    pending: { has: () => false, size: 0 }, commentThreads: store.threads, commentMoves: new Map(), changes: 0, edits: 0,
    lastError: "", editorPlace: { querySelectorAll: () => [] }, statusSaved: { textContent: "", className: "" },
    statusAction: {}, changed() { this.changes++; this.edits++; }, chapterReset() {}, recordWriting() {}, timingText: () => "" };
  for (const name of ["flush", "keptFor", "chapterNow", "undoInChapter", "markComments", "replaceAllInChapter", "save",
    "saveNow", "showSaved", "status", "offer", "setText"]) room[name] = Room.prototype[name].bind(room);
  const kept = room.keptFor(chapter);
  let open = kept;  // the kept editor of the chapter shown
  room.view = { get state() { return open.state; }, dispatch(tr) {
    const edited = tr.docChanged && !tr.getMeta(windowMeta) && !tr.getMeta(idsMeta);
    if (open.history && edited && !tr.getMeta(historyMeta)) open.history.record(room.chapterNow(open), tr.time);
    open.state = open.state.apply(tr);
    if (edited) room.changed();
  } };
  room.markComments();
  // Chapter `section` shown in its place, as choosing it in the binder shows it.
  const show = (section) => {
    room.flush();
    room.current = section;
    open = room.keptFor(section);
    room.scroller = null;
    room.markComments();
  };
  const blockAt = (id) => {
    let at = null;
    open.state.doc.forEach((node, offset) => { if (node.attrs.src?.id === id) at = offset + 1; });
    return at;
  };
  // The words the stored place of thread `id` gives, in the chapter as flushed.
  const storedWords = (id) => {
    const t = store.threads.find((x) => x.id === id);
    const blocks = room.book.sections.flatMap((s) => s.nodes);
    const text = blocks.find((b) => b.id === t.blockId)?.runs.map((r) => r.text).join("");
    return text?.slice(t.start, t.end);
  };
  const key = (step) => (open.history ? room.undoInChapter(step) : (step < 0 ? undo : redo)(open.state, room.view.dispatch));
  // The window moved the way scrolling moves it, to hold block `index`.
  const scrollTo = (index) => {
    const scroller = Object.assign(Object.create(WindowScroller.prototype), { view: room.view, kept,
      pane: { scrollTop: 0, getBoundingClientRect: () => ({ top: 0 }) }, top: { style: {} }, bottom: { style: {} }, height: 80 });
    room.view.dom = { children: [] };
    room.scroller = scroller;
    const flushed = room.flush;
    scroller.beforeMove = () => flushed();
    scroller.showAround(index);
  };
  room.undo = () => key(-1);
  // The book opened anew: its chapter made again from the blocks stored, its comments as stored.
  const reopen = () => {
    room.flush();
    room.states.clear();
    room.commentThreads = store.threads.map((t) => ({ ...t }));
    room.commentMoves = new Map();
    open = room.keptFor(room.current);
    room.markComments();
  };
  // The words the comments' marks lie on in the chapter shown, shown or not (a resolved comment's).
  const markedWords = () => {
    const marks = commentMarksKey.getState(open.state);
    return [...marks.marks.find(), ...marks.resolved.find()].map((m) => open.state.doc.textBetween(m.from, m.to));
  };
  return { room, kept, chapter, store, blockAt, storedWords, key, scrollTo, show, reopen, markedWords };
}

const commentOn = (blockId, start, end, resolved = false, quote = "of") =>
  ({ id: `t-${blockId}`, sectionId: "c", blockId, start, end, resolved, quote, messages: [{ text: "Why?" }] });

test("after an undo or a redo a comment is on its words again, stored so at the next save, in short and long chapters", async () => {
  // `made`: the comment is made after the typing was saved, on "of" where the typing took it.
  const rows = [
    ["a short chapter", 5, null, false],
    ["a long chapter", kWindowBlocks + 10, null, false],
    ["a long chapter whose window moved away after the save", 3 * kWindowBlocks, 2 * kWindowBlocks, false],
    ["a short chapter, the comment made after the typing", 5, null, true],
    ["a long chapter, the comment made after the typing", kWindowBlocks + 10, null, true],
    ["a long chapter, the comment made after the typing, the window moved away", 3 * kWindowBlocks, 2 * kWindowBlocks, true],
  ];
  for (const [name, n, away, made] of rows) {
    const { room, blockAt, storedWords, key, scrollTo, store } = commentedRoom(n, made ? [] : [commentOn("p3", 6, 8)]);
    const said = [];
    const save = async (what) => {
      await room.save(false);
      said.push(`${what}: ${storedWords("t-p3")}`);
    };
    room.view.dispatch(room.view.state.tr.insertText("Now. ", blockAt("p3")).setTime(1000));
    if (made) {
      await room.save(false);
      store.threads = [...store.threads, commentOn("p3", 11, 13)];
      room.markComments(store.threads);
    }
    await save("typed");
    if (away) scrollTo(away);
    key(-1);
    await save("undone");
    key(1);
    await save("redone");
    assert.deepEqual(said, ["typed: of", "undone: of", "redone: of"], name);
  }
});

test("a comment place that could not be stored stays said until a later store of it succeeds", async () => {
  const { room, blockAt, store } = commentedRoom(5, [commentOn("p3", 6, 8)]);
  store.refuse = "The disk is full.";
  room.view.dispatch(room.view.state.tr.insertText("Now. ", blockAt("p3")));
  const said = [];
  for (const [always, refuse] of [[false, store.refuse], [true, store.refuse], [false, null]]) {
    store.refuse = refuse;
    await room.save(always);
    said.push(room.statusSaved.textContent);
  }
  const failed = "The comments could not follow their words: The disk is full.";
  assert.deepEqual(said, [failed, failed, "Saved"]);
});

test("a resolved comment follows its words as an open one does, and is on them when reopened", async () => {
  const resolved = (on) => (threads) => threads.map((t) => ({ ...t, resolved: on }));
  const rows = [
    ["resolved before the typing", true, null],
    ["resolved after the typing, before a save", false, resolved(true)],
    ["open, the comments answered anew after the typing", false, resolved(false)],
  ];
  for (const [name, resolvedFirst, answered] of rows) {
    const { room, blockAt, storedWords, store } = commentedRoom(5, [commentOn("p3", 6, 8, resolvedFirst)]);
    room.view.dispatch(room.view.state.tr.insertText("Now. ", blockAt("p3")));
    if (answered) room.markComments(answered(store.threads));
    await room.save(false);
    const said = [storedWords("t-p3")];
    room.markComments(resolved(false)(store.threads));
    room.view.dispatch(room.view.state.tr.insertText("Then. ", blockAt("p3")));
    await room.save(false);
    said.push(storedWords("t-p3"));
    assert.deepEqual(said, ["of", "of"], name);
  }
});

test("a comment whose first or last words are deleted marks no other words, keeps its place, and is marked again when they come back", async () => {
  const long = 3 * kWindowBlocks;
  // The comment is on "of p3" in "Words of p3. More words follow."; [from, to]: the text deleted.
  const rows = [
    ["its words deleted, reopened", 5, [6, 11], (r) => r.reopen()],
    ["its first word deleted, reopened", 5, [6, 9], (r) => r.reopen()],
    ["its last word deleted, reopened", 5, [8, 11], (r) => r.reopen()],
    ["its words deleted in a long chapter, reopened", long, [6, 11], (r) => r.reopen()],
    ["its words deleted in a long chapter, the window moved away and back", long, [6, 11], (r) => {
      r.scrollTo(2 * kWindowBlocks);
      r.scrollTo(3);
    }],
    ["resolved, its last word deleted, reopened", 5, [8, 11], (r) => r.reopen(), true],
    ["its words deleted, then a suggestion accepted in its paragraph, reopened", 5, [6, 11], async (r) => {
      for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
      const block = r.chapter.nodes[3];
      assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: [block], precedingId: "p2",
        after: [{ ...block, runs: [{ text: "Many more Words . More words follow." }] }] }));
      await r.room.save(false);
      r.reopen();
    }],
  ];
  for (const [name, n, [from, to], then, resolved] of rows) {
    const r = commentedRoom(n, [commentOn("p3", 6, 11, resolved, "of p3")]);
    const place = () => { const t = r.store.threads[0]; return [t.blockId, t.start, t.end, t.messages.length]; };
    r.room.view.dispatch(r.room.view.state.tr.insertText(" More words follow.", r.blockAt("p3") + 12).setTime(0));
    r.room.view.dispatch(r.room.view.state.tr.delete(r.blockAt("p3") + from, r.blockAt("p3") + to));
    await r.room.save(false);
    const said = [r.markedWords(), place()];
    await then(r);
    await r.room.save(false);
    said.push(r.markedWords(), place());
    assert.deepEqual(said, [[], ["p3", 6, 11, 1], [], ["p3", 6, 11, 1]], name);
  }
  // The words deleted and given back by undo, in short and long chapters: marked on them again.
  for (const [name, n, resolved] of [["a short chapter", 5], ["a long chapter", long], ["a resolved comment", 5, true]]) {
    const r = commentedRoom(n, [commentOn("p3", 6, 11, resolved, "of p3")]);
    const said = [];
    for (const [from, to] of [[6, 11], [8, 11]]) {
      r.room.view.dispatch(r.room.view.state.tr.delete(r.blockAt("p3") + from, r.blockAt("p3") + to).setTime(Date.now() + 60000 * said.length));
      await r.room.save(false);
      r.key(-1);
      await r.room.save(false);
      said.push(r.markedWords(), r.storedWords("t-p3"));
      r.key(1);
      await r.room.save(false);
      said.push(r.markedWords());
      r.key(-1);
      await r.room.save(false);
    }
    assert.deepEqual(said, [["of p3"], "of p3", [], ["of p3"], "of p3", []], name);
  }
});

test("of two comments with the same message whose marks come onto the same words, the one whose words are gone alone loses its mark", () => {
  // "Now. Words of p3.": one comment on "of", one on "of p3"; " p3" deleted leaves both marks on "of".
  const r = commentedRoom(5, [commentOn("p3", 6, 8), { ...commentOn("p3", 6, 11, false, "of p3"), id: "t-p3-more" }]);
  r.room.view.dispatch(r.room.view.state.tr.insertText("Now. ", r.blockAt("p3")));
  r.room.view.dispatch(r.room.view.state.tr.delete(r.blockAt("p3") + 13, r.blockAt("p3") + 16));
  const { doc } = r.room.view.state;
  assert.deepEqual(commentMarksKey.getState(r.room.view.state).marks.find().map((m) => [threadOf(m), doc.textBetween(m.from, m.to)]),
    [["t-p3", "of"]]);
});

test("a comment is on its words while its place begins with its quote's first word and ends with its last", () => {
  const long = `${"word ".repeat(120)}end`;
  const passage = `Alpha ${"lorem ipsum ".repeat(43)}sed omega.`;  // 532 characters
  const cases = [
    ["explained above", "explained above", true],
    ["explained very clearly above", "explained above", true],  // words deleted or typed between them
    [" explained above", "explained above ", true],
    ["plained abo", "explained above", false],  // the words deleted, the place on the next sentence's
    ["explained ", "explained above", false],
    ["above", "explained above", false],
    ["in 1851", "in 1850", false],
    ["", "explained above", false],
    ["anything", "  ", true],
    // Whole words at both ends: a word ends at a space, a sign or the place's end.
    ["there is an end", "the end", false],
    ["and b", "a b", false],
    ["the, end", "the end", true],
    ["“The end”", "The end", true],
    ["the ending", "the end", false],
    // Digits that are not a note's call (one is a node of its own in the text, see the next test) are words.
    ["by the river.12", "by the river.3", false],
    ["p4 of", "p3 of", false],
    ["p3 x mp3", "p3 x p3", false],
    // A quote the comments file cut to its first 500 characters tells its first word only, however
    // long the passage is now.
    [`${long.slice(0, 600)} more`, long.slice(0, 500), true],
    [`other ${long.slice(0, 600)}`, long.slice(0, 500), false],
    [passage.slice(0, 200) + passage.slice(290), passage.slice(0, 500), true],
    [`Alphabet ${passage}`, passage.slice(0, 500), false],
  ];
  for (const [text, quote, on] of cases) assert.equal(onItsWords(text, quote), on, `${text.slice(0, 30)} | ${quote.slice(0, 30)}`);
});

test("a comment whose words end at a note's call is marked whatever the call's number, digits typed in the text are words", () => {
  const call = (text) => ({ text, footnoteRef: "n" });
  // [the paragraph's runs, the comment's quote (on the words from "by" to the end, or to `end`), marked]
  const cases = [
    [[{ text: "Down by the river." }, call("12")], "by the river.3", true],
    [[{ text: "Down by the river." }, call("12")], "by the river.3", true, 19],  // stored while the call was "3"
    [[{ text: "Down by the p" }, call("4")], "by the p3", true],
    [[{ text: "Down by the river." }, call("3")], "by the river.", true],
    [[{ text: "Down by the river.12" }], "by the river.3", false],
    [[{ text: "Down by the p4" }], "by the p3", false],
  ];
  const markedIn = (state) => commentMarksKey.getState(state).marks.find().map((m) => state.doc.textBetween(m.from, m.to));
  for (const [runs, quote, on, end = runs.map((r) => r.text).join("").length] of cases) {
    const blocks = [{ kind: "paragraph", id: "p", runs }, { kind: "Footnote", id: "n", marker: "1" }];
    const thread = { id: "t", sectionId: "c1", blockId: "p", start: 5, end, quote, messages: [] };
    const state = EditorState.create({ schema, doc: docFromBlocks(blocks), plugins: [commentMarksPlugin()] });
    assert.deepEqual(markedIn(state.apply(commentMarksTransaction(state, [thread], "c1"))), on ? [`by${runs[0].text.slice(7)}${runs[1]?.text ?? ""}`] : [],
      `${quote} to ${end}`);
  }
  // The call numbered anew in the editor (a note added before it): the mark stays on the words.
  const blocks = [{ kind: "paragraph", id: "p", runs: [{ text: "Down by the river." }, call("3")] }, { kind: "Footnote", id: "n", marker: "3" }];
  let state = EditorState.create({ schema, doc: docFromBlocks(blocks), plugins: [commentMarksPlugin()] });
  state = state.apply(commentMarksTransaction(state, [{ id: "t", sectionId: "c1", blockId: "p", start: 5, end: 19, quote: "by the river.3", messages: [] }], "c1"));
  const at = 1 + "Down by the river.".length;
  state = state.apply(state.tr.setNodeMarkup(at, null, { ...state.doc.nodeAt(at).attrs, text: "12" }));
  assert.deepEqual(markedIn(state), ["by the river.12"]);
});

test("a note's call deleted at an end of a comment's words leaves it marked on the rest, its place kept for the call's undo", async () => {
  const fn = (text, ref = "n") => ({ text, footnoteRef: ref });
  const river = [{ text: "Down by the river." }, fn("3"), { text: " More." }];
  const two = [{ text: "Down by the river." }, fn("3"), fn("4", "m"), { text: " More." }];
  const byRiver = (marked, stored, selected = stored) => [[marked], "words", stored, 5, 19, selected];
  const more = [["3 More."], "words", "3 More.", 18, 25, "3 More."];
  // [name, paragraphs, the paragraph, the comment's quote and place, steps ([from, to] deleted, ["call", at, text, note]
  // a call put in, ["number", at, text] a call numbered anew, -1 undo, "reopen"), then: marked, card, stored words, start, end,
  // the words its card selects; the digits of the lost call stored with the place]
  const rows = [
    ["the call at its end", 5, river, "by the river.3", 5, 19, [[18, 19]], byRiver("by the river.", "by the river. ", "by the river."), "3"],
    ["the call at its end, a long chapter", 3 * kWindowBlocks, river, "by the river.3", 5, 19, [[18, 19]],
      byRiver("by the river.", "by the river. ", "by the river."), "3"],
    ["the call at its start", 5, river, "3 More.", 18, 25, [[18, 19]], [[" More."], "words", " More.", 18, 25, " More."], "3"],
    ["the call at its end, reopened", 5, river, "by the river.3", 5, 19, [[18, 19], "reopen"],
      byRiver("by the river.", "by the river. ", "by the river."), "3"],
    ["the call at its start, a long chapter reopened", 3 * kWindowBlocks, river, "3 More.", 18, 25, [[18, 19], "reopen"],
      [[" More."], "words", " More.", 18, 25, " More."], "3"],
    ["the call at its end, reopened, put back", 5, river, "by the river.3", 5, 19, [[18, 19], "reopen", ["call", 18, "3", "n"]],
      byRiver("by the river.3", "by the river.3")],
    ["the call at its end, undone, reopened", 5, river, "by the river.3", 5, 19, [[18, 19], -1, "reopen"],
      byRiver("by the river.3", "by the river.3")],
    ["digits typed at its end", 5, [{ text: "Down by the river.3 More." }], "by the river.3", 5, 19, [[18, 19]],
      [[], "gone", "by the river. ", 5, 19, "by the river. "]],
    ["the call with words inside the place", 5, river, "by the river.3", 5, 19, [[14, 19]], [[], "gone", "by the ri More", 5, 19, "by the ri More"]],
    // Each as the comment ends without the call kept: a call restored after the words around it, one
    // of two calls of one note, a call put in and undone, a call numbered anew and undone.
    ["the call, then words across its place's end, both undone", 5, river, "by the river.3", 5, 19,
      [[18, 19], [17, 22], -1, -1, "reopen"], byRiver("by the river.3", "by the river.3")],
    ["words before the call at its start and the call, then words there, both undone", 5, river, "3 More.", 18, 25,
      [[14, 19], [15, 18], -1, -1, "reopen"], more],
    ["the call at its start, then the words before it, both undone", 5, river, "3 More.", 18, 25,
      [[18, 19], [12, 18], -1, -1, "reopen"], more],
    ["a call put at its end and undone, then its own call deleted and undone", 5, river, "by the river.3", 5, 19,
      [["call", 18, "3", "m"], -1, [18, 19], -1, "reopen"], byRiver("by the river.3", "by the river.3")],
    ["two calls, the first numbered anew, the last deleted, another put in, both undone", 5, two, "by the river.34", 5, 20,
      [["number", 18, "2"], [19, 20], ["call", 18, "3", "m"], -1, -1, "reopen"], byRiver("by the river.2", "by the river.2")],
    ["a call of its note put after its own, both deleted with words, another put in, undone", 5, two, "by the river.3", 5, 19,
      // The two calls of one note come back as two: the comment is on its own call, not both.
      [["call", 19, "4", "n"], [18, 22], ["call", 23, "3", "z"], -1, -1, "reopen"], byRiver("by the river.3", "by the river.3")],
  ];
  for (const [name, n, runs, quote, start, end, steps, expected, lostCall] of rows) {
    const r = commentedRoom(n, [commentOn("p3", start, end, false, quote)], [], [], { p3: runs });
    let time = 0;
    for (const step of steps) {
      time += 60000;
      const at = (k) => r.blockAt("p3") + k, tr = r.room.view.state.tr;
      if (step === "reopen") r.reopen();
      else if (step === -1) r.key(-1);
      else if (step[0] === "call") r.room.view.dispatch(tr.insert(at(step[1]), schema.nodes.note_call.create({ text: step[2], keys: { footnoteRef: step[3] } })).setTime(time));
      else if (step[0] === "number") r.room.view.dispatch(tr.setNodeMarkup(at(step[1]), null, { ...tr.doc.nodeAt(at(step[1])).attrs, text: step[2] }).setTime(time));
      else r.room.view.dispatch(tr.delete(at(step[0]), at(step[1])).setTime(time));
      if (step !== "reopen") await r.room.save(false);
    }
    const t = r.store.threads[0];
    const said = [r.markedWords(), anchorWords(r.room, t), r.storedWords(t.id), t.start, t.end];
    r.room.view.focus = () => {};
    revealAnchor(r.room, t);
    const { from, to } = r.room.view.state.selection;
    assert.deepEqual([...said, r.room.view.state.doc.textBetween(from, to, "", (call) => call.attrs.text)], expected, name);
    assert.equal(t.lostCallEnd ?? t.lostCallStart, lostCall, name);
  }
});

test("an undo in a long chapter takes a comment made since back to its words when a note call was renumbered", () => {
  const call = (text) => ({ text, footnoteRef: "n" });
  const record = (runs) => ({ kind: "paragraph", id: "p", runs });
  const chapter = (runs, comments) => ({ doc: docFromBlocks([]), before: [record(runs)], after: [], comments });
  // Made on "by the river.4" after "Slowly " was typed and the call numbered anew; the undo takes the typing back.
  const t = { id: "t", sectionId: "c", blockId: "p", start: 12, end: 26, quote: "by the river.3", messages: [] };
  const room = { commentThreads: [t], commentMoves: new Map() };
  const now = chapter([{ text: "Slowly Down by the river." }, call("4"), { text: " More." }]);
  const then = chapter([{ text: "Down by the river." }, call("3"), { text: " More." }], { places: new Map() });
  restoreComments(room, { id: "c" }, now, then, {});
  assert.deepEqual([room.commentThreads[0].start, room.commentThreads[0].end], [5, 19]);
});

test("a comment an accepted suggestion parked on no words says its words are gone while the room knows it parked it", () => {
  const t = { id: "t", sectionId: "c", blockId: "p", start: 4, end: 4, quote: "dropped words", messages: [] };
  const room = (parked) => ({ flush() {}, commentThreads: [t], current: { id: "c", nodes: [{ kind: "paragraph", id: "p", runs: [{ text: "Kept" }] }] },
    parkedComments: parked ? new Map([["t", { sectionId: "c", parks: [] }]]) : new Map() });
  assert.deepEqual([anchorWords(room(true), t), anchorWords(room(false), t)], ["gone", "none"]);
});

test("comments in blocks outside the editor's window keep their words through a window's move and a Replace all", async () => {
  const n = 3 * kWindowBlocks, far = 2 * kWindowBlocks;
  const other = { kind: "chapter", id: "d", nodes: [{ kind: "paragraph", id: "q0", runs: [{ text: "Words of q0." }] }] };
  const replaceAll = (r, scope) => {
    const bar = { room: r.room, query: "Words", replacement: { value: "Many more words" }, scope: { value: scope },
      sections: () => (scope === "book" ? r.room.book.sections : [r.chapter]), count() {}, say() {} };
    FindBar.prototype.replaceAll.call(bar);
    return () => FindBar.prototype.undo.call(bar);
  };
  const rows = [
    ["typed before, then the window moved before a save", (r) => {
      r.room.view.dispatch(r.room.view.state.tr.insertText("Now. ", r.blockAt("p3")));
      r.scrollTo(far);
    }],
    ["the window moved, then Replace all outside it and inside it", (r) => {
      r.scrollTo(far);
      replaceAll(r, "chapter");
    }],
    ["the window moved, then Replace all over the book, in a chapter never opened too", (r) => {
      r.scrollTo(far);
      return replaceAll(r, "book");
    }],
    ["Replace all over the book while another chapter was shown, typing after it, both undone", (r) => {
      r.show(r.room.book.sections[1]);
      replaceAll(r, "book");
      r.show(r.chapter);
      r.room.view.dispatch(r.room.view.state.tr.insertText("Now. ", r.blockAt("p50")).setTime(Date.now() + 60000));
      return async () => {
        r.key(-1);
        await r.room.save(false);
        r.key(-1);
      };
    }],
  ];
  for (const [name, edit] of rows) {
    const r = commentedRoom(n, [commentOn("p3", 6, 8), commentOn(`p${far}`, 6, 8), { ...commentOn("q0", 6, 8), sectionId: "d" }],
      [structuredClone(other)]);
    r.scrollTo(3);  // the first comment's words shown, and marked
    const takeBack = edit(r) ?? (() => r.key(-1));
    const words = () => [r.storedWords("t-p3"), r.storedWords(`t-p${far}`), r.storedWords("t-q0")];
    await r.room.save(false);
    const said = words();
    await takeBack();
    await r.room.save(false);
    said.push(...words());
    assert.deepEqual(said, Array(6).fill("of"), name);
  }
});

test("a comment on words an accepted suggestion or a new version keeps stays on them, in chapters short, long and never opened", async () => {
  const other = { kind: "chapter", id: "d", nodes: [{ kind: "paragraph", id: "q3", runs: [{ text: "Words of q3." }] }] };
  // `whole`: the chapter's new version taken in whole, as a chapter's version is.
  const rows = [["a short chapter", 5, "c", "p3", false], ["a long chapter", kWindowBlocks + 10, "c", "p3", false],
    ["a chapter never opened", 5, "d", "q3", false], ["a long chapter's new version", kWindowBlocks + 10, "c", "p3", true]];
  for (const [name, n, sectionId, id, whole] of rows) {
    const r = commentedRoom(n, [{ ...commentOn(id, 6, 8), sectionId }], [structuredClone(other)]);
    for (const method of ["takeAcceptedEdit", "takeChapterVersion", "takeLongChapterVersion", "applyToChapter", "headsMoved",
      "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    r.room.showAgain = () => {};
    const section = r.room.book.sections.find((s) => s.id === sectionId);
    const at = section.nodes.findIndex((b) => b.id === id), block = section.nodes[at];
    const after = [{ ...block, runs: [{ text: `Many words, the Words of ${id} here.` }] }];
    assert.ok(whole ? r.room.takeChapterVersion(sectionId, section.nodes.map((b) => (b.id === id ? after[0] : b)))
      : r.room.takeAcceptedEdit({ sectionId, before: [block], precedingId: section.nodes[at - 1]?.id ?? null, after }), name);
    await r.room.save(false);
    const said = [r.storedWords(`t-${id}`)];
    // Still marked on them: words typed before them take them along.
    if (sectionId !== "c") r.show(section);
    r.room.view.dispatch(r.room.view.state.tr.insertText("Now. ", r.blockAt(id)).setTime(Date.now() + 60000));
    await r.room.save(false);
    said.push(r.storedWords(`t-${id}`));
    r.key(-1); await r.room.save(false); said.push(r.storedWords(`t-${id}`));
    r.key(-1); await r.room.save(false); said.push(r.storedWords(`t-${id}`));
    r.key(1); await r.room.save(false); said.push(r.storedWords(`t-${id}`));
    assert.deepEqual(said, ["of", "of", "of", "of", "of"], name);
  }
});

test("in a chapter never opened, an accepted suggestion's splits and joins keep comments on their words, and a dropped paragraph's comment is kept on no words", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const H = (id, text) => ({ kind: "heading", id, level: 2, runs: [{ text }] });
  // [name, the commented paragraph, the blocks suggested from q3 on, how many they replace, the words then]
  const rows = [
    ["a paragraph split, the comment on its second half", "q3", [P("q3", "Words"), P("qn", "of q3.")], 1, "of"],
    ["a paragraph merged into the next", "q3", [P("q4", "Words of q3. Words of q4.")], 2, "of"],
    ["a paragraph made a heading of other words and moved first, its words joined to the one before", "q5",
      [H("q5", "Chapter of five"), P("q3", "Words of q3. Words of q4. Words of q5.")], 3, "of"],
    ["a paragraph dropped, a new one in its place", "q4", [P("q3", "Words of q3."), P("qn", "New one.")], 2, ""],
  ];
  for (const [name, id, after, count, words] of rows) {
    const other = { kind: "chapter", id: "d", nodes: Array.from({ length: 8 }, (_, i) => P(`q${i}`, `Words of q${i}.`)) };
    const r = commentedRoom(5, [{ ...commentOn(id, 6, 8), sectionId: "d" }], [other]);
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    const section = r.room.book.sections[1];
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "d", before: section.nodes.slice(3, 3 + count), precedingId: "q2", after }), name);
    await r.room.save(false);
    const t = r.store.threads[0];
    assert.equal(r.storedWords(t.id), words, name);
    assert.ok(section.nodes.some((b) => b.id === t.blockId), `${name}: on a block of the chapter`);
    assert.deepEqual([t.quote, t.messages], ["of", [{ text: "Why?" }]], name);
    // Opened, and the suggestion undone and redone.
    r.show(section);
    r.key(-1); await r.room.save(false);
    const back = r.storedWords(t.id);
    r.key(1); await r.room.save(false);
    assert.deepEqual([back, r.storedWords(t.id)], ["of", words], name);
  }
});

test("an accepted suggestion made by its changed words alone gives the suggested paragraphs exactly", async () => {
  const runs = (...texts) => texts.map((t) => (typeof t === "string" ? { text: t } : t));
  const rows = [
    ["words added before and after", [runs("Many words, the Words of p3 here.")]],
    ["formatting alone changed", [runs("Words ", { text: "of", bold: true }, " p3.")]],
    ["new words in bold", [runs("Words ", { text: "not", bold: true }, " of p3.")]],
    ["two paragraphs reworded", [runs("Words of p3, said she."), runs("The Words of p4.")]],
  ];
  for (const [name, after] of rows) {
    const r = commentedRoom(5, [commentOn("p3", 6, 8)]);
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    const before = r.chapter.nodes.slice(3, 3 + after.length);
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before, precedingId: "p2",
      after: after.map((texts, i) => ({ ...before[i], runs: texts })) }), name);
    await r.room.save(false);
    assert.deepEqual(r.chapter.nodes.slice(3, 3 + after.length).map((b) => b.runs), after, name);
    assert.equal(r.storedWords("t-p3"), "of", name);
  }
});

test("an accepted suggestion that splits, merges, adds, or formats paragraphs, and its undo and redo, keep comments on their words", async () => {
  const P = (id, ...texts) => ({ kind: "paragraph", id, runs: texts.map((t) => (typeof t === "string" ? { text: t } : t)) });
  // [name, p3 as typed first, the comment [block, start, end, resolved, quote], the blocks suggested from p3 on, how many they
  // replace, and for a chapter's new version taken in whole, the paragraph it adds at its end; and whether the comment's words
  // are gone while it is accepted, given back by its undo; the paragraphs a scene break follows; a second comment, on words
  // kept throughout]
  const H = (id, text) => ({ kind: "heading", id, level: 2, runs: [{ text }] });
  const rows = [
    ["a kept word made italic", "Words of the p3 end.", ["p3", 9, 12, false, "the"], [P("p3", "Many ", { text: "Words", italic: true }, " of the p3 end.")], 1],
    ["a paragraph split, the next reworded", null, ["p4", 6, 8], [P("p3", "Words"), P("pn", "of p3."), P("p4", "So Words of p4.")], 2],
    ["two paragraphs merged", null, ["p4", 6, 8], [P("p3", "Words of p3. Words of p4.")], 2],
    ["two paragraphs merged, a new one after", null, ["p4", 6, 8], [P("p3", "Words of p3. Words of p4."), P("pn", "New one.")], 2,
      null, true],
    ["a paragraph merged over a scene break", null, ["p4", 6, 8], [P("p3", "Words of p3. Words of p4.")], 3, null, true, [3]],
    ["a paragraph made italic whole", null, ["p4", 6, 8], [P("p3", "Words of p3."), P("p4", { text: "Many Words of p4.", italic: true })], 2],
    ["a new version with a last paragraph added", null, ["p3", 6, 8], [P("p3", "Many more Words of p3.")], 1, P("pz", "The end.")],
    // Blocks not paired in order as text blocks of one type are replaced whole, the paragraph dropped with them.
    ["two paragraphs merged before a kept scene break", null, ["p4", 6, 8], [P("p3", "Words of p3. Words of p4."),
      { kind: "scene_break", id: "s4" }], 3, null, true, [4]],
    ["two paragraphs merged, the next made a heading", null, ["p4", 6, 8], [P("p3", "Words of p3. Words of p4."),
      H("p5", "Words of p5.")], 3, null, true],
    ["two paragraphs merged into a heading", null, ["p4", 6, 8], [H("p3", "Words of p3. Words of p4.")], 2, null, true],
    ["two paragraphs merged after the next", null, ["p4", 6, 8], [P("p5", "Words of p5."), P("p3", "Words of p3. Words of p4.")], 3,
      null, true],
    ["two paragraphs merged after the next, commented", null, ["p4", 6, 8], [P("p5", "Words of p5."),
      P("p3", "Words of p3. Words of p4.")], 3, null, true, [], ["p5", 6, 8]],
    ["a paragraph split, the comment on its second half", null, ["p3", 6, 8], [P("p3", "Words"), P("pn", "of p3.")], 1],
    ["a paragraph merged into the next", null, ["p3", 6, 8], [P("p4", "Words of p3. Words of p4.")], 2],
    ["a paragraph made a heading of other words and moved first, its words joined to the one before", null, ["p5", 6, 8],
      [H("p5", "Chapter of five"), P("p3", "Words of p3. Words of p4. Words of p5.")], 3],
    // Parked on the paragraph before the scene break, not on the break.
    ["a paragraph dropped after a scene break", null, ["p3", 6, 8], [{ kind: "scene_break", id: "s2" }, P("p4", "Words of p4.")],
      3, null, true, [2]],
  ];
  for (const n of [5, 8, kWindowBlocks + 10]) for (const [name, text, [id, ...at], after, count, whole, gone, breaks, also] of rows) {
    if (n < 3 + count) continue;
    const r = commentedRoom(n, [commentOn(id, ...at), ...(also ? [commentOn(...also)] : [])], [], breaks);
    for (const method of ["takeAcceptedEdit", "takeChapterVersion", "takeLongChapterVersion", "applyToChapter", "headsMoved",
      "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    r.room.showAgain = () => {};
    if (text) r.room.view.dispatch(r.room.view.state.tr.insertText(text, r.blockAt("p3"), r.blockAt("p3") + 12).setTime(0));
    await r.room.save(false);
    const words = r.storedWords(`t-${id}`), initial = structuredClone(r.chapter.nodes);
    const before = r.chapter.nodes.slice(3, 3 + count);
    const nodes = [...r.chapter.nodes.slice(0, 3), ...after, ...r.chapter.nodes.slice(3 + count)];
    if (whole) nodes.push(whole);
    assert.ok(whole ? r.room.takeChapterVersion("c", nodes)
      : r.room.takeAcceptedEdit({ sectionId: "c", before, precedingId: "p2", after }), name);
    await r.room.save(false);
    const host = r.chapter.nodes.find((b) => b.id === r.store.threads.find((t) => t.id === `t-${id}`).blockId);
    assert.ok(Array.isArray(host?.runs), `${name} n=${n}: on a block of text`);
    const said = [r.storedWords(`t-${id}`)], others = [also && r.storedWords(`t-${also[0]}`)];
    assert.deepEqual(r.chapter.nodes, nodes, `${name} n=${n}: accepted`);
    r.key(-1); await r.room.save(false); said.push(r.storedWords(`t-${id}`)); others.push(also && r.storedWords(`t-${also[0]}`));
    assert.deepEqual(r.chapter.nodes, initial, `${name} n=${n}: undone`);
    r.key(1); await r.room.save(false); said.push(r.storedWords(`t-${id}`)); others.push(also && r.storedWords(`t-${also[0]}`));
    r.key(-1); await r.room.save(false); said.push(r.storedWords(`t-${id}`)); others.push(also && r.storedWords(`t-${also[0]}`));
    // Words gone while it is accepted: the comment is on no words, in a block of text still there.
    assert.deepEqual(said, gone ? ["", words, "", words] : Array(4).fill(words), `${name} n=${n}`);
    if (also) assert.deepEqual(others, Array(4).fill(r.storedWords(`t-${also[0]}`)), `${name} n=${n}: the other comment`);
  }
});

test("an accepted suggestion that reorders paragraphs keeps the comment on the paragraph it moves, through undo and redo", async () => {
  for (const n of [3, kWindowBlocks + 10]) {
    const r = commentedRoom(n, [commentOn("p1", 6, 8)]);
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    const [a, b, c] = r.chapter.nodes;
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: [a, b, c], precedingId: null, after: [a, c, b] }));
    await r.room.save(false);
    const said = [r.markedWords(), r.storedWords("t-p1")];
    for (const step of [-1, 1, -1]) {
      r.key(step);
      await r.room.save(false);
      said.push(r.markedWords(), r.storedWords("t-p1"));
    }
    assert.deepEqual(said, Array(4).fill([["of"], "of"]).flat(), `n=${n}`);
    assert.deepEqual(r.chapter.nodes.slice(0, 3).map((p) => p.id), ["p0", "p1", "p2"], `n=${n}`);
  }
});

test("a comment whose paragraph two accepted suggestions drop in turn comes back step by step with their undos and redos", async () => {
  const P = (id) => ({ kind: "paragraph", id, runs: [{ text: `Words of ${id}.` }] });
  for (const n of [8, kWindowBlocks + 10]) {
    const r = commentedRoom(n, [commentOn("p4", 6, 8)]);
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    r.room.showAgain = () => {};
    const place = () => {
      const t = r.store.threads[0];
      return [t.blockId, t.start, t.end, r.storedWords(t.id)];
    };
    const steps = [];
    for (const [at, precedingId] of [[3, "p2"], [2, "p1"]]) {
      assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(at, at + 2), precedingId, after: [P(`p${at}`)] }));
      await r.room.save(false);
      steps.push(place());
    }
    for (const step of [-1, -1, 1, 1]) {
      r.key(step);
      await r.room.save(false);
      steps.push(place());
    }
    assert.deepEqual(steps, [["p3", 12, 12, ""], ["p2", 12, 12, ""], ["p3", 12, 12, ""], ["p4", 6, 8, "of"], ["p3", 12, 12, ""],
      ["p2", 12, 12, ""]], `n=${n}`);
  }
});

test("the undo of an accepted suggestion taking out one of two same words gives a comment on them its place back", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  // [the paragraph, the suggestion, the comment's place]
  const rows = [
    ["“Yes.” she she said.", "“Yes.” she said.", 7, 10],
    ["“Yes.” she she said.", "“Yes.” she said.", 0, 10],
    ["“Yes.” she she said.", "“Yes.” she said.", 7, 14],
    ["It was late. It was late, she said.", "It was late, she said.", 13, 19],
    ["It was late. It was late, she said.", "It was late, she said.", 0, 6],
  ];
  for (const [text, now, start, end] of rows) {
    const quote = text.slice(start, end);
    const threads = [{ id: "t0", sectionId: "c", blockId: "p1", start, end, resolved: false, quote, messages: [{ text: "Why?" }] }];
    const r = commentedRoom(3, threads, [], [], { p1: text });
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(1, 2), precedingId: "p0", after: [P("p1", now)] }));
    await r.room.save(false);
    r.key(-1);
    await r.room.save(false);
    const t = r.store.threads[0];
    assert.deepEqual([t.blockId, t.start, t.end, r.markedWords()], ["p1", start, end, [quote]], `${quote} of ${text}`);
  }
});

test("a paragraph an accepted suggestion splits keeps the comments on both halves, and its undo and redo give them back", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const text = "Alpha beta gamma. Delta epsilon zeta.";
  const on = (words) => ({ id: words, sectionId: "c", blockId: "p3", start: text.indexOf(words), end: text.indexOf(words) + words.length,
    resolved: false, quote: words, messages: [{ text: "Why?" }] });
  // [name, the blocks p3 is split into, the words of the comments on "epsilon" and "gamma. Delta" while it is accepted]
  const rows = [
    ["an empty paragraph put between the halves", [P("p3", "Alpha beta gamma."), P("pn", ""), P("pm", "Delta epsilon zeta.")],
      ["epsilon", "gamma."]],
    ["split inside a word", [P("p3", "Alpha beta gam"), P("pn", "ma. Delta epsilon zeta.")], ["epsilon", "gam"]],
  ];
  for (const n of [5, 8, kWindowBlocks + 10]) for (const [name, after, accepted] of rows) {
    const r = commentedRoom(n, [on("epsilon"), on("gamma. Delta")], [], [], { p3: text });
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    r.room.showAgain = () => {};
    const words = () => ["epsilon", "gamma. Delta"].map((id) => r.storedWords(id));
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after }), name);
    await r.room.save(false);
    const said = [words()];
    for (const step of [-1, 1, -1]) {
      r.key(step);
      await r.room.save(false);
      said.push(words());
    }
    assert.deepEqual(said, [accepted, ["epsilon", "gamma. Delta"], accepted, ["epsilon", "gamma. Delta"]], `${name} n=${n}`);
  }
});

test("a paragraph an accepted suggestion cuts into many, or many it merges into one, keeps the comments on every piece, and its undo gives them back", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  for (const cut of [33, 100]) {
    // The kept paragraph and `cut` pieces split off it (or merged into it).
    const count = cut + 1;
    const sentences = Array.from({ length: count }, (_, k) => `Word${k} of the piece number ${k}.`), whole = sentences.join(" ");
    const apart = Object.fromEntries(sentences.map((text, k) => [`p${3 + k}`, text]));
    // [name, the paragraphs of the chapter from p3 on, the blocks suggested in place of the first `replaced` of them]
    const rows = [
      ["cut, the first piece kept", { p3: whole }, sentences.map((text, k) => P(k ? `n${k}` : "p3", text)), 1],
      ["cut, the last piece kept", { p3: whole }, sentences.map((text, k) => P(k < cut ? `n${k}` : "p3", text)), 1],
      ["merged into the first", apart, [P("p3", whole)], count],
      ["merged into the last", apart, [P(`p${3 + cut}`, whole)], count],
    ];
    for (const [name, texts, after, replaced] of rows) {
      // Comments on "WordK of" of the first, middle and last pieces.
      const threads = [0, cut >> 1, cut].map((k) => {
        const blockId = replaced === 1 ? "p3" : `p${3 + k}`, quote = `Word${k} of`, start = texts[blockId].indexOf(quote);
        return { id: `t${k}`, sectionId: "c", blockId, start, end: start + quote.length, resolved: false, quote, messages: [{ text: "Why?" }] };
      });
      const r = commentedRoom(3 + replaced + 2, threads, [], [], texts);
      for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
      const places = () => r.store.threads.map((t) => [t.blockId, t.start, t.end]), initial = places();
      const words = () => threads.map((t) => r.storedWords(t.id));
      assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 3 + replaced), precedingId: "p2", after }), name);
      await r.room.save(false);
      const said = [words()];
      r.key(-1);
      await r.room.save(false);
      said.push(places());
      r.key(1);
      await r.room.save(false);
      said.push(words());
      const quotes = threads.map((t) => t.quote);
      assert.deepEqual(said, [quotes, initial, quotes], `${name}, ${cut} pieces`);
    }
  }
});

test("an accepted suggestion that puts a new paragraph into one it cuts apart, or drops one between those it merges, or puts in a long one, keeps every comment on its words", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const mill = "He went to the mill.", winter = "It was the winter.", house = "She stayed in the house.";
  // Words no other paragraph holds, beyond what a comparison of the kept paragraph alone would reach.
  const long = Array.from({ length: 2000 }, (_, k) => `new${k}`).join(" ");
  // [name, the paragraphs from p3 on, the blocks suggested in their place, the comments' words, the blocks they are on after]
  const rows = [
    ["cut apart, the first kept", { p3: `${mill} ${house}` }, [P("p3", mill), P("n1", winter), P("n2", house)], ["stayed"], ["n2"]],
    ["cut apart, the last kept", { p3: `${mill} ${house}` }, [P("n0", mill), P("n1", winter), P("p3", house)], ["went"], ["n0"]],
    ["merged into the last, one dropped between", { p3: mill, p4: winter, p5: house }, [P("p5", `${mill} ${house}`)], ["went"], ["p5"]],
    ["cut apart, a long paragraph put in", { p3: `${mill} ${winter} ${house}` }, [P("p3", mill), P("n1", `${winter} ${long}`), P("n2", house)],
      ["winter", "stayed"], ["n1", "n2"]],
  ];
  for (const [name, texts, after, quotes, blocks] of rows) {
    const ids = Object.keys(texts);
    const threads = quotes.map((quote, k) => {
      const blockId = ids.find((id) => texts[id].includes(quote)), start = texts[blockId].indexOf(quote);
      return { id: `t${k}`, sectionId: "c", blockId, start, end: start + quote.length, resolved: false, quote, messages: [{ text: "Why?" }] };
    });
    const r = commentedRoom(3 + ids.length + 2, threads, [], [], texts);
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 3 + ids.length), precedingId: "p2", after }), name);
    await r.room.save(false);
    assert.deepEqual(threads.map((t) => [r.store.threads.find((x) => x.id === t.id).blockId, r.storedWords(t.id)]),
      blocks.map((b, k) => [b, quotes[k]]), name);
  }
});

test("an accepted suggestion cutting a paragraph apart, its last new paragraph ending in words the one before ends in, keeps a comment there through its undo and redo", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const first = "U8 the w30 in he her w9 and her w7.", second = "U9 the w8 his his she it w23 in. U10 was w18 was w6 her she.", last = "U11 a was w7 a.", next = "U12 and her and of it w26 w21.";
  // [name, the paragraph p3, the comment's words (the last of them), the blocks suggested in its place, the block the comment is on after]
  const rows = [
    ["the closing words put in again after", `${first} ${second} ${last}`, "w7 a.",
      [P("p3", first), P("n9", "his z2 z3 z9 his z0 a z7."), P("n10", second), P("n11", ""), P("n12", last), P("n13", "a.")], "n12"],
    ["the closing words put in again between", `${first} ${second} ${last} ${next}`, "w7 a.",
      [P("p3", first), P("n9", "his z2 z3 z9 his z0 a z7."), P("n10", second), P("n11", ""), P("n12", last), P("n13", "a."), P("n14", next)], "n12"],
  ];
  for (const [name, text, quote, after, block] of rows) {
    const start = text.lastIndexOf(quote);
    const threads = [{ id: "t0", sectionId: "c", blockId: "p3", start, end: start + quote.length, resolved: false, quote, messages: [{ text: "Why?" }] }];
    const r = commentedRoom(3 + 1 + 2, threads, [], [], { p3: text });
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    const place = () => { const t = r.store.threads[0]; return [t.blockId, r.storedWords("t0"), r.markedWords()]; };
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after }), name);
    await r.room.save(false);
    const said = [place()];
    r.key(-1);
    await r.room.save(false);
    said.push(place());
    r.key(1);
    await r.room.save(false);
    said.push(place());
    assert.deepEqual(said, [[block, quote, [quote]], ["p3", quote, [quote]], [block, quote, [quote]]], name);
  }
});

test("a paragraph cut into more pieces than are tried one at a time keeps a comment among repeated words where fewer pieces keep it, through undo and redo", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const pieces = (name, n) => Array.from({ length: n }, (_, k) => `${name}${k} of the tale.`);
  // One "was" of three taken out before the comment's "was w38", the paragraph kept last.
  for (const [before, behind] of [[20, 20], [30, 15]]) {
    const old = [...pieces("A", before), "U20 was was was w38 he w15.", ...pieces("B", behind)].join(" ");
    const now = [...pieces("A", before), "U20 was was w38 he w15.", ...pieces("B", behind)];
    const start = old.indexOf("was w38");
    const threads = [{ id: "t0", sectionId: "c", blockId: "p3", start, end: start + 7, resolved: false, quote: "was w38", messages: [{ text: "Why?" }] }];
    const r = commentedRoom(3 + 1 + 2, threads, [], [], { p3: old });
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    const place = () => [r.store.threads[0].blockId, r.storedWords("t0"), r.markedWords()];
    const after = now.map((text, k) => P(k === now.length - 1 ? "p3" : `n${k}`, text));
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after }));
    await r.room.save(false);
    const said = [place()];
    r.key(-1);
    await r.room.save(false);
    said.push(place());
    r.key(1);
    await r.room.save(false);
    said.push(place());
    const quote = ["was w38", ["was w38"]];
    assert.deepEqual(said, [[`n${before}`, ...quote], ["p3", ...quote], [`n${before}`, ...quote]], `${before} pieces before, ${behind} after`);
  }
});

test("a paragraph cut into more pieces than are tried one at a time keeps the comments on the pieces past them, and its undo gives every comment back", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const said = (k) => (k % 3 === 0 ? "It was late." : k % 3 === 1 ? `U${k} said so.` : "She sat.");
  const quote = (k) => (k % 3 === 0 ? "was late" : k % 3 === 1 ? "said so." : "She sat.");
  // Sentences repeated every three, one a piece, a comment on each; a new paragraph of the same
  // words put after some pieces (`fresh`), the one at `kept` keeping the paragraph's identifier;
  // the comments `right` on the pieces past the scan of the other side.
  const cases = [{ n: 36, kept: 35 }, { n: 70, kept: 35 }, { n: 50, fresh: [5, 15, 25, 35, 45], kept: 15, right: [16, 25] },
    { n: 60, fresh: [5, 15, 25, 35, 45, 55], kept: 25, right: [36, 45] }];
  const misplaced = [];
  for (const { n, fresh = [], kept, right = [0, -1] } of cases) {
    const sentences = Array.from({ length: n }, (_, k) => said(k));
    const starts = sentences.map((_, k) => sentences.slice(0, k).join(" ").length + (k ? 1 : 0));
    const threads = sentences.map((text, k) => {
      const start = starts[k] + text.indexOf(quote(k));
      return { id: `t${k}`, sectionId: "c", blockId: "p3", start, end: start + quote(k).length, resolved: false, quote: quote(k), messages: [{ text: "Why?" }] };
    });
    const texts = sentences.flatMap((text, k) => (fresh.includes(k) ? [text, "She sat. It was late."] : [text]));
    const after = texts.map((text, i) => P(i === kept ? "p3" : `n${i}`, text));
    const pieceOf = sentences.map((_, k) => k + fresh.filter((f) => f < k).length);
    const r = commentedRoom(3 + 1 + 2, threads, [], [], { p3: sentences.join(" ") });
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    const wrong = (want, ks) => ks.filter((k) => {
      const t = r.store.threads[k];
      return `${t.blockId} ${r.storedWords(t.id)}` !== `${want(k)} ${quote(k)}`;
    }).map((k) => `t${k}`);
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after }));
    await r.room.save(false);
    const accepted = wrong((k) => after[pieceOf[k]].id, range(right));
    r.key(-1);
    await r.room.save(false);
    misplaced.push([n, kept, accepted, wrong(() => "p3", range([0, n - 1])), r.markedWords().length]);
  }
  assert.deepEqual(misplaced, cases.map(({ n, kept }) => [n, kept, [], [], n]));
});

test("the undo of a paragraph cut into many gives a comment its words back where the accept took it onto words put in again, and the redo takes it there again", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const said = (k) => (k % 3 === 0 ? "It was late." : k % 3 === 1 ? `U${k} said so.` : "She sat.");
  const twice = (k) => (k % 4 === 0 ? "“Yes.” she she said." : k % 4 === 1 ? `U${k} was was late.` : k % 4 === 2 ? "She sat." : `W${k} and her.`);
  // [name, the number of sentences, how the k-th reads, a new "She sat. It was late." put after
  // those at `fresh`, each sentence a paragraph of its own, the new paragraph at `kept` keeping the
  // old one's identifier, comments on the second and third words of the sentences `at`]
  const rows = [
    ["cut into 80, the middle kept: both sides past the scan", 80, said, [], 40, [1, 9]],
    ["cut into 40, new paragraphs after every third, the twentieth kept", 40, twice, [0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39], 19, [9]],
  ];
  const quote = (text) => text.split(" ").slice(1, 3).join(" ");
  for (const [name, n, sentence, fresh, kept, at] of rows) {
    const sentences = Array.from({ length: n }, (_, k) => sentence(k)), whole = sentences.join(" ");
    const threads = at.map((k) => {
      const q = quote(sentences[k]), start = sentences.slice(0, k).join(" ").length + (k ? 1 : 0) + sentences[k].indexOf(q);
      return { id: `t${k}`, sectionId: "c", blockId: "p3", start, end: start + q.length, resolved: false, quote: q, messages: [{ text: "Why?" }] };
    });
    const after = sentences.flatMap((text, k) => (fresh.includes(k) ? [text, "She sat. It was late."] : [text]))
      .map((text, i) => P(i === kept ? "p3" : `n${i}`, text));
    const r = commentedRoom(3 + 1 + 2, threads, [], [], { p3: whole });
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    const places = () => threads.map((t) => { const s = r.store.threads.find((x) => x.id === t.id); return [s.blockId, s.start, s.end, r.storedWords(t.id)]; });
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after }), name);
    await r.room.save(false);
    const accepted = places();
    r.key(-1);
    await r.room.save(false);
    const undone = [places(), r.markedWords()];
    r.key(1);
    await r.room.save(false);
    assert.deepEqual([undone, places()], [[threads.map((t) => ["p3", t.start, t.end, t.quote]), threads.map((t) => t.quote)], accepted], name);
  }
});

test("the undo of a paragraph cut into many, other pieces reworded, gives a comment on a whole sentence its words back", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const rep = (k) => (k % 3 === 0 ? "the the end." : k % 3 === 1 ? "and and so." : `w${k} the end.`);
  const twin = (k) => (k % 2 ? "It rained all day." : "It rained all night.");
  // [name, the number of sentences, how the k-th reads, the sentences given "so" after their first
  // word, a new "He said nothing." put after those at `fresh`, each sentence a paragraph of its
  // own, the new paragraph at `kept` keeping the old one's identifier, the sentence commented whole]
  const rows = [
    ["three pieces before and after it reworded, the last kept", 100, rep, [16, 69, 78], [], 99, 32],
    ["twin sentences, two reworded and one put in after it, the middle kept", 70, twin, [2, 57], [61], 35, 1],
  ];
  for (const [name, n, sentence, edited, fresh, kept, at] of rows) {
    const sentences = Array.from({ length: n }, (_, k) => sentence(k)), whole = sentences.join(" ");
    const start = sentences.slice(0, at).join(" ").length + 1, quote = sentences[at];
    const thread = { id: "t", sectionId: "c", blockId: "p3", start, end: start + quote.length, resolved: false, quote, messages: [{ text: "Why?" }] };
    const after = sentences.flatMap((text, k) => [edited.includes(k) ? text.replace(" ", " so ") : text, ...(fresh.includes(k) ? ["He said nothing."] : [])])
      .map((text, i) => P(i === kept ? "p3" : `n${i}`, text));
    const r = commentedRoom(6, [thread], [], [], { p3: whole });
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    const place = () => { const s = r.store.threads[0]; return [s.blockId, s.start, s.end, r.storedWords("t") ?? null]; };
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after }), name);
    await r.room.save(false);
    const accepted = place();
    r.key(-1);
    await r.room.save(false);
    const undone = [place(), r.markedWords()];
    r.key(1);
    await r.room.save(false);
    assert.deepEqual([undone, place()], [[["p3", thread.start, thread.end, quote], [quote]], accepted], name);
  }
});

test("words typed or Return pressed in a commented sentence's new paragraph, between the accept that cut it off and its undo, leave the comment to come back", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const rep = (k) => (k % 3 === 0 ? "the the end." : k % 3 === 1 ? "and and so." : `w${k} the end.`);
  const twin = (k) => (k % 2 ? "It rained all day." : "It rained all night.");
  // As above; a minute after the accept, words are typed or Return is pressed in the commented sentence's new paragraph.
  const rows = [
    ["three pieces before and after it reworded, the last kept", 100, rep, [16, 69, 78], [], 99, 32],
    ["twin sentences, two reworded and one put in after it, the middle kept", 70, twin, [2, 57], [61], 35, 1],
  ];
  // Return pressed with the caret `at(quote)` letters into that paragraph, as the editor's Enter key does.
  const enter = (at) => (state, from, quote) => {
    let tr = null;
    baseKeymap.Enter(state.apply(state.tr.setSelection(TextSelection.create(state.doc, from + at(quote)))), (t) => { tr = t; });
    return tr;
  };
  // [what is done to the paragraph the accept took the comment to (its text from `from`), the comment's place then]
  const edits = [
    ["\"Oh \" typed at its start", (state, from) => state.tr.insertText("Oh ", from), (own, quote) => [own, 3, 3 + quote.length, quote]],
    ["\"so \" typed after its first word", (state, from, quote) => state.tr.insertText("so ", from + quote.indexOf(" ") + 1),
      (own, quote) => [own, 0, quote.length + 3, quote.replace(" ", " so ")]],
    ["Return at its start", enter(() => 0), (own, quote) => [own, 0, quote.length, quote]],
    ["Return after its first word", enter((quote) => quote.indexOf(" ") + 1),
      (own, quote) => [own, 0, quote.indexOf(" ") + 1, quote.slice(0, quote.indexOf(" ") + 1)]],
    ["Return at its end", enter((quote) => quote.length), (own, quote) => [own, 0, quote.length, quote]],
  ];
  for (const [name, n, sentence, edited, fresh, kept, at] of rows) for (const [how, edit, moved] of edits) {
    const sentences = Array.from({ length: n }, (_, k) => sentence(k)), whole = sentences.join(" ");
    const start = sentences.slice(0, at).join(" ").length + 1, quote = sentences[at];
    const thread = { id: "t", sectionId: "c", blockId: "p3", start, end: start + quote.length, resolved: false, quote, messages: [{ text: "Why?" }] };
    const after = sentences.flatMap((text, k) => [edited.includes(k) ? text.replace(" ", " so ") : text, ...(fresh.includes(k) ? ["He said nothing."] : [])])
      .map((text, i) => P(i === kept ? "p3" : `n${i}`, text));
    const r = commentedRoom(6, [thread], [], [], { p3: whole });
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    const place = () => { const s = r.store.threads[0]; return [s.blockId, s.start, s.end, r.storedWords("t") ?? null]; };
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after }), name);
    await r.room.save(false);
    const own = place()[0];
    const state = r.room.view.state;
    let from = null;
    state.doc.forEach((node, offset) => { if (node.attrs.src?.id === own) from = offset + 1; });
    r.room.view.dispatch(edit(state, from, quote).setTime(Date.now() + 60000));
    await r.room.save(false);
    const typed = place();
    r.key(-1);
    await r.room.save(false);
    r.key(-1);
    await r.room.save(false);
    const undone = [place(), r.markedWords()];
    r.key(1);
    await r.room.save(false);
    r.key(1);
    await r.room.save(false);
    assert.deepEqual([typed, undone, place()], [moved(own, quote), [["p3", thread.start, thread.end, quote], [quote]], typed], `${name}, ${how}`);
  }
});

test("a live-share guest's words typed between the accept that cut a commented paragraph into many and its undo leave the comment to come back on its words", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const rep = (k) => (k % 3 === 0 ? "the the end." : k % 3 === 1 ? "and and so." : `w${k} the end.`);
  const twin = (k) => (k % 2 ? "It rained all day." : "It rained all night.");
  // [name, sentences, how the k-th reads, those given "so" after their first word, the new paragraph
  // keeping the old one's identifier, the sentence commented, where the guest types "Oh " at the start]
  const rows = [
    ["reworded pieces, the guest typing in a piece before it", 100, rep, [16, 69, 78], 99, 32, "n10"],
    ["reworded pieces, the guest typing in its own piece", 100, rep, [16, 69, 78], 99, 32, "n32"],
    ["twin sentences, the guest typing in a piece after it", 70, twin, [2, 57], 35, 1, "n20"],
  ];
  for (const [name, n, sentence, edited, kept, at, typeInto] of rows) {
    const sentences = Array.from({ length: n }, (_, k) => sentence(k));
    const start = sentences.slice(0, at).join(" ").length + 1, quote = sentences[at];
    const thread = { id: "t", sectionId: "c", blockId: "p3", start, end: start + quote.length, resolved: false, quote, messages: [{ text: "Why?" }] };
    const after = sentences.map((text, k) => P(k === kept ? "p3" : `n${k}`, edited.includes(k) ? text.replace(" ", " so ") : text));
    const r = commentedRoom(6, [thread], [], [], { p3: sentences.join(" ") });
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    const place = () => { const s = r.store.threads[0]; return [s.blockId, s.start, s.end, r.storedWords("t") ?? null]; };
    r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after });
    await r.room.save(false);
    const hub = new LiveHub(r.room, r.chapter, () => {});
    const snap = hub.snapshot();
    let guest = EditorState.create({ doc: schema.nodeFromJSON(snap.doc), plugins: [collab({ version: snap.version, clientID: "g1" })] });
    let from = null;
    guest.doc.forEach((node, offset) => { if (node.attrs.src?.id === typeInto) from = offset + 1; });
    guest = guest.apply(guest.tr.insertText("Oh ", from));
    const sent = sendableSteps(guest);
    assert.ok(hub.guestOp("g1", { kind: "steps", version: sent.version, clientID: "g1", steps: sent.steps.map((s) => s.toJSON()) }), name);
    await r.room.save(false);
    const typed = place();
    r.key(-1);
    await r.room.save(false);
    const undone = [place(), r.markedWords()];
    r.key(1);
    await r.room.save(false);
    // The guest's words kept through both: before the comment's in its old paragraph they move it on.
    const shift = Number(typeInto.slice(1)) <= at ? 3 : 0;
    assert.deepEqual([undone, place()], [[["p3", start + shift, start + shift + quote.length, quote], [quote]], typed], name);
  }
});

test("a guest's edit to a commented sentence's own words between the accept and its undo does not put the comment on a like sentence elsewhere", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  // Sentence 30 reads as sentence 25 does; the comment is on 25, whose end the guest deletes.
  const sentences = Array.from({ length: 40 }, (_, k) => `S${k === 30 ? 25 : k} it rained all day.`);
  const at = 25, quote = sentences[at], start = sentences.slice(0, at).join(" ").length + 1;
  // Where sentence 30 stands once the guest's two letters are out of 25.
  const like = sentences.slice(0, 30).join(" ").length + 1 - 2;
  const thread = { id: "t", sectionId: "c", blockId: "p3", start, end: start + quote.length, resolved: false, quote, messages: [{ text: "Why?" }] };
  const after = sentences.map((text, k) => P(k === 20 ? "p3" : `n${k}`, k === 24 ? text.replace(" ", " so ") : text));
  const r = commentedRoom(6, [thread], [], [], { p3: sentences.join(" ") });
  for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
  r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after });
  await r.room.save(false);
  const hub = new LiveHub(r.room, r.chapter, () => {});
  const snap = hub.snapshot();
  let guest = EditorState.create({ doc: schema.nodeFromJSON(snap.doc), plugins: [collab({ version: snap.version, clientID: "g1" })] });
  let end = null;
  guest.doc.forEach((node, offset) => { if (node.attrs.src?.id === `n${at}`) end = offset + node.nodeSize - 1; });
  guest = guest.apply(guest.tr.delete(end - 2, end));
  const sent = sendableSteps(guest);
  assert.ok(hub.guestOp("g1", { kind: "steps", version: sent.version, clientID: "g1", steps: sent.steps.map((s) => s.toJSON()) }));
  await r.room.save(false);
  r.key(-1);
  await r.room.save(false);
  const stored = r.store.threads[0];
  assert.deepEqual([stored.blockId === "p3", stored.start === like, r.markedWords().includes(quote)], [true, false, false]);
});

test("a paragraph cut into pieces past the scans on both sides keeps each comment on its own sentence, reworded or among twins, and a redo leaves a guest's words out", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const rep = (k) => (k % 3 === 0 ? "the the end." : k % 3 === 1 ? "and and so." : `w${k} the end.`);
  const twin = (k) => (k % 2 ? "It rained all day." : "It rained all night.");
  const said = (k) => (k % 3 === 0 ? "It was late." : k % 3 === 1 ? `U${k} said so.` : "She sat.");
  // [name, sentences, how the k-th reads, those given "so" after their first word, the piece keeping
  // the old paragraph's identifier, the sentences commented whole, and "Oh " typed by a guest right
  // after that sentence's piece between the accept and its undo]
  const rows = [
    ["twin sentences, the commented one reworded", 70, twin, [41], 35, [41]],
    ["twin sentences, an early commented one reworded", 70, twin, [1], 35, [1]],
    ["200 pieces, the kept piece reworded", 200, said, [100], 100, [21, 100, 181]],
    ["500 pieces, a piece reworded", 500, said, [100], 250, [51, 100, 451]],
    ["200 twin sentences, one reworded", 200, twin, [40], 100, [21, 40, 181]],
    ["500 twin sentences, one reworded", 500, twin, [100], 250, [51, 100, 451]],
    ["a guest's words typed at the end of the commented sentence's piece", 100, rep, [16, 69, 78], 99, [32], 32],
  ];
  for (const [name, n, sentence, edited, kept, at, guestAfter] of rows) {
    const sentences = Array.from({ length: n }, (_, k) => sentence(k));
    const starts = sentences.map((_, k) => sentences.slice(0, k).join(" ").length + (k ? 1 : 0));
    const threads = at.map((k) => ({ id: `t${k}`, sectionId: "c", blockId: "p3", start: starts[k], end: starts[k] + sentences[k].length,
      resolved: false, quote: sentences[k], messages: [{ text: "Why?" }] }));
    const now = sentences.map((text, k) => (edited.includes(k) ? text.replace(" ", " so ") : text));
    const after = now.map((text, k) => P(k === kept ? "p3" : `n${k}`, text));
    const r = commentedRoom(6, threads, [], [], { p3: sentences.join(" ") });
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    const places = () => at.map((k) => { const t = r.store.threads.find((x) => x.id === `t${k}`); return [t.blockId, t.start, t.end, r.storedWords(t.id)]; });
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after }), name);
    await r.room.save(false);
    const said = [places()];
    if (guestAfter != null) {
      const hub = new LiveHub(r.room, r.chapter, () => {});
      const snap = hub.snapshot();
      let guest = EditorState.create({ doc: schema.nodeFromJSON(snap.doc), plugins: [collab({ version: snap.version, clientID: "g1" })] });
      let end = null;
      guest.doc.forEach((node, offset) => { if (node.attrs.src?.id === after[guestAfter].id) end = offset + node.nodeSize - 1; });
      guest = guest.apply(guest.tr.insertText("Oh ", end));
      const sent = sendableSteps(guest);
      assert.ok(hub.guestOp("g1", { kind: "steps", version: sent.version, clientID: "g1", steps: sent.steps.map((s) => s.toJSON()) }), name);
      await r.room.save(false);
    }
    for (const step of [-1, 1]) {
      r.key(step);
      await r.room.save(false);
      said.push(places(), r.markedWords().length);
    }
    const own = at.map((k) => [after[k].id, 0, now[k].length, now[k]]);
    assert.deepEqual(said, [own, at.map((k) => ["p3", starts[k], starts[k] + sentences[k].length, sentences[k]]), at.length, own, at.length], name);
  }
});

// A comment on the whole sentence `at` of `sentences`, the paragraph p3 of a room, through an
// accepted cut into one paragraph a sentence (those `edited(k)` given "so" after their first word,
// the one at `kept` keeping p3's identifier), its undo and its redo: the comment is on its own
// sentence after the accept and the redo, back on p3's after the undo.
async function commentThroughCut(name, sentences, at, edited, kept) {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const start = sentences.slice(0, at).join(" ").length + (at ? 1 : 0), quote = sentences[at];
  const thread = { id: "t", sectionId: "c", blockId: "p3", start, end: start + quote.length, resolved: false, quote, messages: [{ text: "Why?" }] };
  const after = sentences.map((text, k) => P(k === kept ? "p3" : `n${k}`, edited(k) ? text.replace(" ", " so ") : text));
  const r = commentedRoom(6, [thread], [], [], { p3: sentences.join(" ") });
  for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
  const place = () => { const s = r.store.threads[0]; return [s.blockId, s.start, s.end, r.storedWords("t") ?? null]; };
  assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after }), name);
  await r.room.save(false);
  const said = [place()];
  for (const step of [-1, 1]) {
    r.key(step);
    await r.room.save(false);
    said.push(place(), r.markedWords());
  }
  const own = [after[at].id, 0, quote.length, quote];
  assert.deepEqual(said, [own, ["p3", start, start + quote.length, quote], [quote], own, [quote]], name);
}

test("a paragraph of like sentences cut into pieces past the scan keeps a comment on its one sentence of its own among the pieces furthest from the kept one, through undo and redo", async () => {
  const alike = () => "It rained all day.";
  const twin = (k) => (k % 2 ? "It rained all day." : "It rained all night.");
  // [name, sentences, how the others read, the one of its own commented, the one given "so" after
  // its first word, the piece keeping the old paragraph's identifier]
  const rows = [
    ["alike, reworded before the kept piece", 45, alike, 2, 42, 43],
    ["alike, reworded after the kept piece", 45, alike, 2, 44, 43],
    ["twins, reworded after the kept piece", 45, twin, 2, 41, 40],
    ["alike, the last kept", 64, alike, 2, 62, 63],
    ["twins, the first kept, the commented one near the end", 45, twin, 40, 1, 0],
    ["twins, the first kept, the commented one last", 45, twin, 44, 5, 0],
  ];
  for (const [name, n, sentence, at, edited, kept] of rows) {
    const sentences = Array.from({ length: n }, (_, k) => (k === at ? "Uniq the cat slept." : sentence(k)));
    await commentThroughCut(name, sentences, at, (k) => k === edited, kept);
  }
});

test("a paragraph of like sentences cut into pieces past the scan, one of those furthest from the kept piece reworded, keeps a comment on a like sentence among the pieces tried", async () => {
  const like = ["It rained all day.", "It rained all night.", "She sat."];
  // [name, sentences, how the k-th reads, the one commented whole, those given "so" after their
  // first word, the piece keeping the old paragraph's identifier]
  const rows = [
    ["three sentences in turn", 70, (k) => like[k % 3], 46, [5], 56],
    ["three sentences out of turn", 70, (k) => like[(k * k) % 3], 46, [20], 56],
    ["three sentences in turn, one after the kept piece reworded too", 80, (k) => like[k % 3], 46, [24, 78], 66],
    ["three sentences in turn, the one before the last kept reworded too", 50, (k) => like[k % 3], 39, [10, 48], 49],
  ];
  for (const [name, n, sentence, at, edited, kept] of rows) {
    await commentThroughCut(name, Array.from({ length: n }, (_, k) => sentence(k)), at, (k) => edited.includes(k), kept);
  }
});

test("a guest's Return within a commented sentence, kept through the undo of the cut, leaves the comment on the words before it", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const said = (k) => (k % 3 === 0 ? "It was late." : k % 3 === 1 ? `U${k} said so.` : "She sat.");
  const sentences = Array.from({ length: 500 }, (_, k) => said(k)), at = 302, quote = sentences[at];
  const start = sentences.slice(0, at).join(" ").length + 1;
  const thread = { id: "t", sectionId: "c", blockId: "p3", start, end: start + quote.length, resolved: false, quote, messages: [{ text: "Why?" }] };
  const after = sentences.map((text, k) => P(k === 385 ? "p3" : `n${k}`, k === 4 || k === 366 ? text.replace(" ", " so ") : text));
  const r = commentedRoom(6, [thread], [], [], { p3: sentences.join(" ") });
  for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
  r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after });
  await r.room.save(false);
  const hub = new LiveHub(r.room, r.chapter, () => {});
  const snap = hub.snapshot();
  let guest = EditorState.create({ doc: schema.nodeFromJSON(snap.doc), plugins: [collab({ version: snap.version, clientID: "g1" })] });
  let from = null;
  guest.doc.forEach((node, offset) => { if (node.attrs.src?.id === `n${at}`) from = offset + 1; });
  guest = guest.apply(guest.tr.split(from + "She ".length));
  const sent = sendableSteps(guest);
  assert.ok(hub.guestOp("g1", { kind: "steps", version: sent.version, clientID: "g1", steps: sent.steps.map((s) => s.toJSON()) }));
  await r.room.save(false);
  r.key(-1);
  await r.room.save(false);
  const own = r.chapter.nodes.find((b) => b.id === "p3").runs.map((run) => run.text).join("");
  const t = r.store.threads[0];
  // The Return kept: the paragraph ends after "She ", and the comment with it.
  assert.deepEqual([own.length, t.blockId, t.start, t.end, r.storedWords("t")], [start + 4, "p3", start, start + 4, "She "]);
});

test("a comment a guest's join took back into the paragraph it was cut from keeps its words there, not a copy of them typed after", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  // The guest's three edits (the first paragraph's words deleted, the second, the comment's, joined
  // into it, the same words typed after them) sent in one batch, or each saved before the next.
  for (const each of [false, true]) {
    const thread = { id: "t", sectionId: "c", blockId: "p3", start: 11, end: 21, resolved: false, quote: "It rained.", messages: [{ text: "Why?" }] };
    const r = commentedRoom(6, [thread], [], [], { p3: "It rained. It rained." });
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after: [P("p3", "It rained."), P("n1", "It rained.")] });
    await r.room.save(false);
    const hub = new LiveHub(r.room, r.chapter, () => {});
    const snap = hub.snapshot();
    let guest = EditorState.create({ doc: schema.nodeFromJSON(snap.doc), plugins: [collab({ version: snap.version, clientID: "g1" })] });
    const at = (id) => { let pos = null; guest.doc.forEach((node, offset) => { if (node.attrs.src?.id === id) pos = offset; }); return pos; };
    const send = async () => {
      const sent = sendableSteps(guest);
      assert.ok(hub.guestOp("g1", { kind: "steps", version: sent.version, clientID: "g1", steps: sent.steps.map((s) => s.toJSON()) }));
      guest = guest.apply(receiveTransaction(guest, sent.steps, sent.steps.map(() => "g1")));
      await r.room.save(false);
    };
    guest = guest.apply(guest.tr.delete(at("p3") + 1, at("p3") + 11));
    if (each) await send();
    guest = guest.apply(guest.tr.join(at("n1")));
    if (each) await send();
    guest = guest.apply(guest.tr.insertText(" It rained.", at("p3") + guest.doc.nodeAt(at("p3")).nodeSize - 1));
    await send();
    const t = r.store.threads[0];
    // The paragraph reads as before the cut, but the comment's own words are the first sentence now.
    assert.deepEqual([r.chapter.nodes.find((b) => b.id === "p3").runs[0].text, t.blockId, t.start, t.end], ["It rained. It rained.", "p3", 0, 10],
      each ? "each saved" : "one batch");
  }
});

test("a comment an accepted suggestion cut short gets its words back with the undo of that suggestion alone, and loses them with its redo", async () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  // The edit `change` makes, typed a minute later: an undo step of its own.
  const later = (change) => (r) => r.room.view.dispatch(change(r.room.view.state.tr).setTime(Date.now() + 60000));
  const deleted = (id) => later((tr) => tr.delete(position(tr.doc, id), position(tr.doc, id) + tr.doc.nodeAt(position(tr.doc, id)).nodeSize));
  // Where block `id` starts in `doc`.
  const position = (doc, id) => {
    let at = null;
    doc.forEach((node, offset) => { if (node.attrs.src?.id === id) at = offset; });
    return at;
  };
  const reworded = "Alpha beta gamma delta epsilon zeta.", split = "Alpha beta gamma. Delta epsilon zeta.";
  // [name, p3's text, the commented words, the blocks p3 is made into, what is done next, the words while it is accepted]
  const rows = [
    ["reworded, the paragraph put after it deleted by hand", reworded, "beta gamma delta",
      [P("p3", "Alpha beta delta epsilon zeta."), P("n1", "A new paragraph.")], deleted("n1"), "beta delta"],
    ["reworded, the paragraph put after it dropped by a second suggestion", reworded, "beta gamma delta",
      [P("p3", "Alpha beta delta epsilon zeta."), P("n1", "A new paragraph.")],
      (r) => assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(4, 6), precedingId: "p3", after: [P("p4", "Words of p4.")] })),
      "beta delta"],
    ["split, its second half deleted by hand", split, "gamma. Delta", [P("p3", "Alpha beta gamma."), P("n2", "Delta epsilon zeta.")],
      deleted("n2"), "gamma."],
    ["split inside a word, words typed at its start", split, "gamma. Delta", [P("p3", "Alpha beta gam"), P("n2", "ma. Delta epsilon zeta.")],
      later((tr) => tr.insertText("So ", position(tr.doc, "p3") + 1)), null],
  ];
  // null: the words the split leaves are not the comment's first and last, so while it is accepted
  // the comment is marked nowhere, its place kept at its offsets as any comment's whose words are
  // gone; its undo gives them all back.
  for (const n of [8, kWindowBlocks + 10]) for (const [name, text, words, after, next, cut] of rows) {
    const r = commentedRoom(n, [{ ...commentOn("p3", text.indexOf(words), text.indexOf(words) + words.length, false, words), id: "t" }], [], [], { p3: text });
    for (const method of ["takeAcceptedEdit", "applyToChapter", "headsMoved", "holdHeads"]) r.room[method] = Room.prototype[method].bind(r.room);
    r.room.showAgain = () => {};
    assert.ok(r.room.takeAcceptedEdit({ sectionId: "c", before: r.chapter.nodes.slice(3, 4), precedingId: "p2", after }), name);
    await r.room.save(false);
    next(r);
    await r.room.save(false);
    // The stored place's words, or where it is when it runs past its paragraph's end.
    const place = () => {
      const t = r.store.threads[0], text = r.chapter.nodes.find((b) => b.id === t.blockId).runs.map((x) => x.text).join("");
      return t.end <= text.length ? text.slice(t.start, t.end) : `${t.start}-${t.end} of ${text.length}`;
    };
    const said = [place()];
    const marked = [r.markedWords()];
    for (const step of [-1, -1, 1, 1]) {
      r.key(step);
      await r.room.save(false);
      said.push(place());
      marked.push(r.markedWords());
    }
    if (cut === null) {
      assert.equal(said[2], words, `${name} n=${n}`);
      assert.deepEqual(marked.filter((_, k) => k !== 2), Array(4).fill([]), `${name} n=${n}`);
    } else assert.deepEqual(said, [cut, cut, words, cut, cut], `${name} n=${n}`);
  }
});

test("the plan of a suggestion putting many paragraphs after a reworded one compares text in proportion to theirs, and still splits past an empty one", () => {
  const P = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const sentence = (k) => Array.from({ length: 12 }, (_, i) => `w${(i * 7 + k) % 50}`).join(" ") + ".";
  // The plan of `after` made of `before`, and the letters the comparisons it made were given.
  const planOf = (before, after) => {
    let compared = 0;
    const counting = (a, b) => ((compared += a.length + b.length), wordDiff(a, b));
    const olds = [];
    docFromBlocks(before).forEach((node) => olds.push(node));
    return { plan: rewordPlan(olds, after, docFromBlocks(after), counting), compared };
  };
  const before = [P("p3", `Alpha beta gamma. ${sentence(1)}`), P("p4", "Words of p4.")];
  for (const reword of [false, true]) {
    const after = (n) => [P("p3", `Alpha ${reword ? "BETA " : ""}beta gamma. ${sentence(1)}`),
      ...Array.from({ length: n }, (_, i) => P(`n${i}`, i % 3 ? sentence(i) : "")), P("p4", reword ? "Words of p4 now." : "Words of p4.")];
    const { plan, compared } = planOf(before, after(1000));
    const length = after(1000).reduce((sum, b) => sum + b.runs[0].text.length + 1, 0);
    assert.ok(compared < 4 * length, `reword=${reword}: ${compared} letters compared for ${length} letters of text`);
    assert.deepEqual(plan.groups.map((g) => [g.olds, g.news]), [[[0, 0], [0, 0]], [[1, 1], [1001, 1001]]], `reword=${reword}`);
  }
  // One paragraph of 1,000 sentences cut into 1,000 paragraphs, kept first or last: every piece is
  // split off, and the comparisons grow with their length (the first pieces compared one more at
  // a time, each with the whole, the rest at once).
  const sentences = Array.from({ length: 1000 }, (_, i) => `S${i} ${sentence(i)}`);
  const whole = sentences.join(" ").length;
  for (const [name, kept, groups] of [["kept first", 0, [[[0, 0], [0, 999]]]], ["kept last", 999, [[[0, 0], [0, 999]]]]]) {
    const { plan, compared } = planOf([P("p3", sentences.join(" "))], sentences.map((text, i) => P(i === kept ? "p3" : `n${i}`, text)));
    assert.ok(compared < 40 * whole, `cut into 1,000, ${name}: ${compared} letters compared for ${whole} letters of text`);
    assert.deepEqual(plan.groups.map((g) => [g.olds, g.news]), groups, name);
  }
  // Split in two with an empty paragraph between: both halves and the empty one are made of the one paragraph.
  const { plan } = planOf([P("p3", "Alpha beta gamma. Delta epsilon zeta.")],
    [P("p3", "Alpha beta gamma."), P("pn", ""), P("pm", "Delta epsilon zeta.")]);
  assert.deepEqual(plan.groups.map((g) => [g.olds, g.news]), [[[0, 0], [0, 2]]]);
});
