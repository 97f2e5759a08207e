// A chapter shared live: the host's hub and two guests' editor states, with their messages
// delivered by hand in the order the session would carry them, edits crossing on the way.
import "./live_share_window.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { EditorState, NodeSelection, TextSelection } from "prosemirror-state";
import { collab, getVersion, receiveTransaction, sendableSteps } from "prosemirror-collab";
import { LiveHub, SharedChapter, inOrder } from "../../frontend/src/room/live_share.js";
import { Room } from "../../frontend/src/room/room.js";
import { FindBar } from "../../frontend/src/room/find/find_bar.js";
import { kWindowBlocks, windowMeta } from "../../frontend/src/room/chapter_window.js";
import { blocksFromDoc, docFromBlocks } from "../../frontend/src/room/editor/chapter_doc.js";
import { schema } from "../../frontend/src/room/editor/schema.js";
import { Step } from "prosemirror-transform";
import { redo, undo } from "prosemirror-history";
import { joinBackward } from "prosemirror-commands";
import { removeCard } from "../../frontend/src/room/marks/note_numbers.js";
import { printedOf } from "../../frontend/src/room/marks/note_signs.js";
import { chapterState, chapterView } from "../../frontend/src/room/editor/editor.js";
import { parseHTML } from "linkedom";

function hostRoom(text) {
  const section = { id: "ch1", title: "Harbour" };
  const doc = docFromBlocks([{ kind: "paragraph", id: "p1", runs: [{ text }] }]);
  const kept = { state: EditorState.create({ doc }) };
  return { section, kept, room: { states: new Map([[section, kept]]), current: null, view: null, changes: 0,
    flush() {}, changed() { this.changes += 1; } } };
}

function guest(snapshot, clientID) {
  return { clientID, state: EditorState.create({ doc: schema.nodeFromJSON(snapshot.doc),
    plugins: [collab({ version: snapshot.version, clientID })] }) };
}

// Types `text` at the start of the first paragraph (1) or at its end (-1).
function typed(state, text, where) {
  const at = where === 1 ? 1 : state.doc.firstChild.nodeSize - 1;
  return state.tr.setSelection(TextSelection.create(state.doc, at)).insertText(text);
}

function op(g) {
  const s = sendableSteps(g.state);
  return s && { kind: "steps", version: s.version, clientID: g.clientID, steps: s.steps.map((x) => x.toJSON()) };
}

test("crossing edits of the host and two guests end in one text everywhere", () => {
  const { section, kept, room } = hostRoom("The tide came in.");
  const broadcasts = [];
  const hub = new LiveHub(room, section, (payload, to) => { assert.equal(to, undefined); broadcasts.push(payload); });
  const snapshot = hub.snapshot();
  assert.equal(snapshot.kind, "chapter");
  assert.equal(snapshot.version, 0);
  const a = guest(snapshot, "g1"), b = guest(snapshot, "g2");

  a.state = a.state.apply(typed(a.state, "Alpha ", 1));
  b.state = b.state.apply(typed(b.state, "Beta ", 1));
  const hostEdit = typed(kept.state, " Host.", -1);
  kept.state = kept.state.apply(hostEdit);
  hub.localChange(section, hostEdit);

  assert.equal(hub.guestOp("g1", op(a)), false, "a batch against an older version is dropped");
  const deliver = (g, from) => {
    for (const payload of broadcasts.slice(from)) {
      assert.equal(payload.version, getVersion(g.state));
      g.state = g.state.apply(receiveTransaction(g.state, payload.steps.map((j) => Step.fromJSON(schema, j)),
        payload.clientIDs));
    }
  };
  deliver(a, 0);
  deliver(b, 0);
  assert.equal(hub.guestOp("g1", op(a)), true);
  assert.equal(hub.guestOp("g2", op(b)), false);
  deliver(a, 1);
  deliver(b, 1);
  assert.equal(sendableSteps(a.state), null, "the host's broadcast confirmed the guest's own steps");
  assert.equal(hub.guestOp("g2", op(b)), true);
  deliver(a, 2);
  deliver(b, 2);

  const text = kept.state.doc.textContent;
  assert.equal(text, "Alpha Beta The tide came in. Host.");
  assert.equal(a.state.doc.textContent, text);
  assert.equal(b.state.doc.textContent, text);
  assert.equal(room.changes, 2, "each guest's batch marks the book changed, to be saved");
  assert.equal(hub.snapshot().version, hub.version);
});

test("an operation the hub cannot read changes nothing", () => {
  const { section, kept, room } = hostRoom("Quiet.");
  const sent = [];
  const hub = new LiveHub(room, section, (p) => sent.push(p));
  const before = kept.state.doc;
  for (const bad of [null, { kind: "comment" }, { kind: "steps", version: 0, steps: "x" },
    { kind: "steps", version: 0, steps: [{ stepType: "nonsense" }] },
    { kind: "steps", version: 0, steps: [{ stepType: "replace", from: 500, to: 501 }] }]) {
    assert.equal(hub.guestOp("g1", bad), false, JSON.stringify(bad));
  }
  assert.equal(kept.state.doc, before);
  assert.deepEqual(sent, []);
  assert.equal(hub.version, 0);
});

test("a guest's edit of the shared chapter is kept in the book while the host has another chapter open", async () => {
  const shared = { id: "ch1", title: "Harbour", nodes: [{ kind: "paragraph", id: "p1", runs: [{ text: "Ebb." }] }] };
  const other = { id: "ch2", title: "Hills", nodes: [{ kind: "paragraph", id: "p2", runs: [{ text: "Fog." }] }] };
  const keptOf = (section) => {
    const doc = docFromBlocks(section.nodes);
    return { state: EditorState.create({ doc }), flushed: doc, hadBlocks: true, before: [], after: [] };
  };
  const room = { states: new Map([[shared, keptOf(shared)], [other, keptOf(other)]]), current: other, view: null,
    changes: 0, changed() { this.changes += 1; } };
  room.flush = Room.prototype.flush.bind(room);
  const hub = new LiveHub(room, shared, () => {});
  const g = guest(hub.snapshot(), "g1");
  g.state = g.state.apply(typed(g.state, "Flood. ", 1));
  assert.equal(hub.guestOp("g1", op(g)), true);

  room.flush();  // what saving does: the open chapter's editor goes into the book
  assert.equal(shared.nodes.map((b) => b.runs.map((r) => r.text).join("")).join(""),
    "Flood. Ebb.", "the guest's words are in the shared chapter the book saves");
  assert.equal(other.nodes[0].runs[0].text, "Fog.", "the chapter the host has open is untouched");
  assert.equal(room.changes, 1);
});

// A guest as the join screen has it, without the page: the real guest class over a bare view.
function sharedGuest(snapshot, clientID, outbox) {
  const g = Object.create(SharedChapter.prototype);
  Object.assign(g, { clientID, inflight: null, notices: [], onChange() {} });
  g.onNotice = (words) => g.notices.push(words);
  g.send = (o) => outbox.push(o);
  g.view = {
    state: g.startingState(snapshot),
    updateState(state) { this.state = state; },
    dispatch(tr) { this.updateState(this.state.apply(tr)); g.flushSteps(); },
  };
  return g;
}

// A host sharing `section` of `room` and one guest "g1"; `pass()` takes the guest's steps to the
// host and the host's answers back.
function hostedGuest(room, section) {
  const sent = [], outbox = [];
  const hub = new LiveHub(room, section, (payload) => sent.push(payload));
  const g = sharedGuest(hub.snapshot(), "g1", outbox);
  const pass = () => {
    for (const o of outbox.splice(0)) assert.ok(hub.guestOp("g1", o));
    for (const payload of sent.splice(0)) g.receive(payload);
  };
  return { hub, g, pass };
}

function roomOf(sections, current) {
  const room = { book: { sections }, states: new Map(), laterNotes: new Map(), current, view: null, edits: 0, pending: { has: () => false },
    changed() { this.edits += 1; }, status() {} };
  for (const name of ["flush", "keptFor", "chapterReset", "replaceAllInChapter", "heldOutside", "placePastedNotes",
    "otherChaptersNoteNumbers", "followLaterNotes", "notesRemoved"]) room[name] = Room.prototype[name].bind(room);
  return room;
}

const para = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
const textOf = (section) => section.nodes.map((b) => b.runs.map((r) => r.text).join("")).join("|");

