// The World's checks and the entry's pictures under node: what the checks find, in words and with
// where to go; the SVG card a picture export sends begins as the back end's picture test asks;
// the plate is made from the saved World and book, with the label the back end gave.
import { test } from "node:test";
import assert from "node:assert/strict";
import { worldFindings } from "../../../frontend/src/world/checks.js";
import { cardSvg, designBase64, makeMapPlate, makePlate } from "../../../frontend/src/world/plates.js";

const world = () => ({
  id: "w", name: "Marches", createdAt: "2026-01-01T00:00:00Z", updatedAt: "2026-01-01T00:00:00Z",
  entities: [
    { id: "a", kind: "person", name: "Ada", summary: "A pilot <of> the fens" },
    { id: "b", kind: "", name: "ada " },
    { id: "c", kind: "place", name: " " },
  ],
  relations: [{ id: "r1", from: "a", to: "gone", kind: "serves" }, { id: "r2", from: "a", to: "a", kind: "custom" }],
  tracks: [{ id: "t1", name: "The war" }],
  events: [{ id: "e1", title: "", day: 0, entities: ["a", "lost"] }, { id: "e2", title: "Flood", day: 3, track: "gone" },
    { id: "e3", title: "Siege", day: 5, track: "t1" }],
  worldBuilding: { version: 1, languages: Array.from({ length: 21 }, (_, i) => ({ id: `l${i}` })) },
});

test("the checks name what needs a look and where to find it", () => {
  const found = worldFindings(world()).map(({ words, section, target }) => [words, section, target]);
  assert.deepEqual(found, [
    ["“ada” has no kind yet.", "Encyclopedia", "b"],
    ["An entry has no name.", "Encyclopedia", "c"],
    ["2 entries are named “Ada”.", "Encyclopedia", "b"],
    ["A relation of “Ada” points to an entry no longer in this World.", "Encyclopedia", "a"],
    ["“Ada” is related to itself.", "Encyclopedia", "a"],
    ["An event has no title.", "Timeline", "e1"],
    ["“An untitled event” names an entry no longer in this World.", "Timeline", "e1"],
    ["“Flood” is on a track no longer in this World: choose another in the event.", "Timeline", "e2"],
    ["The World has 21 languages; it can keep 20.", "", ""],
  ]);
  assert.deepEqual(worldFindings({ id: "w", entities: [{ id: "a", kind: "k", name: "A" }] }), []);
});

test("an entry's card as SVG, JSON and a web page keeps its words as text", () => {
  const w = world();
  const svg = cardSvg(w.entities[0], w, "half", "Branch: Storm");
  assert.ok(svg.startsWith("<svg "));
  assert.ok(svg.includes("A pilot &lt;of&gt; the fens"));
  assert.ok(svg.includes("Branch: Storm"));
  const decode = (b64) => Buffer.from(b64, "base64").toString("utf8");
  assert.equal(JSON.parse(decode(designBase64(w.entities[0], w, "half", null, "/x/ada.JSON"))).entry.id, "a");
  const html = decode(designBase64(w.entities[0], w, "half", null, "/x/ada.html"));
  assert.ok(html.startsWith("<!doctype html>"));
  assert.ok(!html.includes("<of>"));
});

// A canvas whose drawing calls do nothing, and pictures that load at once.
function fakeCanvas() {
  globalThis.document = { createElement: () => ({ getContext: () => new Proxy({}, { get: (t, k) => (k === "measureText" ? () => ({ width: 1 }) : () => {}), set: () => true }),
    toDataURL: () => "data:image/png;base64,iVBORw0KGgo=" }) };
  globalThis.Image = class { set src(url) { this.url = url; this.naturalWidth = 40; this.naturalHeight = 20; queueMicrotask(() => this.onload()); } };
  return () => { delete globalThis.document; delete globalThis.Image; };
}

