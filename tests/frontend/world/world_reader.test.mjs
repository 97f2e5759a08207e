// The World screen's reader export under node: the check sends the chosen entries, horizon and
// pictures, shows its findings in words and allows saving only a ready reader; the save goes
// through the save chooser and hands back the revision of the check.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "../fake_dom.mjs";
import { createWorldSession } from "../../../frontend/src/world/session.js";
import { mountReaderExport } from "../../../frontend/src/world/reader_export.js";
import { mountLayouts } from "../../../frontend/src/world/layouts.js";

function world() {
  return {
    schemaVersion: 37, id: "w", name: "The Salt Coast", createdAt: "2026-01-01T00:00:00Z", updatedAt: "2026-01-01T00:00:00Z",
    coverImage: "cover.png",
    entities: [{ id: "ada", kind: "character", name: "Ada", image: "ada.png" }, { id: "bren", kind: "character", name: "Bren" }],
    maps: [{ id: "m", name: "Coast", image: "coast.png", layers: [] }],
  };
}

function preflight(overrides) {
  return { horizon: null, includedEntries: ["ada"], includedImages: ["ada.png"], includedTimelines: [], includedLineages: [],
    includedMaps: [], includedCanvases: [], excludedEntries: 1, excludedFacts: 0, excludedBlocks: 0,
    excludedPrivateCategories: [], issues: [], contentReady: true, searchAvailable: true, themeIncluded: false,
    revision: "abc", html: "", ...overrides };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test("the check reports in words and only a ready reader can be saved, with the check's revision", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const calls = [];
  let answer = preflight({ contentReady: false, issues: [
    { code: "unclassifiedFact", page: "ada", reference: "eyes", blocking: true },
    { code: "imageNotReferenced", page: "assets", reference: "cover.png", blocking: false }] });
  const invoke = async (name, args) => {
    calls.push({ name, args });
    if (name === "world_prepare_reader") return answer;
    if (name === "plugin:dialog|save") return "/out/The Salt Coast reader.html";
    return null;
  };
  const session = createWorldSession({ worldFile: "/b/world.json", world: world(), invoke });
  mountReaderExport(host, { session, invoke });
  const bren = host.querySelector("#reader-entry-bren");
  bren.checked = false;
  bren.dispatch("change");
  host.querySelector("#reader-horizon").value = "2";
  host.querySelector("#reader-check").click();
  await settle();
  const check = calls.find((c) => c.name === "world_prepare_reader").args;
  assert.deepEqual(check.selection.entryIds, ["ada"]);
  assert.equal(check.selection.horizon, 2);
  assert.deepEqual(check.selection.imageNames, ["ada.png", "coast.png", "cover.png"]);
  assert.equal(check.labels.day.includes("{day}"), true);
  const text = host.textContent;
  assert.match(text, /To resolve before saving/);
  assert.match(text, /“eyes” on “Ada” is a fact with no name/);
  assert.match(text, /The picture “cover.png” is chosen but no page shows it/);
  assert.equal(host.querySelector("#reader-save").disabled, true);
  assert.doesNotMatch(text, /unclassifiedFact/);

  answer = preflight({ revision: "r2" });
  host.querySelector("#reader-check").click();
  await settle();
  assert.equal(host.querySelector("#reader-save").disabled, false);
  host.querySelector("#reader-save").click();
  await settle();
  await settle();
  const write = calls.find((c) => c.name === "world_write_reader").args;
  assert.equal(write.revision, "r2");
  assert.equal(write.path, "/out/The Salt Coast reader.html");
  assert.match(host.querySelector("#reader-status").textContent, /The reader is saved/);
});

test("a refused check shows the back end's sentence and keeps the reader unsaved", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const invoke = async (name) => {
    if (name === "world_prepare_reader") throw "No selected entries are visible at this reading horizon.";
    return null;
  };
  const session = createWorldSession({ worldFile: "/b/world.json", world: world(), invoke });
  mountReaderExport(host, { session, invoke });
  host.querySelector("#reader-check").click();
  await settle();
  assert.equal(host.querySelector("#reader-status").textContent, "No selected entries are visible at this reading horizon.");
  assert.equal(host.querySelector("#reader-save").disabled, true);
});

test("opened by “Export a reader…”, the export checks at once and shows its findings", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const names = [];
  const invoke = async (name) => {
    names.push(name);
    return name === "world_prepare_reader" ? preflight({ issues: [
      { code: "imageNotReferenced", page: "assets", reference: "cover.png", blocking: false }] }) : null;
  };
  const session = createWorldSession({ worldFile: "/b/world.json", world: world(), invoke });
  mountReaderExport(host, { session, invoke }, { check: true });
  await settle();
  // The World's map goes on the reader's front page, which is saved before the check.
  assert.deepEqual(names, ["world_save", "world_prepare_reader"]);
  assert.match(host.textContent, /The reader holds 1 article, 1 picture/);
  assert.match(host.textContent, /The picture “cover.png” is chosen but no page shows it/);
  assert.equal(host.querySelector("#reader-save").disabled, false);
});