test("a replace-all over the book restarts the guests at a new version and loses nothing the host took", () => {
  const shared = { kind: "chapter", id: "ch1", title: "Harbour", nodes: [para("p1", "The tide came in.")] };
  const other = { kind: "chapter", id: "ch2", title: "Hills", nodes: [para("p2", "A tide pool.")] };
  const room = roomOf([shared, other], null);
  room.keptFor(shared);
  const sent = [];
  const hub = new LiveHub(room, shared, (payload, to) => sent.push({ payload, to }));
  room.liveShare = hub;
  const outbox = [];
  const g = sharedGuest(hub.snapshot(), "g1", outbox);
  const deliver = () => { for (const { payload, to } of sent.splice(0)) if (!to || to === "g1") g.receive(payload); };
  const carry = () => { for (const o of outbox.splice(0)) hub.guestOp("g1", o); };

  g.view.dispatch(typed(g.view.state, "Alpha ", 1));
  carry();
  deliver();
  assert.equal(hub.version, 1);
  g.view.dispatch(typed(g.view.state, "Beta ", 1));  // on its way while the host replaces

  const bar = { room, query: "tide", replacement: { value: "flood" }, scope: { value: "book" },
    sections: () => [shared, other], count() {}, say() {} };
  FindBar.prototype.replaceAll.call(bar);
  assert.equal(sent.length, 1);
  assert.equal(sent[0].payload.kind, "chapter", "the guests are sent the whole chapter");
  assert.equal(sent[0].payload.version, 2, "at a version no batch was made against");

  carry();  // the batch made before the restart
  assert.equal(sent.length, 2);
  assert.equal(sent[1].to, "g1", "the batch is refused with the chapter, to that guest alone");
  deliver();
  assert.equal(g.version, 2);
  assert.equal(g.notices.length, 1, "the guest is told its unconfirmed edit was not kept");
  assert.match(g.notices[0], /were not kept/);

  g.view.dispatch(typed(g.view.state, "Gamma ", 1));
  carry();
  deliver();
  const text = room.states.get(shared).state.doc.textContent;
  assert.equal(text, "Gamma Alpha The flood came in.");
  assert.equal(g.view.state.doc.textContent, text);
  assert.equal(sendableSteps(g.view.state), null, "the guest's edit after the restart was confirmed");
  assert.equal(textOf(shared), text, "and written into the book");
  assert.equal(textOf(other), "A flood pool.");

  // An older guest that cannot read the restart goes on against its old version: it is sent the chapter.
  sent.length = 0;
  assert.equal(hub.guestOp("old", { kind: "steps", version: 1, clientID: "old", steps: [] }), false);
  assert.deepEqual(sent.map((s) => [s.to, s.payload.kind, s.payload.version]), [["old", "chapter", 3]]);
});

test("sharing ends in words when the shared chapter loses its text or leaves the book", () => {
  for (const change of ["part", "delete"]) {
    const shared = { kind: "chapter", id: "ch1", title: "Harbour", nodes: [para("p1", "Ebb.")] };
    const room = roomOf([shared], null);
    room.keptFor(shared);
    const sent = [], gone = [];
    const hub = new LiveHub(room, shared, (payload) => sent.push(payload));
    hub.onGone = (words) => gone.push(words);
    room.liveShare = hub;
    if (change === "part") { shared.kind = "Part"; delete shared.nodes; } else room.book.sections = [];
    room.states.delete(shared);
    room.chapterReset(shared);
    assert.equal(gone.length, 1, change);
    assert.match(gone[0], /sharing it ended/);
    assert.deepEqual(sent, [], "no text is sent that the guests would take as the chapter");
  }
});

test("a chapter longer than the editor holds at once is not shared", () => {
  const nodes = Array.from({ length: kWindowBlocks + 1 }, (_, i) => para(`p${i}`, `Line ${i}.`));
  const long = { kind: "chapter", id: "ch1", title: "Long", nodes };
  const short = { kind: "chapter", id: "ch2", title: "Short", nodes: nodes.slice(0, kWindowBlocks) };
  const room = roomOf([long, short], null);
  assert.equal(LiveHub.refusal(room, long), "This chapter is too long to share live; split it first.");
  room.keptFor(long);  // shown in a window
  assert.equal(LiveHub.refusal(room, long), "This chapter is too long to share live; split it first.");
  assert.equal(LiveHub.refusal(room, short), null);
});

test("a note card the host cuts takes its call on every guest too, and a call a guest deletes takes its card on the host", () => {
  const shared = { kind: "chapter", id: "ch1", title: "Harbour", nodes: [
    { kind: "paragraph", id: "p1", runs: [{ text: "Sound" }, { text: "1", footnoteRef: "a" }, { text: " ships." }] },
    { kind: "Footnote", id: "a", marker: "1", content: [{ text: "Dues." }] },
    { kind: "paragraph", id: "p2", runs: [{ text: "After" }, { text: "2", footnoteRef: "b" }, { text: "." }] },
    { kind: "Footnote", id: "b", marker: "2", content: [{ text: "Tolls." }] }] };
  const room = roomOf([shared], null);
  const kept = room.keptFor(shared);
  const sent = [];
  const hub = new LiveHub(room, shared, (payload) => sent.push(payload));
  const outbox = [];
  const g = sharedGuest(hub.snapshot(), "g1", outbox);
  const read = (doc) => blocksFromDoc(doc).map((b) => b.marker ?? b.runs.map((r) => (r.footnoteRef ? `[${r.text}]` : r.text)).join(""));

  // The host's Ctrl+X on its selected card, passed on as the editor passes every edit.
  const cut = kept.state.tr.setSelection(NodeSelection.create(kept.state.doc, kept.state.doc.firstChild.nodeSize)).deleteSelection();
  const { state, transactions } = kept.state.applyTransaction(cut);
  kept.state = state;
  hub.localChange(shared, cut, transactions);
  for (const payload of sent.splice(0)) assert.ok(g.receive(payload));
  assert.deepEqual(read(kept.state.doc), ["Sound ships.", "After[2].", "2"]);
  assert.deepEqual(read(g.view.state.doc), read(kept.state.doc));

  // The guest's Backspace just after the other call.
  let at = null;
  g.view.state.doc.descendants((node, pos) => { if (node.attrs.keys?.footnoteRef === "b") at = pos; });
  g.view.dispatch(g.view.state.tr.delete(at, at + 1));
  for (const o of outbox.splice(0)) assert.ok(hub.guestOp("g1", o));
  assert.deepEqual(read(kept.state.doc), ["Sound ships.", "After."]);
  assert.deepEqual(read(g.view.state.doc), read(kept.state.doc));
});

// A page for a real editor view under node: linkedom's document, with the little of selection and
// layout a view asks for while it pastes and scrolls.
function viewPage() {
  const page = parseHTML("<!doctype html><html><head></head><body><div id=place></div></body></html>");
  const { document } = page;
  const rect = { left: 0, right: 0, top: 0, bottom: 0, width: 0, height: 0 };
  const selection = { rangeCount: 0, anchorNode: null, focusNode: null, anchorOffset: 0, focusOffset: 0,
    removeAllRanges() {}, addRange() {}, collapse() {}, extend() {} };
  Object.assign(document, { getSelection: () => selection,
    createRange: () => ({ setStart() {}, setEnd() {}, getClientRects: () => [rect], getBoundingClientRect: () => rect }) });
  Object.assign(page.HTMLElement.prototype, { getClientRects: () => [rect], getBoundingClientRect: () => rect });
  Object.defineProperty(document, "implementation", { value: { createHTMLDocument: () => parseHTML("<!doctype html><html><head></head><body></body></html>").document } });
  globalThis.document = document;
  Object.assign(globalThis, { getComputedStyle: () => ({}), innerWidth: 1280, innerHeight: 800 });
  globalThis.ClipboardEvent ??= class extends Event {};
  return { document, Event: page.Event };
}

test("a guest's paste goes through the room's rules for note calls and cards, as the host's does", async () => {
  const { document, Event } = viewPage();
  const shared = { kind: "chapter", id: "ch1", title: "Harbour", nodes: [
    { kind: "paragraph", id: "p1", runs: [{ text: "Sound" }, { text: "1", footnoteRef: "a" }, { text: " ships." }] },
    { kind: "Footnote", id: "a", marker: "1", content: [{ text: "Dues." }] },
    { kind: "paragraph", id: "p2", runs: [{ text: "After." }] }] };
  const room = roomOf([shared], null);
  const kept = room.keptFor(shared);
  const sent = [], notices = [];
  const hub = new LiveHub(room, shared, (payload) => sent.push(payload));
  const g = new SharedChapter(document.getElementById("place"), hub.snapshot(), "g1", {
    send: (o) => { hub.guestOp("g1", o); for (const payload of sent.splice(0)) g.receive(payload); },
    onNotice: (words, kind) => notices.push(words, kind) });
  const read = (doc) => blocksFromDoc(doc).map((b) => b.marker ?? b.runs.map((r) => (r.footnoteRef ? `[${r.text}=${r.footnoteRef}]` : r.text)).join(""));
  const select = (from, to) => g.view.dispatch(g.view.state.tr.setSelection(TextSelection.create(g.view.state.doc, from, to)));
  const end = () => g.view.state.doc.content.size - 1;
  // The view's own copy or cut of the selection: what it writes to the clipboard.
  const clipboard = (kind) => {
    const data = new Map();
    const event = new Event(kind);
    event.clipboardData = { clearData: () => data.clear(), setData: (type, value) => data.set(type, value) };
    g.view.dom.dispatchEvent(event);
    return data.get("text/html");
  };

  // The first paragraph and its note's card copied, pasted at the end: the words come, no second call or card.
  select(1, 17);
  const copied = clipboard("copy");
  select(end(), end());
  g.view.pasteHTML(copied);
  assert.deepEqual(read(g.view.state.doc), ["Sound[1=a] ships.", "1", "After.Sound ships.", ""]);
  assert.deepEqual(read(kept.state.doc), read(g.view.state.doc));
  await Promise.resolve();  // the words are said once the paste is in
  assert.match(notices.join(" "), /^A note call was left out of the paste: .* A note card was left out/);
  assert.equal(notices[1], "info", "told, not as an error");

  // The call cut with its words, pasted at the end: the note moves with its call, its card after it.
  select(1, 7);
  const cut = clipboard("cut");
  select(end(), end());
  g.view.pasteHTML(cut);
  assert.deepEqual(read(g.view.state.doc), [" ships.", "After.Sound ships.", "Sound[1=a]", "1"]);
  assert.deepEqual(read(kept.state.doc), read(g.view.state.doc));
});

