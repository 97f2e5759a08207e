// The chapter editor's calls of notes marked by a sign ("*"): text under the note's keys, kept
// as calls through a deletion that brings two of them side by side.
import "./live_share_window.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { undo } from "prosemirror-history";
import { blocksFromDoc, docFromBlocks } from "../../frontend/src/room/editor/chapter_doc.js";
import { chapterState } from "../../frontend/src/room/editor/editor.js";

const star = { kind: "Footnote", id: "n1", marker: "*", content: [{ text: "Paid in salt." }] };
const call = { text: "*", footnoteRef: "n1" };
// A paragraph's runs as "[*]" for a call and the words between.
const shown = (doc) => blocksFromDoc(doc).filter((b) => b.runs)
  .map((b) => b.runs.map((r) => (r.footnoteRef ? `[${r.text}]` : Object.keys(r).length > 1 ? `{${r.text}}` : r.text)).join(""));
const endOf = (doc, index) => { let at = 0; doc.forEach((n, pos, i) => { if (i === index) at = pos + n.nodeSize - 1; }); return at; };
// Where `words` begin in the paragraph `index` (1-based places of the document).
const placeOf = (doc, index, words) => { let at = 0; doc.forEach((n, pos, i) => { if (i === index) at = pos + 1 + n.textContent.indexOf(words); }); return at; };

test("two calls of one note a deletion brings side by side stay two calls", () => {
  const calls = (...words) => words.flatMap((w, i) => (i ? [call, { text: w }] : [{ text: w }]));
  const take = (state, paragraph, words) => {
    const from = placeOf(state.doc, paragraph, words);
    return state.apply(state.tr.delete(from, from + words.length));
  };
  const cases = [
    ["the words between two calls", [calls("a", " b", "")], (s) => take(s, 0, " b"), ["a[*][*]"]],
    // The second deletion meets a pair already side by side: each call stays its own.
    ["words before a pair of calls", [calls("a", " b", " c", "")], (s) => take(take(s, 0, " c"), 0, " b"), ["a[*][*][*]"]],
    ["words after a pair of calls", [calls("a", " b", " c", "")], (s) => take(take(s, 0, " b"), 0, " c"), ["a[*][*][*]"]],
    // A note marked "***" whose sign loses a letter is still one call.
    ["a letter inside a call's sign", [[{ text: "a" }, { ...call, text: "***" }]], (s) => s.apply(s.tr.delete(3, 4)), ["a[**]"]],
    ["the break between two paragraphs", [calls("a", ""), calls("", "b")], (s) => {
      const end = endOf(s.doc, 0);
      return s.apply(s.tr.delete(end, end + 2));
    }, ["a[*][*]b"]],
  ];
  for (const [name, paragraphs, edit, want] of cases) {
    const blocks = [...paragraphs.map((runs, i) => ({ kind: "paragraph", id: `p${i}`, runs })), star];
    const state = edit(chapterState(docFromBlocks(blocks)));
    assert.deepEqual(shown(state.doc), want, name);
    // Saved, reopened and edited again, the calls are still apart.
    let again = chapterState(docFromBlocks(blocksFromDoc(state.doc)));
    again = again.apply(again.tr.insertText("!", endOf(again.doc, 0)));
    assert.deepEqual(shown(again.doc), [`${want[0]}!`, ...want.slice(1)], name);
  }
  // An undo gives back the words and the calls as they were.
  const state = take(chapterState(docFromBlocks([{ kind: "paragraph", id: "p", runs: calls("a", " b", "") }, star])), 0, " b");
  let back = state;
  undo(state, (tr) => { back = state.apply(tr); });
  assert.deepEqual(shown(back.doc), ["a[*] b[*]"]);
});
