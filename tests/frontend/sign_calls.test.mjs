// The chapter editor's calls of notes marked by a sign ("*"): text under the note's keys, kept
// as calls through a deletion that brings two of them side by side, and through a change that
// gives them new keys (an index mark, a note put back or renamed, another note of theirs taken),
// and through the clipboard by the rules of a number call.
import "./live_share_window.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { undo } from "prosemirror-history";
import { DOMParser } from "prosemirror-model";
import { EditorState, TextSelection } from "prosemirror-state";
import { parseHTML } from "linkedom";
import { schema } from "../../frontend/src/room/editor/schema.js";
import { carriedCards, clipboardWriter, pasteWithNotes } from "../../frontend/src/room/marks/note_carry.js";
import { pastedCalls, recordsHeld } from "../../frontend/src/room/marks/note_paste.js";
import { blocksFromDoc, docFromBlocks } from "../../frontend/src/room/editor/chapter_doc.js";
import { chapterState } from "../../frontend/src/room/editor/editor.js";
import { markRange } from "../../frontend/src/room/marks/index_marks.js";
import { placePastedNotes, takeCalls } from "../../frontend/src/room/marks/note_numbers.js";
import { putBackUnderNewIds, renameNotes } from "../../frontend/src/room/marks/notes_put_back.js";

const star = { kind: "Footnote", id: "n1", marker: "*", content: [{ text: "Paid in salt." }] };
const call = { text: "*", footnoteRef: "n1" };
// A paragraph's runs as "[*]" for a call and the words between.
const shown = (doc) => blocksFromDoc(doc).filter((b) => b.runs)
  .map((b) => b.runs.map((r) => (r.footnoteRef || r.endnoteRef ? `[${r.text}]` : Object.keys(r).length > 1 ? `{${r.text}}` : r.text)).join(""));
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

// An index mark over `[from, to)` through a view's dispatch, as the toolbar gives it.
const indexed = (s, ...marks) => {
  const view = { state: s, dispatch(tr) { this.state = this.state.apply(tr); } };
  for (const [from, to, id] of marks) markRange(view, from, to, id);
  return view.state;
};