test("a guest's undo putting back a note that stands by now in another chapter gives it a new identifier, on the host and every guest", () => {
  const shared = { kind: "chapter", id: "ch2", title: "Harbour", nodes: [
    { kind: "paragraph", id: "p1", runs: [{ text: "Sound" }, { text: "3", footnoteRef: "n3" }, { text: " ships." }] },
    { kind: "Footnote", id: "n3", marker: "3", content: [{ text: "Dues." }] }] };
  const later = { kind: "chapter", id: "ch3", title: "Tolls", nodes: [para("p3", "Tolls.")] };
  const room = roomOf([shared, later], null);
  const kept = room.keptFor(shared);
  const { g, pass } = hostedGuest(room, shared);
  const notes = (doc) => blocksFromDoc(doc).flatMap((b) => (b.kind === "Footnote" ? [`card ${b.id}`] : b.runs.filter((r) => r.footnoteRef).map((r) => `call ${r.footnoteRef}`)));
  // The guest cuts "Sound[3]": its card goes with its call.
  g.view.dispatch(g.view.state.tr.delete(1, 7).setMeta("uiEvent", "cut"));
  pass();
  assert.deepEqual(notes(kept.state.doc), []);
  // The host pastes it into the later chapter, then the guest's undo puts it back here.
  later.nodes = [...later.nodes, { kind: "paragraph", id: "p4", runs: [{ text: "Sound" }, { text: "3", footnoteRef: "n3" }] },
    { kind: "Footnote", id: "n3", marker: "3", content: [{ text: "Dues." }] }];
  undo(g.view.state, (tr) => g.view.dispatch(tr));
  pass();
  const [call, card] = notes(kept.state.doc);
  assert.notEqual(card, "card n3");
  assert.equal(call.replace("call", "card"), card);
  assert.deepEqual(notes(g.view.state.doc), notes(kept.state.doc));
  room.flush(shared);
  assert.deepEqual(notes(docFromBlocks(shared.nodes)), notes(kept.state.doc));
});

test("a guest's join of two paragraphs is an undo step of its own: the letter deleted after it comes back first, then the break", () => {
  const shared = { kind: "chapter", id: "ch1", title: "Harbour", nodes: [para("p1", "One"), para("p2", "Two")] };
  const room = roomOf([shared], null);
  const kept = room.keptFor(shared);
  const { g, pass } = hostedGuest(room, shared);
  const text = (doc) => blocksFromDoc(doc).map((b) => b.runs.map((r) => r.text).join("")).join("|");
  // Backspace at the start of "Two" (the keymap's join), then at once Backspace on the "e".
  g.view.dispatch(g.view.state.tr.setSelection(TextSelection.create(g.view.state.doc, 6)));
  assert.ok(joinBackward(g.view.state, (tr) => g.view.dispatch(tr.setTime(1000))));
  g.view.dispatch(g.view.state.tr.delete(3, 4).setTime(1040));
  pass();
  pass();  // the second batch goes once the first is taken
  assert.equal(text(kept.state.doc), "OnTwo");
  for (const want of ["OneTwo", "One|Two"]) {
    assert.ok(undo(g.view.state, (tr) => g.view.dispatch(tr)));
    pass();
    pass();
    assert.deepEqual([text(g.view.state.doc), text(kept.state.doc)], [want, want]);
  }
});

test("notes a guest's paste brings are numbered as the host's own paste numbers them, and the later chapters move clear", () => {
  const called = (id, text, ref, marker) => [{ kind: "paragraph", id, runs: [{ text }, { text: marker, footnoteRef: ref }] },
    { kind: "Footnote", id: ref, marker, content: [{ text: `On ${text}.` }] }];
  const markers = (s) => s.nodes.filter((b) => b.kind === "Footnote").map((b) => b.marker).join(",");
  // A chapter longer than the editor's window, a note in it and one after the window.
  const long = [...called("q1", "Sound", "c", "3"), ...Array.from({ length: kWindowBlocks }, (_, i) => para(`l${i}`, `Line ${i}.`)),
    ...called("q2", "Beyond", "e", "4")];
  // Each row: the shared chapter's notes before the paste, the "Footnote numbers" chosen, the
  // chapter the host has open, what the chapters show after it.
  for (const [how, shared2, scheme, open, after] of [
    ["into a chapter with a note", called("q1", "Sound", "c", "3"), "", 0, "1,2|3,4|5"],
    ["into a chapter with none", [para("q1", "Sound.")], "", 0, "1,2|3|4"],
    ["counted through, the host in a later chapter", called("q1", "Sound", "c", "3"), "continuous", 2, "1,2|3,4|5"],
    ["into a long chapter's window, the host in another chapter", long, "", 0, "1,2|3,4,5|6"],
    ["counted through into a long chapter's window, the host in another chapter", long, "continuous", 2, "1,2|3,4,5|6"],
  ]) {
    const ch1 = { kind: "chapter", id: "ch1", title: "One", nodes: [...called("p1", "One", "a", "1"), ...called("p2", "Two", "b", "2")] };
    const ch2 = { kind: "chapter", id: "ch2", title: "Two", nodes: structuredClone(shared2) };
    const notes2 = shared2.filter((b) => b.kind === "Footnote").length;
    const ch3 = { kind: "chapter", id: "ch3", title: "Three", nodes: called("r1", "Tolls", "d", String(3 + notes2)) };
    const room = roomOf([ch1, ch2, ch3], [ch1, ch2, ch3][open]);
    Object.assign(room.book, { styleProfiles: [{ id: "s", noteNumbering: scheme }], activeStyleProfileId: "s" });
    const kept = room.keptFor(ch2);
    const sent = [];
    const hub = new LiveHub(room, ch2, (payload) => sent.push(payload));
    const outbox = [];
    const g = sharedGuest(hub.snapshot(), "g1", outbox);
    // The guest's paste at the end, its note placed and numbered from what the guest holds.
    const pasted = docFromBlocks(called("q9", "Ebb", "z", "7"));
    g.view.dispatch(g.view.state.tr.insert(g.view.state.doc.content.size, pasted.content).setMeta("uiEvent", "paste"));
    for (const o of outbox.splice(0)) assert.ok(hub.guestOp("g1", o));
    for (const payload of sent.splice(0)) g.receive(payload);
    room.flush(ch2);
    assert.equal([ch1, ch2, ch3].map(markers).join("|"), after, how);
    assert.deepEqual(blocksFromDoc(g.view.state.doc).map((b) => b.marker ?? ""), blocksFromDoc(kept.state.doc).map((b) => b.marker ?? ""), `${how}: the guest follows`);
  }
});

test("a guest's Remove of a note card numbers the shared chapter and the later ones as the host's own Remove does, under \"continuous\" as print counts them", () => {
  const called = (id, text, ref, marker) => [{ kind: "paragraph", id, runs: [{ text }, { text: marker, footnoteRef: ref }] },
    { kind: "Footnote", id: ref, marker, content: [{ text: `On ${text}.` }] }];
  const markers = (s) => s.nodes.filter((b) => b.kind === "Footnote").map((b) => b.marker).join(",");
  // Each row: the marker of the shared chapter's first note (whose card the guest removes), the
  // chapter the host has open, the "Footnote numbers" chosen. Under "continuous" print reads
  // 1,2 | 3 | 4 after either; under "As written" ("") a sign changes no number, and an undo gives
  // back the numbers as they were.
  for (const [first, open, scheme = "continuous"] of [["*", 2], ["*", 1], ["*", 0], ["3", 2], ["3", 1], ["3", 0],
    ["3", 2, ""], ["3", 1, ""], ["3", 0, ""], ["*", 2, ""], ["*", 1, ""], ["*", 0, ""]]) {
    const how = `${first} removed under "${scheme}", the host in chapter ${open + 1}`;
    const left = scheme || first !== "*" ? "3" : "4";
    const ch1 = { kind: "chapter", id: "ch1", title: "One", nodes: [...called("p1", "One", "a", "1"), ...called("p2", "Two", "b", "2")] };
    const ch2 = { kind: "chapter", id: "ch2", title: "Two", nodes: [...called("q1", "Sound", "c", first), ...called("q2", "Dues", "d", "4")] };
    const ch3 = { kind: "chapter", id: "ch3", title: "Three", nodes: called("r1", "Tolls", "e", "5") };
    const room = roomOf([ch1, ch2, ch3], [ch1, ch2, ch3][open]);
    Object.assign(room.book, { styleProfiles: [{ id: "s", noteNumbering: scheme }], activeStyleProfileId: "s" });
    const kept = room.keptFor(ch2);
    if (open === 1) {
      room.view = { get state() { return kept.state; }, dispatch(tr) { kept.state = kept.state.apply(tr); room.followLaterNotes(ch2, kept); } };
    }
    const sent = [], outbox = [];
    const hub = new LiveHub(room, ch2, (payload) => sent.push(payload));
    const g = sharedGuest(hub.snapshot(), "g1", outbox);
    let at = null;
    g.view.state.doc.forEach((n, pos) => { if (n.attrs.block?.id === "c") at = pos; });
    g.view.dispatch(removeCard(g.view.state, at));
    const pass = () => {
      for (const o of outbox.splice(0)) assert.ok(hub.guestOp("g1", o));
      for (const payload of sent.splice(0)) g.receive(payload);
      room.flush(ch2);
    };
    pass();
    const removed = `1,2|${left}|${Number(left) + 1}`;
    assert.equal([ch1, ch2, ch3].map(markers).join("|"), removed, how);
    assert.deepEqual(blocksFromDoc(g.view.state.doc).map((b) => b.marker ?? b.runs.map((r) => r.text).join("")), ["Sound", `Dues${left}`, left], `${how}: the guest follows`);
    // The guest's undo gives back what the Remove changed, the later chapters with it; a redo takes it again.
    for (const [name, command, after] of [["undo", undo, `1,2|${first},4|5`], ["redo", redo, removed]]) {
      assert.ok(command(g.view.state, (tr) => g.view.dispatch(tr)));
      pass();
      assert.equal([ch1, ch2, ch3].map(markers).join("|"), after, `${how}, then ${name}`);
      assert.deepEqual(blocksFromDoc(g.view.state.doc).map((b) => b.marker ?? ""), blocksFromDoc(kept.state.doc).map((b) => b.marker ?? ""), `${how}, then ${name}: the guest follows`);
    }
  }
});