test("the World's maps, timelines and boards go on the reader's front page, framed as chosen", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const calls = [];
  const invoke = async (name, args) => {
    calls.push({ name, args: structuredClone(args) });
    return name === "world_prepare_reader" ? preflight({ includedMaps: [{ title: "Coast", layers: 0, pins: 2, regions: 0, routes: 1 }],
      includedTimelines: [{ title: "Timeline", includedEvents: 1, excludedEvents: 0 }],
      includedCanvases: [{ title: "Plot", cards: 1 }] }) : null;
  };
  const w = { ...world(), description: "A coast.", tracks: [{ id: "t1", name: "The lamp years" }],
    maps: [{ id: "m", name: "Coast", image: "coast.png", layers: [] }, { id: "m2", name: "Hills", image: "", layers: [] }],
    events: [{ id: "e1", title: "The lamp is lit", day: 4, track: "t1" }],
    boards: [{ id: "plot", name: "Plot", nodes: [] }, { id: "__scratch", name: "Scratch", nodes: [] }] };
  const session = createWorldSession({ worldFile: "/b/world.json", world: w, invoke });
  mountReaderExport(host, { session, invoke });
  const words = [...host.querySelectorAll("input")].filter((i) => i.id.startsWith("reader-show-"))
    .map((i) => [i.parentNode.textContent.trim(), i.checked]);
  assert.deepEqual(words, [["Map “Coast”", true], ["Map “Hills”", false], ["Timeline of every event", true],
    ["Timeline “The lamp years”", false], ["Board “Plot”", true]]);
  host.querySelector("#reader-map-frame").value = "nautical";
  host.querySelector("#reader-map-credit").value = " Drawn by the keepers ";
  host.querySelector("#reader-check").click();
  await settle();
  await settle();
  const saved = calls.find((c) => c.name === "world_save");
  const check = calls.find((c) => c.name === "world_prepare_reader").args;
  assert.ok(saved && calls.indexOf(saved) < calls.findIndex((c) => c.name === "world_prepare_reader"));
  // A new front page begins with the World's description, as a page without a layout shows it.
  const front = (world) => world.wikiPages.find((l) => l.entryId == null).blocks.map((b) => [b.kind, b.sourceId ?? ""]);
  assert.deepEqual(front(check.expected), [["article", ""], ["map", "m"], ["timeline", ""], ["canvas", "plot"]]);
  assert.deepEqual(check.selection.mapPresentation, { frame: "nautical", title: false, credit: "Drawn by the keepers" });
  assert.match(host.textContent, /The reader holds 1 article, 1 picture, 1 map, 1 timeline, 1 board/);

  // Unticking the board takes it off the front page again and keeps the rest in their order;
  // a second check with nothing changed saves nothing.
  const board = host.querySelector("#reader-show-4");
  board.checked = false;
  board.dispatch("change");
  host.querySelector("#reader-check").click();
  await settle();
  await settle();
  const second = calls.filter((c) => c.name === "world_prepare_reader")[1].args;
  assert.deepEqual(front(second.expected), [["article", ""], ["map", "m"], ["timeline", ""]]);
  const saves = calls.filter((c) => c.name === "world_save").length;
  host.querySelector("#reader-check").click();
  await settle();
  await settle();
  assert.equal(calls.filter((c) => c.name === "world_save").length, saves);
  assert.equal(calls.filter((c) => c.name === "world_prepare_reader")[2].args.selection.mapPresentation.frame, "nautical");
});

test("a map, timeline or board block added in Page layouts names what it shows, which the author can change", () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const w = { ...world(), maps: [{ id: "m", name: "Coast" }, { id: "m2", name: "Hills" }],
    boards: [{ id: "plot", name: "Plot" }] };
  const session = createWorldSession({ worldFile: "/b/world.json", world: w, invoke: async () => null });
  mountLayouts(host, { session });
  for (const kind of ["map", "canvas", "timeline", "text"]) {
    host.querySelector("#layout-block-kind").value = kind;
    [...host.querySelectorAll("button")].find((b) => b.textContent === "Add the block").click();
  }
  const blocks = () => session.world.wikiPages[0].blocks.map((b) => [b.kind, b.sourceId]);
  assert.deepEqual(blocks(), [["map", "m"], ["canvas", "plot"], ["timeline", ""], ["text", undefined]]);
  const mapSource = host.querySelector("select[aria-label=\"What the Map block shows\"]");
  mapSource.value = "m2";
  mapSource.dispatch("change");
  assert.equal(blocks()[0][1], "m2");
});

test("the check names each chosen entry's own facts by the names the Facts box gave them", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const calls = [];
  const invoke = async (name, args) => {
    calls.push({ name, args });
    return name === "world_prepare_reader" ? preflight() : null;
  };
  const w = { ...world(), propertyTemplates: [{ id: "t", kind: "character", name: "character",
    fields: [{ id: "p-age", label: "Age", type: "text" }] }] };
  w.entities[0].fields = { Eyes: "grey as the sea", "p-age": "40" };
  w.entities[1].fields = { Motto: "Hold fast" };
  const session = createWorldSession({ worldFile: "/b/world.json", world: w, invoke });
  mountReaderExport(host, { session, invoke });
  const bren = host.querySelector("#reader-entry-bren");
  bren.checked = false;
  bren.dispatch("change");
  host.querySelector("#reader-check").click();
  await settle();
  const labels = calls.find((c) => c.name === "world_prepare_reader").args.labels;
  assert.deepEqual(labels.prompts, { character: { Eyes: "Eyes" } });
  assert.equal(labels.day, "Day {day}");
});