test("two calls of one note side by side stay two through new keys", () => {
  const pair = [{ text: "a" }, call, call, { text: "b" }];
  // The calls of a renamed note name it by its new identifier, both of them.
  const renamed = (s) => {
    const refs = blocksFromDoc(s.doc).find((b) => b.runs).runs.filter((r) => r.footnoteRef).map((r) => r.footnoteRef);
    assert.ok(refs.length === 2 && refs[0] === refs[1] && refs[0] !== "n1", `calls name ${refs}`);
    return s;
  };
  const cases = [
    ["an index mark over both", [pair], (s) => indexed(s, [2, 4, "ix1"]), ["a[*][*]b"]],
    // An index mark already over the second call only, and one over both that takes its place.
    ["an index mark over a call already in another", [[{ text: "a" }, call, { ...call, indexRef: "ix0" }]],
      (s) => indexed(s, [2, 4, "ix1"]), ["a[*][*]"]],
    // The paragraph and its note cut, and the undo puts them back while another chapter holds the
    // note: the calls come back under the note's new identifier.
    ["the note put back by an undo", [pair], (s) => {
      s = s.apply(s.tr.delete(0, s.doc.content.size));
      let back = s;
      undo(s, (tr) => { back = s.apply(tr); });
      return renamed(back);
    }, ["a[*][*]b"]],
    // A live guest's undo brings the note back while another chapter holds it: the host renames it.
    ["the note renamed by the host of a live session", [pair], (s) => renamed(s.apply(renameNotes(s.tr, new Map([["n1", "n9"]])))), ["a[*][*]b"]],
    // A long chapter's undo puts the paragraph and its note back while another chapter holds it.
    ["the note renamed by a long chapter's undo", [pair], (s) => {
      const tr = s.tr.delete(0, s.doc.content.size), cut = tr.doc;
      tr.replaceWith(0, cut.content.size, s.doc.content);
      putBackUnderNewIds({ before: [], doc: cut, after: [] }, { before: [], doc: s.doc, after: [] }, tr, new Set(["n1"]));
      return renamed(s.apply(tr));
    }, ["a[*][*]b"]],
    // The same in a window of the chapter's paragraphs, the note's card beyond it (after it): the
    // card's record gives the calls their sign, and its new identifier.
    ["the note renamed by a long chapter's undo, its card beyond the window", [pair], (s) => {
      s = chapterState(docFromBlocks([{ kind: "paragraph", id: "p0", runs: pair }]));
      const tr = s.tr.delete(0, s.doc.content.size), cut = tr.doc;
      tr.replaceWith(0, cut.content.size, s.doc.content);
      const { after } = putBackUnderNewIds({ before: [], doc: cut, after: [] }, { before: [], doc: s.doc, after: [star] }, tr, new Set(["n1"]));
      s = renamed(s.apply(tr));
      assert.equal(after[0].id, blocksFromDoc(s.doc)[0].runs[1].footnoteRef);
      return s;
    }, ["a[*][*]b"]],
    // Only the endnote the calls call too is put back, the footnote's card beyond the window: the
    // calls are read by the footnote's sign there.
    ["an endnote of the calls renamed by a long chapter's undo, the footnote's card beyond the window",
      [[{ text: "a" }, { ...call, endnoteRef: "e1" }, { ...call, endnoteRef: "e1" }, { text: "b" }]], (s) => {
        const endnote = { kind: "Endnote", id: "e1", marker: "*", content: [{ text: "Paid in gold." }] };
        s = chapterState(docFromBlocks([{ kind: "paragraph", id: "p0", runs: [{ text: "a" }, { ...call, endnoteRef: "e1" }, { ...call, endnoteRef: "e1" }, { text: "b" }] }]));
        const tr = s.tr.delete(0, s.doc.content.size), cut = tr.doc;
        tr.replaceWith(0, cut.content.size, s.doc.content);
        const { after } = putBackUnderNewIds({ before: [], doc: cut, after: [star] }, { before: [], doc: s.doc, after: [star, endnote] }, tr, new Set(["e1"]));
        s = s.apply(tr);
        const refs = blocksFromDoc(s.doc)[0].runs.filter((r) => r.endnoteRef).map((r) => r.endnoteRef);
        assert.deepEqual(refs, [after[1].id, after[1].id]);
        assert.notEqual(after[1].id, "e1");
        return s;
      }, ["a[*][*]b"]],
    // A removed footnote's calls that are an endnote's calls too stay the endnote's, two of them.
    ["a removed note's calls that call another", [[{ text: "a" }, { ...call, endnoteRef: "e1" }, { ...call, endnoteRef: "e1" }]],
      (s) => s.apply(takeCalls(s.tr, { kind: "Footnote", id: "n1", marker: "†" })), ["a[*][*]"]],
  ];
  for (const [name, paragraphs, edit, want] of cases) {
    const blocks = [...paragraphs.map((runs, i) => ({ kind: "paragraph", id: `p${i}`, runs })), star];
    const state = edit(chapterState(docFromBlocks(blocks), null, () => new Set(["n1"])));
    assert.deepEqual(shown(state.doc), want, name);
    // A letter typed at the end leaves them two.
    const again = state.apply(state.tr.insertText("!", endOf(state.doc, 0)));
    assert.deepEqual(shown(again.doc), [`${want[0]}!`], name);
  }
});