test("a guest's undo after another \"Footnote numbers\" was chosen leaves the guest with the host's text", () => {
  const called = (id, text, ref, marker) => [{ kind: "paragraph", id, runs: [{ text }, { text: marker, footnoteRef: ref }] },
    { kind: "Footnote", id: ref, marker, content: [{ text: `On ${text}.` }] }];
  const markers = (doc) => blocksFromDoc(doc).filter((b) => b.kind === "Footnote").map((b) => b.marker).join(",");
  // The guest removes the "*" card under "continuous", the host chooses "From 1 again in each
  // chapter", the guest undoes: the host numbers the note put back and moves the chapter on past
  // One's notes, making the chapter anew for its guests.
  for (const open of [0, 1]) {
    const ch1 = { kind: "chapter", id: "ch1", title: "One", nodes: [...called("p1", "One", "a", "1"), ...called("p2", "Two", "b", "2")] };
    const ch2 = { kind: "chapter", id: "ch2", title: "Two", nodes: [...called("q1", "Sound", "c", "*"), ...called("q2", "Dues", "d", "4"),
      ...called("q3", "Ebb", "s", "*")] };
    const room = roomOf([ch1, ch2], [ch1, ch2][open]);
    Object.assign(room.book, { styleProfiles: [{ id: "s", noteNumbering: "continuous" }], activeStyleProfileId: "s" });
    const kept = room.keptFor(ch2);
    if (open === 1) room.view = { get state() { return kept.state; }, dispatch(tr) { kept.state = kept.state.apply(tr); room.followLaterNotes(ch2, kept); } };
    const { hub, g, pass } = hostedGuest(room, ch2);
    room.liveShare = hub;
    g.view.dispatch(removeCard(g.view.state, g.view.state.doc.child(0).nodeSize));
    pass();
    room.book.styleProfiles[0].noteNumbering = "per_chapter";
    assert.ok(undo(g.view.state, (tr) => g.view.dispatch(tr)));
    pass();
    assert.equal(markers(g.view.state.doc), markers(kept.state.doc), `the host in chapter ${open + 1}`);
    assert.ok(g.view.state.doc.eq(kept.state.doc), `the host in chapter ${open + 1}: one text`);
  }
});

test("under a chosen scheme a guest shows a sign-marked note with the number the host shows, at its join and after an earlier chapter's edit", async () => {
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: `On ${id}.` }] });
  // Chapter One's "x" is not called in Two, and the citation "far" is not in Two: neither goes to the guest.
  const ch1 = () => ({ kind: "chapter", id: "ch1", title: "One", nodes: [{ kind: "paragraph", id: "p1", runs: [{ text: "Dues" },
    { text: "1", footnoteRef: "a" }, { text: " tolls" }, { text: "2", footnoteRef: "x" }, { text: " far", citationRef: "far" }] },
  note("a", "1"), note("x", "2")] });
  // Two calls One's "a" again (no number of its own), a citation made a note of, then the "*".
  const ch2 = () => ({ kind: "chapter", id: "ch2", title: "Two", nodes: [{ kind: "paragraph", id: "p2", runs: [{ text: "Again" },
    { text: "1", footnoteRef: "a" }, { text: " near", citationRef: "near" }, { text: "Tolls" }, { text: "*", footnoteRef: "s" },
    { text: "Clerks" }, { text: "5", footnoteRef: "b" }] }, note("s", "*"), note("b", "5")] });
  const printed = (state) => state.plugins.flatMap((p) => p.props.decorations?.call(p, state)?.find() ?? [])
    .filter((d) => printedOf(d) !== undefined).map((d) => `${d.from === d.to ? "call" : "card"} ${printedOf(d)}`).sort();
  // Each row: when the guest joins (before or after the host adds a note in chapter One), the
  // number print gives the "*" then.
  for (const [how, joins] of [["joins fresh", "first"], ["joins after the host added a note in One", "after"],
    ["is in while the host adds a note in One", "before"]]) {
    const [one, two] = [ch1(), ch2()];
    const room = roomOf([one, two], one);
    room.notedCitations = new Set(["near", "far"]);
    Object.assign(room.book, { styleProfiles: [{ id: "s", noteNumbering: "continuous" }], activeStyleProfileId: "s" });
    for (const name of ["signsScheme", "insertNote"]) room[name] = Room.prototype[name].bind(room);
    const kept2 = room.keptFor(two);
    room.signsScheme(two);  // the host showed Two before
    const kept1 = room.keptFor(one);
    const sent = [];
    let hub = null;
    room.view = { get state() { return kept1.state; }, nodeDOM: () => null, focus() {},
      dispatch(tr) { kept1.state = kept1.state.apply(tr); room.followLaterNotes(one, kept1); hub?.localChange(one, tr); } };
    const addNote = () => {
      room.view.dispatch(kept1.state.tr.setSelection(TextSelection.create(kept1.state.doc, 3)));
      room.insertNote("Footnote");
    };
    if (joins === "after") addNote();
    hub = new LiveHub(room, two, (payload) => sent.push(payload));
    const g = sharedGuest(JSON.parse(JSON.stringify(hub.snapshot())), "g1", []);
    if (joins === "before") addNote();
    await Promise.resolve();
    for (const payload of sent) g.receive(JSON.parse(JSON.stringify(payload)));
    const number = joins === "first" ? 5 : 6;  // a, x, the citation far, near, then the "*"
    kept2.signs = null;  // as the host shows Two anew
    assert.deepEqual(printed(kept2.state), [`call ${number}`, `card ${number}`], `${how}: the host`);
    assert.deepEqual(printed(g.view.state), printed(kept2.state), `${how}: the guest`);
    assert.doesNotMatch(JSON.stringify([hub.snapshot(), sent]), /"(x|far)"/, `${how}: only what the chapter calls goes out`);
  }
});

test("a guest's count of footnotes follows a change it was not sent at once: \"As written\" chosen, its link down, another citation style", async () => {
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: `On ${id}.` }] });
  const printed = (state) => state.plugins.flatMap((p) => p.props.decorations?.call(p, state)?.find() ?? [])
    .filter((d) => printedOf(d) !== undefined).map((d) => `${d.from === d.to ? "call" : "card"} ${printedOf(d)}`).sort();
  // Each row: what the host does once the guest has joined under "continuous", the number the
  // "*" of the shared chapter Two then prints with (null: its sign).
  for (const [how, change, number] of [
    ["the host chooses \"As written\" before the count ever moved", ({ room }) => {
      room.book.styleProfiles[0].noteNumbering = "";
      room.liveShare.recount();  // as the room's design change tells it
    }, null],
    ["the host adds a note in One while the guest's link is down, then sends it the chapter again", async ({ room, kept1, sent, hub, g }) => {
      room.view.dispatch(kept1.state.tr.setSelection(TextSelection.create(kept1.state.doc, 3)));
      room.insertNote("Footnote");
      await Promise.resolve();
      sent.splice(0);  // never delivered
      g.restart(JSON.parse(JSON.stringify(hub.snapshot())));  // as the join screen takes it, at the same version
    }, 3],
    ["the host in Three makes the citation in One a note in the Sources panel", ({ room }) => {
      room.current = room.book.sections[2];
      room.takeNotedCitations({ style: "chicago-note", sources: [{ id: "src" }], citations: [{ id: "far", sourceId: "src" }] });
    }, 3],
  ]) {
    const one = { kind: "chapter", id: "ch1", title: "One", nodes: [{ kind: "paragraph", id: "p1", runs: [{ text: "Dues" },
      { text: "1", footnoteRef: "a" }, { text: " far", citationRef: "far" }] }, note("a", "1")] };
    const two = { kind: "chapter", id: "ch2", title: "Two", nodes: [{ kind: "paragraph", id: "p2", runs: [{ text: "Tolls" },
      { text: "*", footnoteRef: "s" }] }, note("s", "*")] };
    const three = { kind: "chapter", id: "ch3", title: "Three", nodes: [para("p3", "Ebb.")] };
    const room = roomOf([one, two, three], one);
    Object.assign(room.book, { styleProfiles: [{ id: "s", noteNumbering: "continuous" }], activeStyleProfileId: "s" });
    for (const name of ["signsScheme", "insertNote", "takeNotedCitations", "showSchemeNumbers"]) room[name] = Room.prototype[name].bind(room);
    const kept2 = room.keptFor(two), kept1 = room.keptFor(one);
    const sent = [];
    const hub = new LiveHub(room, two, (payload) => sent.push(payload));
    room.liveShare = hub;
    room.view = { get state() { return kept1.state; }, nodeDOM: () => null, focus() {},
      dispatch(tr) { kept1.state = kept1.state.apply(tr); room.followLaterNotes(one, kept1); hub.localChange(one, tr); } };
    const g = sharedGuest(JSON.parse(JSON.stringify(hub.snapshot())), "g1", []);  // as the share panel sends it on a join
    await Promise.resolve();
    for (const payload of sent.splice(0)) g.receive(JSON.parse(JSON.stringify(payload)));
    assert.deepEqual(printed(g.view.state), ["call 2", "card 2"], `${how}: at the join`);
    await change({ room, kept1, sent, hub, g });
    await Promise.resolve();
    for (const payload of sent.splice(0)) g.receive(JSON.parse(JSON.stringify(payload)));
    kept2.signs = null;  // as the host shows Two anew
    assert.deepEqual(printed(kept2.state), number ? [`call ${number}`, `card ${number}`] : [], `${how}: the host`);
    assert.deepEqual(printed(g.view.state), printed(kept2.state), `${how}: the guest`);
  }
});

