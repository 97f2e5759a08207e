// The chapter editor's undo steps: a paragraph joined to the one beside it is a step of its own,
// between the deletion or typing just before and just after it, as the keys drive the editor.
import "./live_share_window.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { TextSelection } from "prosemirror-state";
import { redo, undo } from "prosemirror-history";
import { chapterState } from "../../frontend/src/room/editor/editor.js";
import { blocksFromDoc, docFromBlocks } from "../../frontend/src/room/editor/chapter_doc.js";
import { kWindowBlocks } from "../../frontend/src/room/chapter_window.js";
import { Room } from "../../frontend/src/room/room.js";
import { commentMarksKey, commentMarksTransaction } from "../../frontend/src/room/editorial/comment_marks.js";

const para = (id, ...runs) => ({ kind: "paragraph", id, runs: runs.map((r) => (typeof r === "string" ? { text: r } : r)) });
// The chapter as words: paragraphs apart by "|", a note's call as [n], a card as its kind.
const read = (doc) => blocksFromDoc(doc).map((b) => b.runs?.map((r) => (r.footnoteRef ? `[${r.text}]` : r.text)).join("") ?? b.kind).join("|");

// An editor driven by its keys as the view passes them (to its key handlers first): each 40 ms after the last, well within
// the history's group. `view.state` is the chapter's state; `dispatch` stands for the view's.
function keyed(state, dispatchTo = null) {
  let time = 1000;
  const view = {
    state,
    dispatch(tr) { if (tr.docChanged) tr.setTime(time); dispatchTo ? dispatchTo(tr) : (view.state = view.state.apply(tr)); },
    endOfTextblock(dir) {
      const { $head } = view.state.selection;
      return dir === "backward" ? $head.parentOffset === 0 : $head.parentOffset === $head.parent.content.size;
    },
  };
  const press = (key) => {
    time += 40;
    const event = { key, code: key, keyCode: { Backspace: 8, Enter: 13, Delete: 46 }[key], preventDefault() {} };
    if (view.state.plugins.some((p) => p.props.handleKeyDown?.(view, event))) return;
    // A letter deleted inside a paragraph is the web view's own, read back as this step.
    const { head } = view.state.selection;
    assert.ok(key !== "Enter" && view.state.selection.empty, key);
    view.dispatch(key === "Backspace" ? view.state.tr.delete(head - 1, head) : view.state.tr.delete(head, head + 1));
  };
  const type = (text) => {
    for (const letter of text) {
      time += 40;
      view.dispatch(view.state.tr.insertText(letter));
    }
  };
  const at = (pos) => view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, pos)));
  return { view, press, type, at };
}

// What each undo gives back, until there is nothing left to undo.
function undone(view, undoOnce = () => undo(view.state, view.dispatch)) {
  const states = [];
  while (undoOnce()) states.push(read(view.state.doc));
  return states;
}

// Where the text `text` of the chapter starts (after the first `skip` letters of it).
function posOf(doc, text, skip = 0) {
  let found = null;
  doc.descendants((node, pos) => { if (found === null && node.isText && node.text.includes(text)) found = pos + node.text.indexOf(text) + skip; });
  return found;
}

// Keys pressed at once, and the chapter after each undo. A join is a step of its own; typing a word,
// a run of deletions inside a paragraph and a split keep their steps.
const rows = [
  ["Backspace joins, Backspace again deletes the letter before", ["One", "Two"], ["Two", 0], (k) => { k.press("Backspace"); k.press("Backspace"); },
    ["OneTwo", "One|Two"]],
  ["Backspace joins, then a word typed", ["One", "Two"], ["Two", 0], (k) => { k.press("Backspace"); k.type("and"); },
    ["OneTwo", "One|Two"]],
  ["Delete joins the next, Delete again deletes its first letter", ["One", "Two"], ["One", 3], (k) => { k.press("Delete"); k.press("Delete"); },
    ["OneTwo", "One|Two"]],
  ["letters typed, then Delete joins", ["One", "Two"], ["One", 3], (k) => { k.type("s"); k.press("Delete"); k.type("x"); },
    ["OnesTwo", "Ones|Two", "One|Two"]],
  ["deletions, a join through them, more deletions", ["One", "Two"], ["Two", 2], (k) => { for (let i = 0; i < 5; i++) k.press("Backspace"); },
    ["Oneo", "One|o", "One|Two"]],
  ["Backspace in an empty paragraph takes it out, then typing", ["One", "", "Two"], ["Two", -1], (k) => { k.press("Backspace"); k.type("z"); },
    ["One|Two", "One||Two"]],
  // Kept as they were.
  ["a word typed is one step", ["One"], ["One", 3], (k) => k.type(" word"), ["One"]],
  ["a run of deletions is one step", ["One two"], ["One two", 7], (k) => { for (let i = 0; i < 4; i++) k.press("Backspace"); }, ["One two"]],
  ["a split and the typing around it stay one step", ["Onetwo"], ["Onetwo", 3], (k) => { k.type("a"); k.press("Enter"); k.type("b"); }, ["Onetwo"]],
];