// A call of a footnote that is an endnote's call too, both notes taking new identifiers at once.
test("a call of two notes both renamed names each by its new identifier", () => {
  const endnote = { kind: "Endnote", id: "e1", marker: "*", content: [{ text: "Paid in gold." }] };
  const both = { ...call, endnoteRef: "e1" };
  const paragraph = { kind: "paragraph", id: "p", runs: [{ text: "a" }, both, both] };
  const ways = [
    ["renamed by the host of a live session", (s) => s.apply(renameNotes(s.tr, new Map([["n1", "n9"], ["e1", "e9"]])))],
    ["put back by an undo", (s) => {
      s = s.apply(s.tr.delete(0, s.doc.content.size));
      let back = s;
      undo(s, (tr) => { back = s.apply(tr); });
      return back;
    }],
    ["put back by a long chapter's undo", (s) => {
      const tr = s.tr.delete(0, s.doc.content.size), cut = tr.doc;
      tr.replaceWith(0, cut.content.size, s.doc.content);
      putBackUnderNewIds({ before: [], doc: cut, after: [] }, { before: [], doc: s.doc, after: [] }, tr, new Set(["n1", "e1"]));
      return s.apply(tr);
    }],
  ];
  for (const [name, edit] of ways) {
    const state = edit(chapterState(docFromBlocks([paragraph, star, endnote]), null, () => new Set(["n1", "e1"])));
    const blocks = blocksFromDoc(state.doc), idOf = (kind) => blocks.find((b) => b.kind === kind).id;
    assert.ok(idOf("Footnote") !== "n1" && idOf("Endnote") !== "e1", name);
    const calls = blocks[0].runs.filter((r) => r.footnoteRef).map((r) => [r.footnoteRef, r.endnoteRef]);
    assert.deepEqual(calls, [[idOf("Footnote"), idOf("Endnote")], [idOf("Footnote"), idOf("Endnote")]], name);
  }
});

// The halves of one call "**" an earlier step left apart, as a saved chapter may hold them: the
// note put back under a new identifier, they read as the one call they were.
test("a call's halves left apart come back as one call with their note put back", () => {
  const stars = { kind: "Endnote", id: "e4", marker: "**", content: [{ text: "Paid in gold." }] };
  const half = { text: "*", endnoteRef: "e4" };
  let state = chapterState(docFromBlocks([{ kind: "paragraph", id: "p", runs: [half, half, { text: "c" }] }, stars]),
    null, () => new Set(["e4"]));
  state = state.apply(state.tr.delete(0, state.doc.content.size));
  undo(state, (tr) => { state = state.apply(tr); });
  const runs = blocksFromDoc(state.doc).find((b) => b.runs).runs;
  assert.deepEqual(runs.map((r) => r.text), ["**", "c"]);
  assert.notEqual(runs[0].endnoteRef, "e4");
});

// Calls of the note "‡‡" saved as whole calls or as halves an earlier step left apart: given new
// keys, letters that read along as whole signs come back as whole calls, and halves that do not
// join as the editor joins them.
test("a whole call beside the halves of another of its note reads as two calls through new keys", () => {
  const daggers = { kind: "Footnote", id: "n3", marker: "‡‡", content: [{ text: "Paid in salt." }] };
  const whole = { text: "‡‡", footnoteRef: "n3" }, half = { text: "‡", footnoteRef: "n3" };
  const ways = [
    ["put back by an undo", (s) => {
      s = s.apply(s.tr.delete(0, s.doc.content.size));
      let back = s;
      undo(s, (tr) => { back = s.apply(tr); });
      return back;
    }],
    ["under an index mark", (s) => indexed(s, [1, 1 + s.doc.firstChild.textContent.indexOf("ab"), "ix1"])],
    ["renamed", (s) => s.apply(renameNotes(s.tr, new Map([["n3", "n9"]])))],
  ];
  const cases = [
    ["a whole call, then the halves of another", [whole, half, half], "[‡‡][‡‡]ab"],
    ["the halves of a call, then a whole one", [half, half, whole], "[‡‡][‡‡]ab"],
    ["the halves of two calls", [half, half, half, half], "[‡‡][‡‡]ab"],
    ["two whole calls", [whole, whole], "[‡‡][‡‡]ab"],
    // As the editor joins them: the halves of one call, and letters that are no whole number of signs.
    ["the halves of one call", [half, half], "[‡‡]ab"],
    ["a whole call and a half", [whole, half], "[‡‡‡]ab"],
    // A bold letter of the note on either side: where the plain letters' first call begins is unknown.
    ["letters of the note between two bold ones", [{ ...half, bold: true }, half, half, half, half, { ...half, bold: true }], "[‡][‡‡‡‡][‡]ab"],
  ];
  for (const [way, edit] of ways) {
    for (const [name, calls, want] of cases) {
      const doc = docFromBlocks([{ kind: "paragraph", id: "p", runs: [...calls, { text: "ab" }] }, daggers]);
      assert.deepEqual(shown(edit(chapterState(doc, null, () => new Set(["n3"]))).doc), [want], `${name}, ${way}`);
    }
  }
});