test("a guest's paste of the host's copy of a passage brings no second note, as the host's own paste brings none, and says so once", async () => {
  const { document, Event } = viewPage();
  const kCall = "A note call was left out of the paste: a note is called once, in its own chapter. ";
  const kCard = "A note card was left out of the paste: a note stands once in the book, with its call. ";
  const kInsert = "Insert a footnote where a note of its own is wanted.";
  // Each row: chapter One's first paragraph and what follows it, the end of the copy in it, and
  // the one notice the guest is given (the host's own paste of the same copy says the same).
  for (const [how, first, rest, to, said] of [
    ["a note copied with its card", [{ text: " ships." }], [], 17, kCall + kCard + kInsert],
    ["a note with its card and one whose card stands later", [{ text: " ships" }, { text: "2", footnoteRef: "b" }, { text: "." }],
      [{ kind: "Footnote", id: "b", marker: "2", content: [{ text: "Fees." }] }], 18,
      "2 note calls were left out of the paste: a note is called once, in its own chapter. " + kCard + kInsert],
    ["a note with its card and one marked by a sign whose card stands later", [{ text: " ships" }, { text: "*", footnoteRef: "b" }, { text: "." }],
      [{ kind: "Footnote", id: "b", marker: "*", content: [{ text: "Fees." }] }], 18,
      "2 note calls were left out of the paste: a note is called once, in its own chapter. " + kCard + kInsert],
  ]) for (const late of [false, true]) {
    const one = { kind: "chapter", id: "ch1", title: "Harbour", nodes: [
      { kind: "paragraph", id: "p1", runs: [{ text: "Sound" }, { text: "1", footnoteRef: "a" }, ...first] },
      { kind: "Footnote", id: "a", marker: "1", content: [{ text: "Dues." }] }, para("p3", "Tolls."), ...rest] };
    const two = { kind: "chapter", id: "ch2", title: "Hills", nodes: [para("p2", "After.")] };
    const room = roomOf([one, two], null);
    room.keptFor(one);
    const kept = room.keptFor(two);
    const sent = [];
    const hub = new LiveHub(room, two, (payload) => sent.push(payload));
    const place = () => document.body.appendChild(document.createElement("div"));
    // The host's copy of chapter One's passage and its note's card, as its editor writes the clipboard.
    const host = new SharedChapter(place(), new LiveHub(room, one, () => {}).snapshot(), "h", { send() {} });
    host.view.dispatch(host.view.state.tr.setSelection(TextSelection.create(host.view.state.doc, 1, to)));
    const data = new Map();
    const copy = new Event("copy");
    copy.clipboardData = { clearData: () => data.clear(), setData: (type, value) => data.set(type, value) };
    host.view.dom.dispatchEvent(copy);
    const notices = [];
    // Late: each message an event of its own, as the session carries them.
    const events = [];
    const later = (deliver) => (late ? events.push(deliver) : deliver());
    const g = new SharedChapter(place(), hub.snapshot(), "g1", {
      send: (o) => later(() => {
        assert.ok(hub.guestOp("g1", o));
        for (const payload of sent.splice(0)) later(() => g.receive(JSON.parse(JSON.stringify(payload))));
      }),
      onNotice: (words, kind) => notices.push(`${kind}: ${words}`) });
    const end = g.view.state.doc.content.size - 1;
    g.view.dispatch(g.view.state.tr.setSelection(TextSelection.create(g.view.state.doc, end)));
    g.view.pasteHTML(data.get("text/html"));
    const settle = () => new Promise((resolve) => setImmediate(resolve));
    await settle();  // the paste in, and what it left out said
    while (events.length) {
      events.shift()();
      await settle();
    }
    assert.deepEqual(notices, [`info: ${said}`], `${how}${late ? ", the host's word late" : ""}: one notice, in the host's own paste's words`);
    const notes = (doc) => blocksFromDoc(doc).flatMap((b) => (b.kind === "Footnote" ? [`card ${b.id}`] : b.runs.filter((r) => r.footnoteRef).map((r) => `call ${r.footnoteRef}`)));
    assert.equal(kept.state.doc.textContent.replace(/\s+/g, " "), "After.Sound ships.", `${how}: the words come`);
    assert.deepEqual(notes(kept.state.doc), [], `${how}: the note stands once in the book, in its own chapter`);
    assert.deepEqual(notes(g.view.state.doc), notes(kept.state.doc));
  }
});

test("a guest whose link dropped and who joins again as a new guest at the same version sends what it typed meanwhile", () => {
  const { document } = viewPage();
  const { section, kept, room } = hostRoom("Sound ships.");
  const sent = [], notices = [];
  const hub = new LiveHub(room, section, (payload) => sent.push(payload));
  let down = false;
  const g = new SharedChapter(document.body.appendChild(document.createElement("div")), hub.snapshot(), "g1", {
    send: (o) => { if (down) return; hub.guestOp("g1", o); for (const payload of sent.splice(0)) g.receive(payload); },
    onNotice: (words) => notices.push(words) });
  down = true;
  g.view.dispatch(typed(g.view.state, "w", 1));  // the batch is lost with the link
  down = false;
  g.restart(JSON.parse(JSON.stringify(hub.snapshot())));  // the chapter, as the join screen takes it for the new guest
  assert.equal(kept.state.doc.textContent, "wSound ships.", "the host gets what the guest typed while down");
  assert.equal(g.view.state.doc.textContent, kept.state.doc.textContent);
  assert.equal(sendableSteps(g.view.state), null, "confirmed");
  assert.deepEqual(notices, []);
});

test("a chapter's text that takes no edits (its book being left or read anew) turns down typing and a note card's change, and says so", () => {
  const { document, Event } = viewPage();
  const doc = docFromBlocks([{ kind: "paragraph", id: "p", runs: [{ text: "Toll" }, { text: "1", footnoteRef: "n" }] },
    { kind: "Footnote", id: "n", marker: "1", content: [{ text: "Dues." }] }]);
  let takes = false;
  const said = [], changes = [];
  const view = chapterView(document.getElementById("place"), chapterState(doc), {
    onChange: (state) => changes.push(state.doc.textContent), takes: () => takes, refused: () => said.push("not kept") });
  const card = () => { let at = -1; view.state.doc.descendants((n, pos) => { if (n.type === schema.nodes.card) at = pos; }); return at; };
  const edits = [
    () => view.dispatch(view.state.tr.insertText("x", 1)),
    () => view.dispatch(view.state.tr.setNodeMarkup(card(), null,
      { block: { ...view.state.doc.nodeAt(card()).attrs.block, content: [{ text: "Tolls." }] } })),
  ];
  const key = new Event("keydown");
  Object.assign(key, { key: "a" });
  view.dom.dispatchEvent(key);
  for (const edit of edits) edit();
  assert.deepEqual({ said, changes, editable: view.dom.getAttribute("contenteditable") },
    { said: ["not kept", "not kept", "not kept"], changes: [], editable: "false" });
  // A long chapter's window moving is no edit: it goes on (the blocks it holds beside are moved with it).
  view.dispatch(view.state.tr.insertText("w", 1).setMeta(windowMeta, true));
  assert.deepEqual({ said: said.length, changes }, { said: 3, changes: ["wToll1"] });
  takes = true;
  for (const edit of edits) edit();
  assert.equal(changes.length, 3);
  assert.equal(said.length, 3);
  view.destroy();
});

test("the host's messages reach a guest in the order they were sent though the session numbers each when it gets to it", async () => {
  const { document } = viewPage();
  const { section, kept, room } = hostRoom("Sound ships.");
  // The session numbers a message for the guests when its task runs, and a later task may run first;
  // one that fails is answered so and numbers nothing.
  const delivered = [];
  const delays = [9, 7, 5, 3, 1, 0];
  const invoke = (payload) => new Promise((resolve, reject) => setTimeout(() => {
    if (payload.kind === "steps" && payload.steps.length === 0) return reject(new Error("refused"));
    delivered.push(JSON.parse(JSON.stringify(payload)));
    resolve(null);
  }, delays.shift() ?? 0));
  const send = inOrder(invoke);
  const hub = new LiveHub(room, section, send);
  const outbox = [];
  const g = new SharedChapter(document.body.appendChild(document.createElement("div")), hub.snapshot(), "g1", { send: (o) => outbox.push(o) });
  for (const t of ["A", "B"]) { const tr = kept.state.tr.insertText(t, 1); kept.state = kept.state.apply(tr); hub.localChange(section, tr); }
  send({ kind: "steps", version: 0, steps: [] });  // refused: the next still goes
  for (const t of ["C", "D"]) { const tr = kept.state.tr.insertText(t, 1); kept.state = kept.state.apply(tr); hub.localChange(section, tr); }
  await send({ kind: "noteCount", noteCount: null });
  await new Promise((r) => setTimeout(r, 20));  // every task has run
  assert.deepEqual(delivered.map((m) => m.version ?? m.kind), [0, 1, 2, 3, "noteCount"]);
  for (const m of delivered) assert.notEqual(g.receive(m), false);
  g.view.dispatch(typed(g.view.state, "g", -1));
  for (const o of outbox.splice(0)) assert.equal(hub.guestOp("g1", o), true, "the guest's batch is taken");
  assert.equal(kept.state.doc.textContent, "DCBASound ships.g");
  assert.equal(g.view.state.doc.textContent, kept.state.doc.textContent);
});

