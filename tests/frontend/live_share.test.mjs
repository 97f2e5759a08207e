// A chapter shared live: the host's hub and two guests' editor states, with their messages
// delivered by hand in the order the session would carry them, edits crossing on the way.
import "./live_share_window.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { EditorState, TextSelection } from "prosemirror-state";
import { collab, getVersion, receiveTransaction, sendableSteps } from "prosemirror-collab";
import { LiveHub } from "../../frontend/src/room/live_share.js";
import { docFromBlocks } from "../../frontend/src/room/chapter_doc.js";
import { schema } from "../../frontend/src/room/schema.js";
import { Step } from "prosemirror-transform";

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
  const { Room } = await import("../../frontend/src/room/room.js");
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