test("some of a call's letters under an index mark read as the editor joins them", () => {
  const notes = [{ kind: "Footnote", id: "n3", marker: "‡‡", content: [{ text: "Paid in salt." }] },
    { kind: "Endnote", id: "e4", marker: "**", content: [{ text: "Paid in gold." }] }];
  const daggers = { text: "‡‡", footnoteRef: "n3" }, stars = { text: "**", endnoteRef: "e4" };
  const cases = [
    // Over one letter of a call, then over both: the call reads as one again.
    ["an index mark over a call's letters one by one", [daggers], [[2, 3, "i1"], [1, 3, "i2"]], ["[‡‡]"]],
    // Over the inner halves of two calls: no more calls than the marks cut.
    ["an index mark over the inner halves of two calls", [stars, stars], [[2, 4, "i1"]], ["[*][**][*]"]],
  ];
  for (const [name, runs, marks, want] of cases) {
    const state = indexed(chapterState(docFromBlocks([{ kind: "paragraph", id: "p", runs }, ...notes])), ...marks);
    assert.deepEqual(shown(state.doc), want, name);
  }
});

test("typing beside calls of one note, bold or plain, and its undo keep the calls as they are", () => {
  const stars = { kind: "Endnote", id: "e4", marker: "**", content: [{ text: "Paid in gold." }] };
  const e4 = { text: "**", endnoteRef: "e4" };
  const runsOf = (s) => blocksFromDoc(s.doc).find((b) => b.runs).runs.map((r) => `${r.bold ? "b" : ""}${r.text}|${r.footnoteRef ?? r.endnoteRef ?? ""}`);
  const cases = [
    // "x" taken from between a plain and a bold call, "q" typed after the plain one: the letter
    // joins no call.
    ["a letter typed between a plain and a bold call", [{ text: "a" }, call, { text: "x" }, call, { ...call, bold: true }],
      (s) => { s = s.apply(s.tr.delete(3, 4)); return s.apply(s.tr.insertText("q", 4)); }, ["a|", "*|n1", "*|n1", "q|", "b*|n1"]],
    // A call and a half taken, a letter typed, the typing undone: the calls read as before it.
    ["a deletion and a letter undone", [e4, e4, { text: "y" }, e4, e4], (s) => {
      s = s.apply(s.tr.delete(1, 4).setTime(1));
      s = s.apply(s.tr.insertText("z", 5).setTime(9e9));
      let back = s;
      undo(s, (tr) => { back = s.apply(tr); });
      return back;
    }, ["*|e4", "y|", "**|e4", "**|e4"]],
    // "c" dropped inside the call "**" and the drop undone leaves the call's halves apart; the
    // note renamed, they read as the one call they were.
    ["a call's halves left apart, its note renamed", [e4, { text: "c" }], (s) => {
      s = s.apply(s.tr.delete(3, 4).insert(2, s.schema.text("c")));
      let back = s;
      undo(s, (tr) => { back = s.apply(tr); });
      return back.apply(renameNotes(back.tr, new Map([["e4", "e9"]])));
    }, ["**|e9", "c|"]],
  ];
  for (const [name, runs, edit, want] of cases) {
    const state = edit(chapterState(docFromBlocks([{ kind: "paragraph", id: "p", runs }, star, stars])));
    assert.deepEqual(runsOf(state), want, name);
  }
});