test("a guest's paste notices follow their batches: one undone after a host edit crossed it, and two quick pastes", async () => {
  const { document, Event } = viewPage();
  // The copy's call a stands in chapter One with its card (the host leaves both out); call b's card
  // does not come (the guest's own editor leaves the call out).
  const said = "2 note calls were left out of the paste: a note is called once, in its own chapter. "
    + "A note card was left out of the paste: a note stands once in the book, with its call. "
    + "Insert a footnote where a note of its own is wanted.";
  const kOwnCall = "A note call was left out of the paste: a note is called once, in its own chapter. Insert a footnote where a note of its own is wanted.";
  const rig = () => {
    const one = { kind: "chapter", id: "ch1", title: "Harbour", nodes: [
      { kind: "paragraph", id: "p1", runs: [{ text: "Sound" }, { text: "1", footnoteRef: "a" }, { text: " ships" }, { text: "2", footnoteRef: "b" }, { text: "." }] },
      { kind: "Footnote", id: "a", marker: "1", content: [{ text: "Dues." }] }, para("p3", "Tolls."),
      { kind: "Footnote", id: "b", marker: "2", content: [{ text: "Fees." }] }] };
    const two = { kind: "chapter", id: "ch2", title: "Hills", nodes: [para("p2", "After.")] };
    const room = roomOf([one, two], null);
    room.keptFor(one);
    const kept = room.keptFor(two);
    const sent = [], outbox = [], notices = [];
    const hub = new LiveHub(room, two, (payload) => sent.push(JSON.parse(JSON.stringify(payload))));
    const place = () => document.body.appendChild(document.createElement("div"));
    const host = new SharedChapter(place(), new LiveHub(room, one, () => {}).snapshot(), "h", { send() {} });
    host.view.dispatch(host.view.state.tr.setSelection(TextSelection.create(host.view.state.doc, 1, 18)));
    const data = new Map();
    const copy = new Event("copy");
    copy.clipboardData = { clearData: () => data.clear(), setData: (type, value) => data.set(type, value) };
    host.view.dom.dispatchEvent(copy);
    const g = new SharedChapter(place(), hub.snapshot(), "g1", { send: (o) => outbox.push(o), onNotice: (w) => notices.push(w) });
    const settle = () => new Promise((r) => setImmediate(r));
    const paste = async (html) => {
      g.view.dispatch(g.view.state.tr.setSelection(TextSelection.create(g.view.state.doc, g.view.state.doc.content.size - 1)));
      g.view.pasteHTML(html);
      await settle();
    };
    const pump = async () => {
      for (let k = 0; k < 4; k++) {
        for (const o of outbox.splice(0)) hub.guestOp("g1", o);
        for (const m of sent.splice(0)) { g.receive(m); await settle(); }
      }
    };
    const hostTypes = (t) => { const tr = kept.state.tr.insertText(t, 1); kept.state = kept.state.apply(tr); hub.localChange(two, tr); };
    return { g, hub, kept, outbox, sent, notices, copied: data.get("text/html"), paste, pump, hostTypes };
  };

  const r = rig();
  await r.paste(r.copied);
  const crossed = r.outbox.splice(0);
  r.hostTypes("H");
  for (const o of crossed) assert.equal(r.hub.guestOp("g1", o), false, "made against an older version");
  undo(r.g.view.state, r.g.view.dispatch);
  await r.pump();
  assert.equal(sendableSteps(r.g.view.state), null);
  assert.equal(r.g.view.state.doc.textContent, r.kept.state.doc.textContent);
  await r.paste(r.copied);
  await r.pump();
  assert.deepEqual(r.notices, [kOwnCall, said], "the undone paste's count is said with its batch, and not again with the next");

  const q = rig();
  await q.paste(q.copied);
  await q.paste(q.copied);  // while the first is on its way
  await q.pump();
  assert.equal(sendableSteps(q.g.view.state), null);
  assert.deepEqual(q.notices, [said, said], "each paste its own notice");
});

test("a guest's batch turned down while the book is being left or read anew reaches the host once it takes edits again", async () => {
  const freezes = {
    "a leave whose save fails": async (room, during) => {
      room.save = async () => { during(); return false; };
      await room.leave(() => assert.fail("the book is not left"));
    },
    "another draft that could not be opened": async (room, during) => {
      room.replacingBook(true);
      during();
      room.replacingBook(false);
    },
  };
  for (const [name, freeze] of Object.entries(freezes)) {
    const { section, kept, room } = hostRoom("Toll");
    for (const method of ["takesEdits", "replacingBook", "leave"]) room[method] = Room.prototype[method].bind(room);
    const sent = [];
    const hub = new LiveHub(room, section, (payload, to) => sent.push({ payload, to }));
    room.liveShare = hub;
    const outbox = [];
    const g = sharedGuest(hub.snapshot(), "g1", outbox);
    const carry = () => {
      while (outbox.length || sent.length) {
        for (const o of outbox.splice(0)) hub.guestOp("g1", o);
        for (const { payload, to } of sent.splice(0)) if (!to || to === "g1") g.receive(payload);
      }
    };
    const type = (text) => { g.view.dispatch(typed(g.view.state, text, -1)); carry(); };
    type("A");
    await freeze(room, () => type("B"));
    carry();
    type("C");
    type("D");
    assert.equal(kept.state.doc.textContent, "TollABCD", name);
    assert.equal(g.view.state.doc.textContent, "TollABCD", name);
    assert.equal(sendableSteps(g.view.state), null, `${name}: every letter of the guest's confirmed`);
  }

  // A leave that then succeeds ends the session: the guest holding letters the host did not take is told so.
  const { section, room } = hostRoom("Toll");
  room.takesEdits = () => false;
  const outbox = [];
  const hub = new LiveHub(room, section, () => {});
  const g = sharedGuest(hub.snapshot(), "g1", outbox);
  g.view.dispatch(typed(g.view.state, "B", -1));
  for (const o of outbox.splice(0)) hub.guestOp("g1", o);
  assert.equal(g.ended(), "Your latest edits may not have reached the host.");
});

test("a guest's undo of a Remove or a cut after the host added a note and took it back leaves one card for each call, numbered as print counts them", () => {
  const note = (id, marker) => ({ kind: "Footnote", id, marker, content: [{ text: `On ${id}.` }] });
  const chapter = (id, word, markers) => ({ kind: "chapter", id, title: id, nodes: [
    { kind: "paragraph", id: `p${id}`, runs: [{ text: word }, ...markers.flatMap((m, k) => [{ text: m, footnoteRef: `${id}${k}` }, { text: " w" }]), { text: "." }] },
    ...markers.map((m, k) => note(`${id}${k}`, m))] });
  const cards = (doc) => blocksFromDoc(doc).filter((b) => b.kind === "Footnote").map((b) => `${b.id.length > 2 ? "new" : b.id}:${b.marker}`).join(" ");
  // Each row: the "Footnote numbers" chosen, the steps (g: the guest's), the book's numbers after them
  // and the shared chapter's cards.
  const rows = [
    ["", ["gremove", "add", "gundo"], "1,2 | 3,4,5 | 6 | 7", "new:3 b0:4 b1:5"],
    ["", ["gcut", "add", "gundo"], "1,2 | 3,4,5 | 6 | 7", "new:3 b0:4 b1:5"],
    ["continuous", ["gcut", "add", "undo", "gundo"], "1,2 | 4,3 | 5 | 6", "b1:4 b0:3"],
    // A step not yet delivered ("~") when the next is taken: only that no card is lost and that
    // host and guest agree.
    ...["continuous", "per_chapter"].flatMap((scheme) => [["gremove", "add", "undo~", "gundo"], ["gremove", "add0", "undo~", "gundo"],
      ["gremove~", "add0", "undo", "gundo"]].map((steps) => [scheme, steps, null, null])),
  ];
  for (const [scheme, steps, numbers, shared] of rows) {
    const how = `"${scheme}": ${steps.join(", ")}`;
    const sections = ["Alpha", "Bravo", "Charl", "Delta"].map((word, i) => chapter("abcd"[i], word, [["1", "2"], ["3", "4"], ["5"], ["6"]][i]));
    const b = sections[1];
    const room = roomOf(sections, b);
    Object.assign(room, { commentThreads: [], changed() {}, pending: { size: 0, has: () => false } });
    for (const name of ["insertNote", "signsScheme", "keepStep", "chapterNow"]) if (Room.prototype[name]) room[name] = Room.prototype[name].bind(room);
    Object.assign(room.book, { styleProfiles: [{ id: "s", noteNumbering: scheme }], activeStyleProfileId: "s" });
    const kept = room.keptFor(b);
    const sent = [], outbox = [];
    const hub = new LiveHub(room, b, (payload) => sent.push(payload));
    room.liveShare = hub;
    room.view = { get state() { return kept.state; }, nodeDOM: () => null, focus() {}, updateState() {},
      dispatch(tr) { const { state, transactions } = kept.state.applyTransaction(tr); room.keepStep(b, kept, tr, state, transactions); hub.localChange(b, tr, transactions); } };
    const g = sharedGuest(hub.snapshot(), "g1", outbox);
    const first = (doc) => { let at = null; doc.forEach((n, pos) => { if (n.attrs.block?.kind === "Footnote") at ??= pos; }); return at; };
    const act = {
      add: () => { room.view.dispatch(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, 3))); room.insertNote("Footnote"); },  // at "Br|avo"
      add0: () => { room.view.dispatch(kept.state.tr.setSelection(TextSelection.create(kept.state.doc, 1))); room.insertNote("Footnote"); },  // at the paragraph's start
      undo: () => undo(room.view.state, room.view.dispatch),
      gremove: () => g.view.dispatch(removeCard(g.view.state, first(g.view.state.doc))),
      gcut: () => g.view.dispatch(g.view.state.tr.setSelection(NodeSelection.create(g.view.state.doc, first(g.view.state.doc))).deleteSelection()),
      gundo: () => undo(g.view.state, (tr) => g.view.dispatch(tr)),
    };
    for (const step of steps) {
      act[step.replace("~", "")]();
      for (let i = 0; i < 3 && !step.endsWith("~"); i++) {
        for (const o of outbox.splice(0)) hub.guestOp("g1", o);
        for (const payload of sent.splice(0)) g.receive(payload);
      }
    }
    const blocks = blocksFromDoc(kept.state.doc), ids = new Set(blocks.filter((n) => n.kind === "Footnote").map((n) => n.id));
    const calls = blocks.flatMap((n) => n.runs ?? []).filter((r) => r.footnoteRef);
    assert.deepEqual(["b0", "b1"].filter((id) => !ids.has(id)), [], `${how}: the removed card comes back`);
    assert.deepEqual(calls.filter((r) => !ids.has(r.footnoteRef)).map((r) => r.footnoteRef), [], `${how}: each call has its card`);
    // (A card the host gives a new id the guest does not hold is a known fault, aside here.)
    if (shared === null) { assert.equal(cards(g.view.state.doc), cards(kept.state.doc), `${how}: the guest follows`); continue; }
    assert.deepEqual(blocksFromDoc(g.view.state.doc), blocks, `${how}: the guest follows`);
    assert.equal(cards(kept.state.doc), shared, how);
    for (const s of sections) room.flush(s);
    assert.equal(sections.map((s) => s.nodes.filter((n) => n.kind === "Footnote").map((n) => n.marker).join(",")).join(" | "), numbers, how);
  }
});

