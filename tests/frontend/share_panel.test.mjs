// "Share this book" when sharing ends without the author asking (the relay went away, the
// network failed): the panel says so in words and offers to share again as before; a stop of
// the author's own is said as such.
import { doc, bridge } from "./share_panel_window.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { EditorState } from "prosemirror-state";
import { docFromBlocks } from "../../frontend/src/room/editor/chapter_doc.js";
import { mount } from "../../frontend/src/panels/share/share-panel.js";

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setImmediate(resolve));
};

test("sharing that ends by itself is said, and sharing again starts as before", async () => {
  const section = { id: "ch1", title: "Harbour" };
  const kept = { state: EditorState.create({ doc: docFromBlocks([{ kind: "paragraph", id: "p1",
    runs: [{ text: "The tide came in." }] }]) }), before: [], after: [] };
  const room = { path: "/books/Harbour", book: { metadata: {} }, states: new Map([[section, kept]]),
    said: [], status(text, kind) { this.said.push({ text, kind }); } };
  bridge.answers.collab_host_start = { code: "ROOM7K2P", link: "sorvel://session/join?c=ROOM7K2P",
    transport: "relay" };
  const panel = doc.createElement("div");
  doc.body.append(panel);
  await mount(panel, { room, currentSection: () => section });

  doc.querySelector("#share-name").value = "Hana";
  doc.querySelector("#share-relay").checked = true;
  doc.querySelector("#share-token").value = "sign-in";
  doc.querySelector("#share-start").click();
  await settle();
  assert.ok(doc.querySelector("#share-stop"), "sharing");
  const first = bridge.calls.find((c) => c.name === "collab_host_start").args;
  assert.deepEqual(first, { hostName: "Hana", projectPath: "/books/Harbour", token: "sign-in" });

  bridge.emit("collab-host-stopped", null);
  await settle();
  // The back end has freed the ended session itself: nothing is stopped that the author did not stop.
  assert.equal(bridge.calls.filter((c) => c.name === "collab_host_stop").length, 0);
  assert.equal(doc.querySelector("#share-stop"), null);
  assert.match(doc.querySelector("#share-ended").textContent, /^Sharing stopped: the connection to your guests was lost\./);
  assert.deepEqual(room.said.at(-1), { text: "Sharing stopped: the connection to your guests was lost.", kind: "bad" });
  const again = doc.querySelector("#share-again");
  assert.equal(doc.activeElement, again, "the way to share again has the keys");
  assert.equal(room.liveShare, null);

  again.click();
  await settle();
  const starts = bridge.calls.filter((c) => c.name === "collab_host_start");
  assert.equal(starts.length, 2);
  assert.deepEqual(starts[1].args, first);
  assert.ok(doc.querySelector("#share-stop"), "sharing again");

  // The author's own stop: the back end's event comes while the stop is under way.
  bridge.answers.collab_host_stop = () => {
    bridge.emit("collab-host-stopped", null);
    return null;
  };
  doc.querySelector("#share-stop").click();
  await settle();
  assert.equal(doc.querySelector("#share-again"), null);
  assert.match(panel.textContent, /You stopped sharing\. Your guests were told\./);
});

test("a session that ends before its start answers is shown ended, not shared", async () => {
  const section = { id: "ch2", title: "Shoals" };
  const kept = { state: EditorState.create({ doc: docFromBlocks([{ kind: "paragraph", id: "p1",
    runs: [{ text: "Low water." }] }]) }), before: [], after: [] };
  const room = { path: "/books/Shoals", book: { metadata: {} }, states: new Map([[section, kept]]),
    said: [], status(text, kind) { this.said.push({ text, kind }); } };
  const invitation = { code: "ROOM7K2P", link: "sorvel://session/join?c=ROOM7K2P", transport: "relay" };
  // The back end's end of the session overtakes the start's answer, an invitation all the same.
  bridge.answers.collab_host_start = () => {
    bridge.emit("collab-host-stopped", null);
    return invitation;
  };
  bridge.calls.length = 0;
  doc.body.replaceChildren();
  const panel = doc.createElement("div");
  doc.body.append(panel);
  await mount(panel, { room, currentSection: () => section });

  panel.querySelector("#share-name").value = "Hana";
  panel.querySelector("#share-relay").checked = true;
  panel.querySelector("#share-token").value = "sign-in";
  panel.querySelector("#share-start").click();
  await settle();
  assert.equal(panel.querySelector("#share-stop"), null, "not sharing");
  assert.equal(panel.querySelector("#share-invite-code"), null, "no code for the room that is over");
  assert.equal(doc.body.dataset.collab, "idle");
  assert.match(panel.querySelector("#share-ended").textContent, /^Sharing stopped: the connection to your guests was lost\./);
  assert.deepEqual(room.said.at(-1), { text: "Sharing stopped: the connection to your guests was lost.", kind: "bad" });
  assert.ok(!room.liveShare);
  assert.equal(bridge.calls.filter((c) => c.name === "collab_host_stop").length, 0);

  // The end is the start's that it came in: the next start that answers is sharing.
  bridge.answers.collab_host_start = invitation;
  panel.querySelector("#share-again").click();
  await settle();
  assert.equal(panel.querySelector("#share-invite-code").textContent, "ROOM7K2P");
  assert.equal(doc.body.dataset.collab, "hosting");
});