test("a join of two paragraphs is an undo step of its own; a word, a run of deletions and a split keep theirs", () => {
  for (const [name, texts, [where, skip], keys, back] of rows) {
    const state = chapterState(docFromBlocks(texts.map((t, i) => para(`p${i}`, t))));
    const k = keyed(state);
    // An empty paragraph's place: the end of the one before it, plus its own two edges.
    k.at(skip < 0 ? posOf(k.view.state.doc, where) - 2 : posOf(k.view.state.doc, where, skip));
    keys(k);
    const made = read(k.view.state.doc);
    assert.deepEqual(undone(k.view), back, name);
    // And redo makes them again, one at a time, to the chapter the keys left.
    while (redo(k.view.state, k.view.dispatch));
    assert.equal(read(k.view.state.doc), made, `${name}: redone`);
  }
});

test("a join beside a note's call and a comment: the call deleted after it comes back with its card, then the break; the comment stays on its words", () => {
  let state = chapterState(docFromBlocks([para("p1", "Grain", { text: "1", footnoteRef: "n1" }), para("p2", "Salt"),
    { kind: "Footnote", id: "n1", marker: "1", content: [{ text: "A note." }] }]));
  state = state.apply(commentMarksTransaction(state, [{ id: "t", sectionId: "c", blockId: "p2", start: 0, end: 4, quote: "Salt", messages: [] }], "c"));
  const marked = (s) => commentMarksKey.getState(s).marks.find().map((m) => s.doc.textBetween(m.from, m.to)).join();
  const k = keyed(state);
  k.at(posOf(state.doc, "Salt"));
  k.press("Backspace");
  k.press("Backspace");
  assert.equal(read(k.view.state.doc), "GrainSalt");
  const back = [];
  while (undo(k.view.state, k.view.dispatch)) back.push([read(k.view.state.doc), marked(k.view.state)]);
  assert.deepEqual(back, [["Grain[1]Salt|Footnote", "Salt"], ["Grain[1]|Salt|Footnote", "Salt"]]);
  // A deletion from before the call into the next paragraph takes the card with it: one step still.
  const j = keyed(state);
  j.view.dispatch(j.view.state.tr.setSelection(TextSelection.create(state.doc, posOf(state.doc, "Grain", 4), posOf(state.doc, "Salt", 1))));
  j.press("Backspace");
  j.type("y");
  assert.equal(read(j.view.state.doc), "Graiyalt");
  assert.deepEqual(undone(j.view), ["Graialt", "Grain[1]|Salt|Footnote"]);
});

test("in a long chapter, a join in the editor's window is an undo step of its own", () => {
  const nodes = Array.from({ length: kWindowBlocks + 20 }, (_, i) => para(`p${i}`, `Line ${i}.`));
  const section = { kind: "chapter", id: "c", title: "c", nodes };
  const room = { book: { sections: [section] }, states: new Map(), laterNotes: new Map(), current: section,
    commentThreads: [], pending: { size: 0, has: () => false }, status() {}, chapterReset() {}, changed() {}, headsMoved() {},
    followPlacedRecords() {}, drawBlockInspector() {} };
  for (const name of ["flush", "keptFor", "followLaterNotes", "chapterChanged", "keepStep", "chapterNow", "undoInChapter"]) room[name] = Room.prototype[name].bind(room);
  const kept = room.keptFor(section);
  assert.ok(kept.history);
  const k = keyed(kept.state, (tr) => {
    const { state, transactions } = kept.state.applyTransaction(tr);
    room.chapterChanged(section, kept, state, tr, transactions);
    k.view.state = kept.state;
  });
  room.view = k.view;
  const firstTwo = () => read(k.view.state.doc).split("|").slice(0, 2).join("|");
  k.at(posOf(kept.state.doc, "Line 0.", 7));
  k.type("s");
  k.press("Delete");
  k.press("Delete");
  k.type("B");
  assert.equal(firstTwo(), "Line 0.sBine 1.|Line 2.");
  const back = [];
  while (room.undoInChapter(-1)) back.push(firstTwo());
  assert.deepEqual(back, ["Line 0.sLine 1.|Line 2.", "Line 0.s|Line 1.", "Line 0.|Line 1."]);
});