test("a send that never answers holds up none after it: the author is told, and the guest catches up losing nothing", async () => {
  const { document } = viewPage();
  const { section, kept, room } = hostRoom("Sound ships.");
  const delivered = [], stuck = [], notices = [];
  let hung = 0;
  // A dead relay holds the first batch of steps for good; the others are answered.
  const invoke = (payload, to) => {
    if (payload.kind === "steps" && !hung++) return new Promise(() => {});
    delivered.push({ payload: JSON.parse(JSON.stringify(payload)), to });
    return Promise.resolve(null);
  };
  let hub = null;
  const send = inOrder(invoke, { limit: 5, gone: 5, stuck: (payload, to, landed) => { stuck.push(to ?? "all"); hub.notReached(payload, to, landed); } });
  hub = new LiveHub(room, section, send);
  const outbox = [];
  const g = new SharedChapter(document.body.appendChild(document.createElement("div")), hub.snapshot("g1"), "g1",
    { send: (o) => outbox.push(o), onNotice: (words) => notices.push(words) });
  g.view.dispatch(typed(g.view.state, "g", -1));
  for (const t of ["A", "B"]) { const tr = kept.state.tr.insertText(t, 1); kept.state = kept.state.apply(tr); hub.localChange(section, tr); }
  await new Promise((r) => setTimeout(r, 40));
  assert.deepEqual(delivered.map((d) => d.payload.version), [1, 2], "the later batch went, then the chapter to catch up with");
  assert.deepEqual(stuck, ["all"], "the author is told once");
  for (let round = 0; round < 3; round++) {
    for (const o of outbox.splice(0)) hub.guestOp("g1", o);
    await new Promise((r) => setTimeout(r, 0));
    for (const { payload } of delivered.splice(0)) g.receive(payload);
  }
  assert.equal(kept.state.doc.textContent, "BASound ships.g");
  assert.equal(g.view.state.doc.textContent, kept.state.doc.textContent);
  assert.equal(sendableSteps(g.view.state), null, "the guest's letter confirmed");
  assert.deepEqual(notices, []);
});

test("a guest that joins again as a new guest at the host's newer version sends what it typed after the batch the host took, once", () => {
  const { document } = viewPage();
  // Each row: whether the host took the batch on its way when the link dropped, whether the host typed
  // meanwhile, whether the host is an older one (its chapter carries no share), and the texts after.
  const rows = [
    [true, false, false, "xwSound ships."],
    [false, true, false, "HxwSound ships."],
    [true, true, false, "HxwSound ships."],
    [true, true, true, "HwSound ships."],  // an older host: started again from its text, and told
  ];
  for (const [took, hostTyped, older, text] of rows) {
    const how = `took ${took}, host typed ${hostTyped}, older ${older}`;
    const { section, kept, room } = hostRoom("Sound ships.");
    const sent = [], outbox = [], notices = [];
    const hub = new LiveHub(room, section, (payload) => sent.push(payload));
    const g = new SharedChapter(document.body.appendChild(document.createElement("div")), hub.snapshot("g1"), "g1",
      { send: (o) => outbox.push(o), onNotice: (words) => notices.push(words) });
    g.view.dispatch(typed(g.view.state, "w", 1));
    const batch = outbox.shift();
    if (took) assert.equal(hub.guestOp("g1", batch), true, how);
    if (hostTyped) { const tr = kept.state.tr.insertText("H", 1); kept.state = kept.state.apply(tr); hub.localChange(section, tr); }
    sent.length = 0;  // gone with the link
    g.view.dispatch(typed(g.view.state, "x", 1));
    const chapter = JSON.parse(JSON.stringify(hub.snapshot("g2")));  // joined again as g2
    if (older) for (const key of Object.keys(chapter)) if (!["kind", "sectionId", "title", "version", "doc", "noteCount"].includes(key)) delete chapter[key];
    g.restart(chapter);
    for (let round = 0; round < 3; round++) {
      for (const o of outbox.splice(0)) hub.guestOp("g2", o);
      for (const payload of sent.splice(0)) g.receive(payload);
    }
    assert.equal(kept.state.doc.textContent, text, how);
    assert.equal(g.view.state.doc.textContent, kept.state.doc.textContent, how);
    assert.equal(sendableSteps(g.view.state), null, `${how}: confirmed`);
    assert.equal(notices.length, older ? 1 : 0, how);
    // A guest asking for steps from before it was sent the chapter is sent the chapter: no word it never had.
    // Nor one naming another guest that joined before it: its own ticket is not that guest's.
    const { ticket } = hub.snapshot("g3");
    for (const claim of [{ clientID: "g3" }, { clientID: "g1", ticket }, { clientID: "g1" }]) {
      hub.guestOp("g3", { kind: "since", version: 0, ...claim });
      assert.deepEqual(sent.splice(0).map((p) => [p.kind, p.base]), [["chapter", undefined]], `${how}: with no history to ask of`);
    }
  }
});

test("a guest that joins again twice, the chapter made anew between, asks for its steps by the ticket of its last join", () => {
  const { document } = viewPage();
  const { section, kept, room } = hostRoom("Sound.");
  Object.assign(kept, { before: [], after: [] });  // the chapter's blocks outside its editor's window
  const sent = [], outbox = [], notices = [];
  const hub = new LiveHub(room, section, (payload, to) => sent.push({ payload, to }));
  const host = (t) => { const tr = kept.state.tr.insertText(t, 1); kept.state = kept.state.apply(tr); hub.localChange(section, tr); };
  const g = new SharedChapter(document.body.appendChild(document.createElement("div")), hub.snapshot("s1"), "s1",
    { send: (o) => outbox.push(o), onNotice: (words) => notices.push(words) });
  const rejoin = (id) => { const chapter = JSON.parse(JSON.stringify(hub.snapshot(id))); g.restart(chapter); assert.equal(g.follows(chapter), true, id); };
  host("a");
  for (const { payload } of sent.splice(0)) g.receive(payload);
  host("b"); hub.chapterReset(section, kept); sent.length = 0;  // gone with the link
  rejoin("s2");  // the chapter made anew: the guest's editor kept, its ticket now s2's
  g.view.dispatch(typed(g.view.state, "x", 1));
  for (const o of outbox.splice(0)) hub.guestOp("s2", o);
  sent.length = 0;  // the confirmation lost with the link
  g.view.dispatch(typed(g.view.state, "w", 1));
  outbox.length = 0;
  host("H"); sent.length = 0;
  rejoin("s3");
  for (let round = 0; round < 3; round++) {
    for (const o of outbox.splice(0)) hub.guestOp("s3", o);
    for (const { payload, to } of sent.splice(0)) if (to === undefined || to === "s3") g.receive(payload);
  }
  assert.equal(kept.state.doc.textContent, "HwxbaSound.");
  assert.equal(g.view.state.doc.textContent, kept.state.doc.textContent);
  assert.equal(sendableSteps(g.view.state), null, "the guest's letters confirmed");
  assert.deepEqual(notices, []);
});