test("a sign call copied or cut through the clipboard goes by the rules of a number call", () => {
  const { document } = parseHTML("<!doctype html><html><body></body></html>");
  const dagger = { kind: "Footnote", id: "n2", marker: "†", content: [{ text: "Paid in iron." }] };
  const one = { kind: "Footnote", id: "n3", marker: "1", content: [{ text: "Paid in coin." }] };
  const tolls = () => [{ kind: "paragraph", id: "p1", runs: [{ text: "Salt" }, call, { text: " was dear; iron" },
    { text: "†", footnoteRef: "n2" }, { text: " too" }, { text: "1", footnoteRef: "n3" }, { text: "." }] }, star, dagger, one,
  { kind: "paragraph", id: "p2", runs: [{ text: "End." }] }];
  const twice = [{ kind: "paragraph", id: "p1", runs: [{ text: "Salt" }, call, call, { text: " dear." }] }, star,
    { kind: "paragraph", id: "p2", runs: [{ text: "End." }] }];
  const end = { kind: "paragraph", id: "p2", runs: [{ text: "End." }] };
  const stopped = [{ kind: "paragraph", id: "p1", runs: [{ text: "x" }, { text: "*.", footnoteRef: "n1" }] }, star, end];
  const doubled = [{ kind: "paragraph", id: "p1", runs: [{ text: "x" }, { text: "‡‡", endnoteRef: "n4" }] },
    { kind: "Endnote", id: "n4", marker: "‡‡", content: [{ text: "Paid in tin." }] }, end];
  const shared = [{ kind: "paragraph", id: "p1", runs: [{ text: "Salt" }, { text: "*", footnoteRef: "x" }, { text: " iron" },
    { text: "†", endnoteRef: "x" }, { text: "." }] }, { ...star, id: "x" }, { kind: "Endnote", id: "x", marker: "†", content: [{ text: "Paid in iron." }] }, end];
  const sharedNumber = [{ kind: "paragraph", id: "p1", runs: [{ text: "Salt" }, { text: "*", footnoteRef: "x" }, { text: " iron" },
    { text: "1", endnoteRef: "x" }, { text: "." }] }, { ...star, id: "x" }, { kind: "Endnote", id: "x", marker: "1", content: [{ text: "Paid in iron." }] }, end];
  // Each chapter as it reads: its paragraphs, then its cards' signs.
  const reading = (doc) => [...shown(doc), blocksFromDoc(doc).filter((b) => b.marker).map((b) => b.marker).join(" ")].join("/");
  // Each row: copy or cut, the words selected in chapter a's first paragraph, the chapter pasted
  // into and the words the paste goes after (in its last paragraph, else its first), then chapters
  // a and b after, and the calls and cards left out.
  const rows = [
    ["copy", "Salt*", "a", "End.", ["Salt[*] was dear; iron[†] too[1]./End.Salt/* † 1", "Flags./"], [1, 0]],
    ["copy", "Salt*", "b", "Flags.", ["Salt[*] was dear; iron[†] too[1]./End./* † 1", "Flags.Salt/"], [1, 0]],
    // Beside its own call: left out, so the two never join as "**".
    ["copy", "*", "a", "Salt*", ["Salt[*] was dear; iron[†] too[1]./End./* † 1", "Flags./"], [1, 0]],
    ["copy", "iron† too1", "b", "Flags.", ["Salt[*] was dear; iron[†] too[1]./End./* † 1", "Flags.iron too/"], [2, 0]],
    ["cut", "Salt*", "a", "End.", [" was dear; iron[†] too[1]./End.Salt[*]/† 1 *", "Flags./"], [0, 0]],
    ["cut", "Salt*", "b", "Flags.", [" was dear; iron[†] too[1]./End./† 1", "Flags.Salt[*]/*"], [0, 0]],
    ["cut", "iron† too1", "b", "Flags.", ["Salt[*] was dear; ./End./*", "Flags.iron[†] too[1]/† 1"], [0, 0]],
    // Two calls of one note side by side, cut together: both come, still two; copied, neither.
    ["cut", "Salt**", "b", "Flags.", [" dear./End./", "Flags.Salt[*][*]/*"], [0, 0], twice],
    ["copy", "Salt**", "a", "End.", ["Salt[*][*] dear./End.Salt/*", "Flags./"], [2, 0], twice],
    // Into another chapter the note's sign is the book's: a call left out loses only its letters,
    // and a letter of a sign that is not the whole sign stays as text.
    ["copy", "*.", "b", "Flags.", ["x[*.]/End./*", "Flags../"], [1, 0], stopped],
    ["copy", "‡", "b", "Flags.", ["x[‡‡]/End./‡‡", "Flags.‡/"], [1, 0], doubled],
    // A footnote and an endnote of one identifier are two notes: each call keeps its own card.
    ["cut", "Salt* iron†", "b", "Flags.", ["./End./", "Flags.Salt[*] iron[†]/* †"], [0, 0], shared],
    ["copy", "Salt* iron†", "a", "End.", ["Salt[*] iron[†]./End.Salt iron/* †", "Flags./"], [2, 0], shared],
    // The endnote's call cut alone, the footnote of its identifier standing: the endnote's card
    // goes with its call, by a sign or a number.
    ["cut", "†", "b", "Flags.", ["Salt[*] iron./End./*", "Flags.[†]/†"], [0, 0], shared],
    ["cut", "1", "b", "Flags.", ["Salt[*] iron./End./*", "Flags.[1]/1"], [0, 0], sharedNumber],
  ];
  const got = [], want = [];
  for (const [how, words, into, after, ends, out, book = tolls()] of rows) {
    const chapters = { a: chapterState(docFromBlocks(book)),
      b: chapterState(docFromBlocks([{ kind: "paragraph", id: "q", runs: [{ text: "Flags." }] }])) };
    const from = placeOf(chapters.a.doc, 0, words);
    const selected = chapters.a.apply(chapters.a.tr.setSelection(TextSelection.create(chapters.a.doc, from, from + words.length)));
    const box = document.createElement("div");
    box.appendChild(clipboardWriter(() => (how === "cut" ? selected.doc : null)).serializeFragment(selected.selection.content().content, { document }));
    if (how === "cut") chapters.a = selected.apply(selected.tr.deleteSelection().setMeta("uiEvent", "cut"));
    const { html, cards } = carriedCards(box.innerHTML, document);
    const read = document.createElement("div");
    read.innerHTML = html;
    const target = chapters[into];
    let paragraph = target.doc.childCount - 1;
    if (!target.doc.child(paragraph).textContent.includes(after)) paragraph = 0;
    const at = placeOf(target.doc, paragraph, after) + after.length;
    const state = target.apply(target.tr.setSelection(TextSelection.create(target.doc, at)));
    const other = blocksFromDoc(chapters[into === "a" ? "b" : "a"].doc);
    const pasted = pasteWithNotes(state, DOMParser.fromSchema(schema).parseSlice(read, { preserveWhitespace: true }),
      { carried: cards, outside: recordsHeld(other) });
    const tr = state.tr.replaceSelection(pasted.slice).setMeta("uiEvent", "paste");
    placePastedNotes(tr, state.doc, pasted.placing, pasted.kinds);
    chapters[into] = state.apply(tr);
    got.push([how, words, into, reading(chapters.a.doc), reading(chapters.b.doc), pasted.dropped, pasted.cards]);
    want.push([how, words, into, ...ends, ...out]);
  }
  assert.deepEqual(got, want);
});