test("a plate of an atlas map reads its picture first, and a map without one is refused in words", async () => {
  const calls = [];
  const w = world();
  const session = { world: w, worldFile: "/books/Tide/world.json", unsaved: false, saving: false, save: async () => {} };
  const invoke = async (name, args) => {
    calls.push(name);
    if (name === "world_read_map_image") return "data:image/png;base64,iVBORw0KGgo=";
    if (name === "open_project") return { book: { id: "book-1" } };
    if (name === "world_prepare_plate") return null;
    return { filename: "world-plate-2.png", worldImage: "world-plate-2.png", width: 1200, height: 900 };
  };
  const restore = fakeCanvas();
  try {
    await assert.rejects(makeMapPlate({ session, invoke, projectPath: "/p" }, { id: "m", name: "Fens" }, "quarter", true),
      (e) => e === "Give the map a picture before making a plate of it.");
    const record = await makeMapPlate({ session, invoke, projectPath: "/p" },
      { id: "m", name: "Fens", image: "fens.png", pins: [{ id: "p", x: 0.5, y: 0.5, label: "Ely" }] }, "quarter", true);
    assert.equal(record.worldImage, "world-plate-2.png");
    assert.deepEqual(calls, ["world_read_map_image", "open_project", "world_prepare_plate", "world_write_plate"]);
  } finally {
    restore();
  }
});

test("a plate is made from the saved World and book, with the label the back end gave", async () => {
  const calls = [];
  const w = world();
  let saved = 0;
  const session = { world: w, worldFile: "/books/Tide/world.json", unsaved: true, saving: false,
    save: async () => { saved += 1; session.unsaved = false; } };
  const invoke = async (name, args) => {
    calls.push([name, args]);
    if (name === "open_project") return { book: { id: "book-1" } };
    if (name === "world_prepare_plate") return "Branch: Storm";
    if (name === "world_write_plate") return { filename: "world-plate-1.png", worldImage: null, width: 1500, height: 1200 };
    throw "unexpected";
  };
  globalThis.document = { createElement: () => ({ getContext: () => new Proxy({}, { get: (t, k) => (k === "measureText" ? () => ({ width: 1 }) : () => {}), set: () => true }),
    toDataURL: () => "data:image/png;base64,iVBORw0KGgo=" }) };
  const record = await makePlate({ session, invoke, projectPath: "/books/Tide" }, w.entities[0], "half", false);
  delete globalThis.document;
  assert.equal(saved, 1);
  assert.equal(record.filename, "world-plate-1.png");
  assert.deepEqual(calls.map(([name]) => name), ["open_project", "world_prepare_plate", "world_write_plate"]);
  const write = calls[2][1];
  assert.equal(write.expectedLabel, "Branch: Storm");
  assert.equal(write.base64, "iVBORw0KGgo=");
  assert.equal(write.derived, false);
  assert.deepEqual(write.expectedBook, { id: "book-1" });
  assert.equal(write.projectPath, "/books/Tide");
});

// A finding set aside for the series writes the World (its decisions) in this one's place: a
// change and a save while that write runs do not save the World on screen over it.
test("a finding set aside for the series is not saved over by the World on screen", async () => {
  const { installDocument } = await import("../fake_dom.mjs");
  const { createWorldSession } = await import("../../../frontend/src/world/session.js");
  const { openWorld } = await import("../../../frontend/src/world/main.js");
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const savedMeanwhile = [];
  let writing = false, gap = null, session, screen;
  const invoke = async (command, args) => {
    if (command === "series_list") return [{ id: "s", name: "Fens" }];
    if (command === "series_get") return { id: "s", name: "Fens", books: [{ projectPath: "/b" }] };
    if (command === "world_save" && writing) savedMeanwhile.push(args.world.name);
    if (command === "world_series_decisions_save") {
      writing = true;
      session.change((w) => { w.name = "Marches, renamed meanwhile"; });
      gap = screen.save();
      await new Promise((resolve) => setTimeout(resolve, 5));
      return { ...structuredClone(args.expected), assistanceDecisions: args.decisions };
    }
    return null;
  };
  session = createWorldSession({ worldFile: "/b/world.json", world: world(), invoke });
  screen = openWorld(host, { session, invoke, projectPath: "/b", scope: "series" });
  screen.show("Checks");
  const settle = async () => { for (let i = 0; i < 6; i++) await new Promise((resolve) => setTimeout(resolve, 0)); };
  await settle();
  doc.getElementById("finding-set-aside-0").click();
  await settle();
  await gap;
  assert.deepEqual({ savedMeanwhile, set: session.world.assistanceDecisions?.length, unsaved: session.unsaved },
    { savedMeanwhile: [], set: 1, unsaved: false });
  assert.equal(host.querySelector(".world-checks").querySelector(".status").textContent, "Set aside for every book of “Fens”: “ada” has no kind yet. "
    + "What was changed in the World while the finding was set aside is not kept.");
});