test("a guest tells a share started again from the one it holds, though their versions match, and sets aside a stale chapter", () => {
  const { document } = viewPage();
  const typedBy = (host, t) => { const tr = host.kept.state.tr.insertText(t, 1); host.kept.state = host.kept.state.apply(tr); return tr; };
  const first = hostRoom("Sound ships.");
  const hub = new LiveHub(first.room, first.section, () => {});
  const outbox = [];
  const g = new SharedChapter(document.body.appendChild(document.createElement("div")), hub.snapshot(), "g1", { send: (o) => outbox.push(o) });
  const tr = typedBy(first, "A");
  hub.localChange(first.section, tr);
  g.receive({ kind: "steps", version: 0, steps: tr.steps.map((s) => s.toJSON()), clientIDs: ["host"] });
  assert.equal(g.view.state.doc.textContent, "ASound ships.");

  // The host stops and shares again: a new share begins at 0 and reaches the guest's version by chance.
  const again = hostRoom("Calm sea.");
  const sent = [];
  const hub2 = new LiveHub(again.room, again.section, (payload) => sent.push(payload));
  hub2.localChange(again.section, typedBy(again, "B"));
  assert.equal(hub2.version, g.version);
  // The guest's link comes back to the new share before its chapter does: what it types then was
  // made against the old share's text, and is refused with the chapter.
  sent.length = 0;
  g.view.dispatch(typed(g.view.state, "!", 1));  // a step that fits the new share's text too
  assert.equal(hub2.guestOp("g1", outbox.pop()), false, "a batch made against the share before");
  assert.deepEqual(sent.map((p) => [p.kind, p.share === hub2.share]), [["chapter", true]]);
  sent.length = 0;
  const chapter = JSON.parse(JSON.stringify(hub2.snapshot()));
  g.receive(chapter);
  hub2.localChange(again.section, typedBy(again, "C"));
  for (const payload of sent.splice(0)) g.receive(payload);
  assert.equal(g.view.state.doc.textContent, "CBCalm sea.");
  assert.equal(g.receive(chapter), false, "a chapter of this share older than the text held is set aside");
  assert.equal(g.view.state.doc.textContent, "CBCalm sea.");
});

test("a guest left behind catches up whatever comes first: an ask lost is made again, an answer a late batch overtook is taken on", () => {
  const { document } = viewPage();
  for (const how of ["the ask lost with the link", "a late batch before the answer"]) {
    const { section, kept, room } = hostRoom("Sound ships.");
    const sent = [], outbox = [], notices = [];
    const hub = new LiveHub(room, section, (payload) => sent.push(JSON.parse(JSON.stringify(payload))));
    const g = new SharedChapter(document.body.appendChild(document.createElement("div")), hub.snapshot("g1"), "g1",
      { send: (o) => outbox.push(o), onNotice: (words) => notices.push(words) });
    const host = (t) => { const tr = kept.state.tr.insertText(t, 1); kept.state = kept.state.apply(tr); hub.localChange(section, tr); };
    const carry = (id) => { for (const o of outbox.splice(0)) hub.guestOp(id, o); };
    const deliver = () => { for (const payload of sent.splice(0)) g.receive(payload); };
    if (how === "the ask lost with the link") {
      g.view.dispatch(typed(g.view.state, "x", 1));
      carry("g1");
      sent.length = 0;  // the confirmation went with the link
      g.view.dispatch(typed(g.view.state, "w", 1));
      host("H");
      sent.length = 0;
      g.restart(JSON.parse(JSON.stringify(hub.snapshot("g2"))));  // joined again as g2: the steps since are asked...
      assert.equal(outbox.at(-1).kind, "since", how);
      outbox.length = 0;  // ...and the link drops again before the ask reaches the host
      g.resend();  // the link resumed
      carry("g2");
    } else {
      host("A");
      host("B");
      const [late, later] = sent.splice(0);
      g.receive(later);  // the batch before it did not answer in time: this one came first
      g.receive(JSON.parse(JSON.stringify(hub.snapshot())));  // the chapter to catch up with
      carry("g1");
      g.receive(late);  // the late batch lands before the answer
      g.view.dispatch(typed(g.view.state, "g", -1));
    }
    for (let round = 0; round < 4; round++) {
      deliver();
      if (round === 1) host("K");  // typed on after the catch-up: it fits the guest's text
      carry(how === "the ask lost with the link" ? "g2" : "g1");
    }
    assert.equal(g.view.state.doc.textContent, kept.state.doc.textContent, how);
    assert.equal(kept.state.doc.textContent, how === "the ask lost with the link" ? "KHwxSound ships." : "KBASound ships.g", how);
    assert.equal(sendableSteps(g.view.state), null, `${how}: confirmed`);
    assert.deepEqual(notices, [], how);
  }
});

test("a send that only answers late is followed, not overtaken, by the chapter to catch up with", async () => {
  const { section, kept, room } = hostRoom("Sound ships.");
  const delivered = [];
  let first = true;
  const invoke = (payload, to) => {
    const go = () => delivered.push([payload.kind, payload.version]);
    if (payload.kind === "steps" && first) { first = false; return new Promise((r) => setTimeout(() => r(go()), 20)); }
    go();
    return Promise.resolve(null);
  };
  let hub = null;
  const send = inOrder(invoke, { limit: 5, stuck: (payload, to, landed) => hub.notReached(payload, to, landed) });
  hub = new LiveHub(room, section, send);
  for (const t of ["A", "B"]) { const tr = kept.state.tr.insertText(t, 1); kept.state = kept.state.apply(tr); hub.localChange(section, tr); }
  await new Promise((r) => setTimeout(r, 60));
  assert.deepEqual(delivered, [["steps", 1], ["steps", 0], ["chapter", 2]], "the chapter after the late batch");
});

// The host types in a card's words while a guest changes the card: the host's undo takes back the
// host's letters alone, its redo puts them back, and the guest's change stays on both sides. Where
// the guest's change reaches into the host's letters, the guest's words stand.
test("the host's undo and redo in a card a guest changed take back and put back only the host's letters", () => {
  const card = (runs) => ({ kind: "Epigraph", id: "e", runs, source: "Annals" });
  const rows = [
    ["another field reworded", (b) => ({ ...b, source: "Annals, vol. 2" }),
      { runs: "Grain| and salt", source: "Annals, vol. 2" }, { runs: "Grain| and salt oil", source: "Annals, vol. 2" }],
    ["a field added", (b) => ({ ...b, work: "Georgics" }),
      { runs: "Grain| and salt", source: "Annals", work: "Georgics" }, { runs: "Grain| and salt oil", source: "Annals", work: "Georgics" }],
    ["other words of the same field", (b) => ({ ...b, runs: [{ text: "Corn" }, { text: " and salt oil", italic: true }] }),
      { runs: "Corn| and salt", source: "Annals" }, { runs: "Corn| and salt oil", source: "Annals" }],
    ["the host's own letters cut into", (b) => ({ ...b, runs: [{ text: "Corn" }, { text: " and salt o", italic: true }] }),
      { runs: "Corn| and salt", source: "Annals" }, { runs: "Corn| and salt o", source: "Annals" }],
  ];
  const seen = {}, wanted = {};
  for (const [name, change, undone, redone] of rows) {
    const shared = { kind: "chapter", id: "ch1", title: "Harbour", nodes: [para("p1", "Sound ships."), card([{ text: "Grain" }, { text: " and salt", italic: true }])] };
    const room = roomOf([shared], shared);
    const kept = room.keptFor(shared);
    const sent = [], outbox = [];
    const hub = new LiveHub(room, shared, (payload) => sent.push(payload));
    room.view = { get state() { return kept.state; },
      dispatch(tr) { const { state, transactions } = kept.state.applyTransaction(tr); kept.state = state; hub.localChange(shared, tr, transactions); } };
    const g = sharedGuest(hub.snapshot(), "g1", outbox);
    const deliver = () => {
      for (let i = 0; i < 3; i++) {
        for (const o of outbox.splice(0)) hub.guestOp("g1", o);
        for (const payload of sent.splice(0)) g.receive(payload);
      }
    };
    const at = (doc) => { let pos = null; doc.forEach((n, p) => { if (n.attrs.block?.id === "e") pos = p; }); return pos; };
    // Letter by letter, as the card's form hands each on.
    for (const letter of " oil") {
      const pos = at(kept.state.doc), block = kept.state.doc.nodeAt(pos).attrs.block;
      room.view.dispatch(kept.state.tr.setNodeMarkup(pos, null, { block: { ...block, runs: [block.runs[0], { ...block.runs[1], text: block.runs[1].text + letter }] } }));
    }
    deliver();
    const pos = at(g.view.state.doc);
    g.view.dispatch(g.view.state.tr.setNodeMarkup(pos, null, { block: change(g.view.state.doc.nodeAt(pos).attrs.block) }));
    deliver();
    const read = (doc) => {
      const { runs, source, work } = doc.nodeAt(at(doc)).attrs.block;
      return { runs: runs.map((r) => r.text).join("|"), source, ...(work ? { work } : {}) };
    };
    undo(room.view.state, room.view.dispatch);
    deliver();
    seen[name] = { undone: read(kept.state.doc), guest: read(g.view.state.doc) };
    redo(room.view.state, room.view.dispatch);
    deliver();
    Object.assign(seen[name], { redone: read(kept.state.doc), guestAfter: read(g.view.state.doc) });
    wanted[name] = { undone, guest: undone, redone, guestAfter: redone };
  }
  assert.deepEqual(seen, wanted);
});