test("a sign call of a note in no chapter of the book is left out, its words kept where they are more than a sign", () => {
  const flags = [{ kind: "paragraph", id: "q", runs: [{ text: "Flags." }] }];
  // A chapter whose note of that identifier is an endnote: a footnote's call calls nothing there.
  const endnote = [...flags, { kind: "Endnote", id: "gone", marker: "*", content: [{ text: "Elsewhere." }] }];
  const got = [], want = [];
  for (const [run, stays, bold = false, book = flags] of [
    [{ text: "*", footnoteRef: "gone" }, ""],
    [{ text: " ‡‡ ", endnoteRef: "gone" }, "  "],
    // Only the sign goes: the stop after it is the author's.
    [{ text: "†.", footnoteRef: "gone" }, "."],
    [{ text: ".", footnoteRef: "gone" }, "."],
    [{ text: "see the note", footnoteRef: "gone" }, "see the note"],
    [{ text: "*", footnoteRef: "gone", italic: true }, ""],
    // The call's other keys were the call's: its words stay plain.
    [{ text: "ibid.", footnoteRef: "gone", styleRef: "Quote" }, "ibid."],
    // A sign is a run of one of the signs notes are marked by; other letters are the author's.
    [{ text: "††.", footnoteRef: "gone" }, "."],
    [{ text: "«Salt»", footnoteRef: "gone" }, "«Salt»"],
    [{ text: "— said he", footnoteRef: "gone" }, "— said he"],
    [{ text: "(a)", footnoteRef: "gone" }, "(a)"],
    [{ text: "[1]", footnoteRef: "gone" }, "[1]"],
    [{ text: "*†", footnoteRef: "gone" }, "*†"],
    // One call "**", its first letter made bold in the editor: one call left out, no letter of it left.
    [{ text: "** ", footnoteRef: "gone" }, " ", true],
    [{ text: "*", footnoteRef: "gone" }, "", false, endnote],
    [{ text: "1", footnoteRef: "gone" }, "", false, endnote],
  ]) {
    const into = EditorState.create({ doc: docFromBlocks(book) });
    let source = docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "Salt" }, run, { text: " was dear." }] }]);
    if (bold) source = EditorState.create({ doc: source }).tr.addMark(5, 6, schema.marks.bold.create()).doc;
    const slice = source.slice(1, 1 + 4 + run.text.length + 10);
    const pasted = pastedCalls(into, slice, { from: 7, to: 7 });
    const doc = into.apply(into.tr.replaceWith(7, 7, pasted.slice.content)).doc;
    got.push([run.text, shown(doc)[0], pasted.dropped]);
    want.push([run.text, `Flags.Salt${stays} was dear.`, 1]);
  }
  assert.deepEqual(got, want);
});

