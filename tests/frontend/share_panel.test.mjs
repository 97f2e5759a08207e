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

// A stop's answer that comes only after its share ended and another began (the back end leaves
// the new share hosting and answers null): the window keeps showing the new share.
test("a stop that answers after the next share began leaves that share hosting", async (t) => {
  const section = { id: "ch5", title: "Currents" };
  const kept = { state: EditorState.create({ doc: docFromBlocks([{ kind: "paragraph", id: "p1",
    runs: [{ text: "Ebb." }] }]) }), before: [], after: [] };
  const room = { path: "/books/Currents", book: { metadata: {} }, states: new Map([[section, kept]]),
    said: [], status(text, kind) { this.said.push({ text, kind }); } };
  bridge.answers.collab_host_start = { code: "ROOM7K2P", link: "sorvel://session/join?c=ROOM7K2P", transport: "lan", port: 1 };
  bridge.answers.collab_host_send = null;
  bridge.answers.collab_host_stop = null;
  doc.body.replaceChildren();
  let panel = doc.createElement("div");
  doc.body.append(panel);
  await mount(panel, { room, currentSection: () => section });
  // Closed, the panel leaves the page; opened, a new one is drawn.
  const reopen = async () => {
    panel = doc.createElement("div");
    doc.body.append(panel);
    await mount(panel, { room, currentSection: () => section });
  };
  const share = async () => {
    panel.querySelector("#share-name").value = "Hana";
    panel.querySelector("#share-start").click();
    await settle();
    return room.liveShare;
  };
  const stops = () => bridge.calls.filter((c) => c.name === "collab_host_stop").length;
  // Each stop's answer is held until the test lets it go.
  const held = [];
  bridge.answers.collab_host_stop = () => new Promise((resolve) => held.push(() => resolve(null)));
  const stillHosting = (hub) => {
    assert.ok(panel.querySelector("#share-stop"), "the hosting view");
    assert.equal(doc.body.dataset.collab, "hosting");
    assert.equal(room.liveShare, hub);
    assert.equal(hub.closed, false, "its edits still go out");
    assert.doesNotMatch(panel.textContent, /You stopped sharing|no longer a chapter/);
  };
  const lostWords = /^Sharing stopped: the connection to your guests was lost\./;

  // Each case starts from the start view (the session the test before left stopped), with nothing on its way.
  const idle = async () => {
    while (held.length) held.shift()();
    await settle();
    panel.querySelector("#share-stop")?.click();
    await settle();
    while (held.length) held.shift()();
    await settle();
    bridge.calls.length = 0;
  };

  await t.test("the Stop button pressed twice", async () => {
    await idle();
    const first = await share();
    const button = panel.querySelector("#share-stop");
    button.focus();
    button.click();
    button.click();
    await settle();
    assert.equal(stops(), 1, "the second press asks no second stop");
    // Drawn anew while the stop is on its way (a guest came), it still refuses and keeps the keys.
    bridge.emit("collab-guest-joined", { guestId: "g9", name: "Ines" });
    await settle();
    assert.equal(doc.activeElement, panel.querySelector("#share-stop"));
    assert.equal(doc.activeElement.getAttribute("aria-disabled"), "true");
    doc.activeElement.click();
    await settle();
    assert.equal(stops(), 1);
    // Its chapter leaves the book while the press's stop is on its way: that stop ends it.
    first.chapterReset(section, null);
    await settle();
    assert.equal(stops(), 1);
    held.pop()();
    await settle();
    assert.match(panel.textContent, /You stopped sharing\. Your guests were told\./);
    stillHosting(await share());
  });

  await t.test("a chapter gone from the share, and its share's handlers called late", async () => {
    await idle();
    const first = await share();
    first.chapterReset(section, null);  // its stop is held
    await settle();
    panel.querySelector("#share-stop").click();  // asks no second stop
    await settle();
    assert.equal(stops(), 1);
    held.pop()();
    await settle();
    assert.match(panel.textContent, /no longer a chapter with text, so sharing it ended\. Your guests were told\./);
    const second = await share();
    stillHosting(second);
    // The first share's hub told late that its chapter went, or that the room closes: the share
    // begun after it is not stopped.
    bridge.calls.length = 0;
    first.chapterReset(section, null);
    await first.roomClosing();
    await settle();
    assert.equal(stops(), 0);
    stillHosting(second);
  });

  await t.test("the next share's stop on its way is still said, after the last share's late calls and in a panel opened again", async () => {
    await idle();
    const first = await share();
    panel.querySelector("#share-stop").click();  // held
    await settle();
    first.chapterReset(section, null);  // waits for that stop
    await settle();
    held.pop()();
    await settle();
    const second = await share();
    panel.querySelector("#share-stop").click();  // the second share's stop, held
    await settle();
    first.chapterReset(section, null);  // the first share's hub, told late
    await first.roomClosing();
    await settle();
    assert.equal(stops(), 2);
    assert.match(panel.querySelector("#share-stop").parentElement.textContent, /Stopping…/);
    assert.equal(room.liveShare, second);
    // Opened again while that stop is on its way, the panel says so beside its waiting button.
    panel.replaceChildren();
    await mount(panel, { room, currentSection: () => section });
    assert.equal(panel.querySelector("#share-stop").getAttribute("aria-disabled"), "true");
    assert.match(panel.textContent, /Stopping…/);
    // Its answer, come to the panel that was closed, takes the words back here too.
    held.shift()();
    await settle();
    assert.match(panel.textContent, /You stopped sharing\. Your guests were told\./);
    assert.doesNotMatch(panel.textContent, /Stopping…/);
    // Refused, the share goes on with its button ready and nothing said of stopping.
    const answer = bridge.answers.collab_host_stop;
    bridge.answers.collab_host_stop = () => new Promise((resolve, reject) =>
      held.push(() => reject(new Error("The relay did not answer."))));
    await share();
    panel.querySelector("#share-stop").click();
    await settle();
    panel.replaceChildren();
    await mount(panel, { room, currentSection: () => section });
    assert.match(panel.textContent, /Stopping…/);
    held.shift()();
    await settle();
    bridge.answers.collab_host_stop = answer;
    assert.ok(panel.querySelector("#share-stop"));
    assert.equal(panel.querySelector("#share-stop").getAttribute("aria-disabled"), null);
    assert.doesNotMatch(panel.textContent, /Stopping…/);
    // The refusal is said here, as the panel open when Stop was pressed would have said it.
    assert.match(panel.textContent, /The relay did not answer\./);
  });

  // The relay goes away while Stop is on its way: the back end, with nothing left to stop, refuses
  // the stop when it runs. Said once, as an end by itself, in a panel opened again meanwhile too.
  await t.test("a share that ends by itself while its stop is on its way", async () => {
    await idle();
    const answer = bridge.answers.collab_host_stop;
    bridge.answers.collab_host_stop = () => new Promise((resolve, reject) =>
      held.push(() => reject(new Error("You are not hosting a session."))));
    const first = await share();
    room.said.length = 0;
    panel.querySelector("#share-stop").click();
    await settle();
    panel.replaceChildren();
    await mount(panel, { room, currentSection: () => section });
    bridge.emit("collab-host-stopped", null);
    await settle();
    assert.equal(first.closed, true, "the ended share sends nothing more");
    held.shift()();
    await settle();
    bridge.answers.collab_host_stop = answer;
    assert.equal(panel.querySelector("#share-stop"), null);
    assert.match(panel.querySelector("#share-ended").textContent, /^Sharing stopped: the connection to your guests was lost\./);
    assert.doesNotMatch(panel.textContent, /Stopping…|You stopped sharing|not hosting/);
    assert.deepEqual(room.said, [{ text: "Sharing stopped: the connection to your guests was lost.", kind: "bad" }]);
    assert.equal(doc.body.dataset.collab, "idle");
    panel.querySelector("#share-again").click();
    await settle();
    assert.equal(stops(), 1);
    stillHosting(room.liveShare);
    assert.notEqual(room.liveShare, first);
    assert.deepEqual(room.said, [{ text: "Sharing stopped: the connection to your guests was lost.", kind: "bad" }]);
  });

  // Turned down, a stop leaves its share on with the refusal said; the share then ends another way.
  await t.test("a stop turned down, then the share ends: the ended view says its own words alone", async (t) => {
    const answer = bridge.answers.collab_host_stop;
    const ends = [
      ["by itself", () => bridge.emit("collab-host-stopped", null),
        /Sharing stopped: the connection to your guests was lost\./],
      ["its chapter gone", (hub) => hub.chapterReset(section, null),
        /no longer a chapter with text, so sharing it ended\. Your guests were told\./],
      ["the book closing", (hub) => { hub.roomClosing(); },
        /You stopped sharing when the book closed\. Your guests were told\./],
    ];
    for (const [how, endIt, words] of ends) await t.test(how, async () => {
      bridge.answers.collab_host_stop = answer;
      await idle();
      bridge.answers.collab_host_stop = () => Promise.reject(new Error("The relay did not answer."));
      const hub = await share();
      panel.querySelector("#share-stop").click();
      await settle();
      assert.match(panel.textContent, /The relay did not answer\./, how);
      bridge.answers.collab_host_stop = answer;  // held, then answered null
      endIt(hub);
      await settle();
      while (held.length) held.shift()();
      await settle();
      assert.equal(panel.querySelector("#share-stop"), null, how);
      assert.match(panel.textContent, words, how);
      assert.doesNotMatch(panel.textContent, /The relay did not answer/, how);
    });
    bridge.answers.collab_host_stop = answer;
  });

  // The panel closed while its stop is on its way, and opened only once the stop was turned down.
  await t.test("a stop turned down while the panel was closed is said in the panel opened next, while its share runs", async (t) => {
    const answer = bridge.answers.collab_host_stop;
    const rows = [
      ["opened after the answer", async () => {}, true],
      ["the share ended by itself before it was opened", () => bridge.emit("collab-host-stopped", null), false],
    ];
    for (const [how, meanwhile, holds] of rows) await t.test(how, async () => {
      bridge.answers.collab_host_stop = answer;
      await idle();
      bridge.answers.collab_host_stop = () => new Promise((resolve, reject) =>
        held.push(() => reject(new Error("The relay did not answer."))));
      await share();
      panel.querySelector("#share-stop").click();
      await settle();
      panel.remove();
      held.shift()();
      await settle();
      await meanwhile();
      await settle();
      await reopen();
      const said = panel.textContent.match(/The relay did not answer\./g) ?? [];
      assert.equal(said.length, holds ? 1 : 0, how);
      assert.doesNotMatch(panel.textContent, /Stopping…/, how);
      if (holds) {
        assert.equal(panel.querySelector("#share-stop").getAttribute("aria-disabled"), null, how);
        // Said once: a panel opened after that one does not say it again.
        panel.remove();
        await reopen();
        assert.doesNotMatch(panel.textContent, /The relay did not answer/, how);
      } else {
        assert.match(panel.querySelector("#share-ended").textContent, lostWords, how);
      }
    });
    bridge.answers.collab_host_stop = answer;
  });

  // The book closing or the shared chapter gone while hosting: told once or twice, or with the
  // author's Stop on its way, the share is stopped once. The connection lost while that stop is on
  // its way (the back end, with nothing left to stop, turns it down): the guests were not told.
  await t.test("the book closing or the chapter gone asks one stop, and a connection lost meanwhile is said as such", async (t) => {
    const answer = bridge.answers.collab_host_stop;
    const gone = (hub) => hub.chapterReset(section, null);
    const closing = (hub) => { hub.roomClosing(); };
    const press = () => panel.querySelector("#share-stop").click();
    const rows = [
      ["the chapter gone", [gone], false],
      ["the chapter gone twice", [gone, gone], false],
      ["the chapter gone, then the book closing", [gone, closing], false],
      ["the chapter gone, then Stop pressed", [gone, press], false],
      ["the chapter gone, the connection lost", [gone], true],
      ["the book closing, the connection lost", [closing], true],
      ["the chapter gone, then the book closing, the connection lost", [gone, closing], true],
    ];
    for (const [how, steps, lost] of rows) await t.test(how, async () => {
      bridge.answers.collab_host_stop = answer;
      await idle();
      bridge.answers.collab_host_stop = () => new Promise((resolve, reject) =>
        held.push(lost ? () => reject(new Error("You are not hosting a session.")) : () => resolve(null)));
      const hub = await share();
      room.said.length = 0;
      for (const step of steps) {
        step(hub);
        await settle();
      }
      if (lost) bridge.emit("collab-host-stopped", null);
      await settle();
      while (held.length) held.shift()();
      await settle();
      assert.equal(stops(), 1, how);
      assert.equal(panel.querySelector("#share-stop"), null, how);
      assert.equal(doc.body.dataset.collab, "idle", how);
      if (lost) {
        assert.match(panel.querySelector("#share-ended").textContent, lostWords, how);
        assert.doesNotMatch(panel.textContent, /Your guests were told|not hosting/, how);
        assert.deepEqual(room.said, [{ text: "Sharing stopped: the connection to your guests was lost.", kind: "bad" }],
          how);
      } else {
        assert.match(panel.textContent, /Your guests were told\./, how);
      }
    });
    bridge.answers.collab_host_stop = answer;
  });

  // The author's Stop turned down while the chapter's end waits for it: asked once more, for the
  // chapter's end, it ends the share.
  await t.test("the author's stop turned down while the chapter gone waits for it is asked once more", async () => {
    await idle();
    const answer = bridge.answers.collab_host_stop;
    let asked = 0;
    bridge.answers.collab_host_stop = () => new Promise((resolve, reject) =>
      held.push(asked++ ? () => resolve(null) : () => reject(new Error("The relay did not answer."))));
    const hub = await share();
    panel.querySelector("#share-stop").click();
    await settle();
    hub.chapterReset(section, null);
    await settle();
    held.shift()();
    await settle();
    assert.equal(stops(), 2);
    held.shift()();
    await settle();
    bridge.answers.collab_host_stop = answer;
    assert.equal(doc.body.dataset.collab, "idle");
    assert.match(panel.textContent, /Your guests were told\./);
    assert.doesNotMatch(panel.textContent, /The relay did not answer/);
  });

  // The share ends while a guest is being sent away: the answer that comes then, a refusal of a
  // share no longer on, is not said under the ended view.
  await t.test("a guest sent away as the share ends", async () => {
    await idle();
    let answer;
    bridge.answers.collab_host_kick = () => new Promise((resolve, reject) => {
      answer = () => reject(new Error("You are not hosting a session."));
    });
    await share();
    bridge.emit("collab-guest-joined", { guestId: "g5", name: "Ines" });
    await settle();
    panel.querySelector(".share-kick").click();
    panel.querySelector(".share-kick-confirm").click();
    await settle();
    bridge.emit("collab-host-stopped", null);
    await settle();
    answer();
    await settle();
    delete bridge.answers.collab_host_kick;
    assert.match(panel.querySelector("#share-ended").textContent, lostWords);
    assert.doesNotMatch(panel.textContent, /not hosting|Sending Ines away/);
  });
});