test("a message to a guest that goes unanswered is said in words, and the guest is sent the chapter again", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  const section = { id: "ch3", title: "Reefs" };
  const kept = { state: EditorState.create({ doc: docFromBlocks([{ kind: "paragraph", id: "p1",
    runs: [{ text: "Still water." }] }]) }), before: [], after: [] };
  const room = { path: "/books/Reefs", book: { metadata: {} }, states: new Map([[section, kept]]),
    said: [], status(text, kind) { this.said.push({ text, kind }); } };
  bridge.answers.collab_host_start = { code: "ROOM7K2P", link: "sorvel://session/join?c=ROOM7K2P", transport: "relay" };
  let hung = 0;
  bridge.answers.collab_host_send = () => (hung++ ? null : new Promise(() => {}));  // a stuck peer holds the first
  bridge.calls.length = 0;
  doc.body.replaceChildren();
  const panel = doc.createElement("div");
  doc.body.append(panel);
  await mount(panel, { room, currentSection: () => section });
  panel.querySelector("#share-stop")?.click();  // the session the test before left
  await settle();
  panel.querySelector("#share-name").value = "Hana";
  panel.querySelector("#share-start").click();
  await settle();

  bridge.emit("collab-guest-joined", { guestId: "g7", name: "Ines" });
  await settle();
  t.mock.timers.tick(10000);
  await settle();
  const words = "Your edits are not reaching Ines: the connection to them is not answering.";
  assert.equal(panel.querySelector("#share-note").textContent, words);
  assert.deepEqual(room.said.at(-1), { text: words, kind: "bad" });
  const sends = () => bridge.calls.filter((c) => c.name === "collab_host_send").map((c) => [c.args.to, c.args.payload.kind]);
  assert.deepEqual(sends(), [["g7", "chapter"]], "the chapter again waits while the first may still go");
  t.mock.timers.tick(60000);
  await settle();
  assert.deepEqual(sends(), [["g7", "chapter"], ["g7", "chapter"]]);
});

test("a share that ended sends nothing more: no chapter of its own reaches the guests of the share begun after it", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  const section = { id: "ch4", title: "Tides" };
  const kept = { state: EditorState.create({ doc: docFromBlocks([{ kind: "paragraph", id: "p1",
    runs: [{ text: "Slack water." }] }]) }), before: [], after: [] };
  const room = { path: "/books/Tides", book: { metadata: {} }, states: new Map([[section, kept]]),
    said: [], status(text, kind) { this.said.push({ text, kind }); } };
  bridge.answers.collab_host_start = { code: "ROOM7K2P", link: "sorvel://session/join?c=ROOM7K2P", transport: "relay" };
  let hung = 0;
  bridge.answers.collab_host_send = () => (hung++ ? null : new Promise(() => {}));  // the relay went away with the first
  doc.body.replaceChildren();
  const panel = doc.createElement("div");
  doc.body.append(panel);
  await mount(panel, { room, currentSection: () => section });
  panel.querySelector("#share-stop")?.click();  // the session the test before left
  await settle();
  panel.querySelector("#share-name").value = "Hana";
  panel.querySelector("#share-start").click();
  await settle();
  bridge.emit("collab-guest-joined", { guestId: "g7", name: "Ines" });
  await settle();
  bridge.emit("collab-host-stopped", null);
  await settle();
  panel.querySelector("#share-again").click();
  await settle();
  bridge.calls.length = 0;
  bridge.emit("collab-guest-joined", { guestId: "g8", name: "Ines" });
  await settle();
  t.mock.timers.tick(80000);
  await settle();
  const sends = bridge.calls.filter((c) => c.name === "collab_host_send");
  assert.deepEqual(sends.map((c) => c.args.to), ["g8"], "the new share's chapter alone");
  assert.deepEqual(room.said.filter((s) => /not reaching/.test(s.text)), []);
});