test("a call pasted from elsewhere brings its note's keys only", () => {
  const { document } = parseHTML("<!doctype html><html><body></body></html>");
  const keys = (ref) => JSON.stringify({ footnoteRef: ref, href: "javascript:alert(1)", commentRef: "c9", styleRef: "Nope" });
  const got = [], want = [];
  for (const [html, runs] of [
    // Of a note in no chapter: left out, its words plain.
    [`<span data-sign-call='${keys("zz")}'>see</span>`, [{ text: "Flags.see tail" }]],
    [`<span data-sign-call='${keys("n1")}'>*</span>`, [{ text: "Flags." }, { text: "*", footnoteRef: "n1" }, { text: " tail" }]],
    [`<span data-note-call='${keys("n1")}'>1</span>`, [{ text: "Flags." }, { text: "1", footnoteRef: "n1", commentRef: "c9", styleRef: "Nope" }, { text: " tail" }]],
    // A flag set is the editor's mark, never a key; one held false is the call's own record.
    [`<span data-note-call='${JSON.stringify({ footnoteRef: "n1", bold: true, italic: false, underline: "yes" })}'>1</span>`,
      [{ text: "Flags." }, { text: "1", footnoteRef: "n1", italic: false }, { text: " tail" }]],
  ]) {
    const book = [{ kind: "paragraph", id: "q", runs: [{ text: "Flags." }] }, star];
    const blank = chapterState(docFromBlocks(book));
    const state = blank.apply(blank.tr.setSelection(TextSelection.create(blank.doc, 7)));
    const read = document.createElement("div");
    read.innerHTML = `<p>${html} tail</p>`;
    const pasted = pasteWithNotes(state, DOMParser.fromSchema(schema).parseSlice(read, { preserveWhitespace: true }), { outside: recordsHeld([]) });
    const saved = blocksFromDoc(state.apply(state.tr.replaceSelection(pasted.slice)).doc);
    got.push([html, blocksFromDoc(docFromBlocks(saved))[0].runs]);
    want.push([html, runs]);
  }
  assert.deepEqual(got, want);
});
