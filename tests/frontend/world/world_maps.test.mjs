// The World's maps and boards under node: the changes the screens make to the records, and the
// screens themselves drawn into a DOM from a World whose free texts and colours are hostile.
import { test } from "node:test";
import assert from "node:assert/strict";
import { parseHTML } from "linkedom";
import * as atlas from "../../../frontend/src/world/maps/atlas_model.js";
import * as drawn from "../../../frontend/src/world/maps/drawn_model.js";
import * as boards from "../../../frontend/src/world/boards/board_model.js";
import { cardIndex } from "../../../frontend/src/world/boards/hit.js";
import { wrap } from "../../../frontend/src/world/boards/board_view.js";
import { safeColour, say } from "../../../frontend/src/world/draw.js";
import { mountMaps } from "../../../frontend/src/world/maps/index.js";
import { mountDrawnMap } from "../../../frontend/src/world/maps/drawn_view.js";
import { mountBoards } from "../../../frontend/src/world/boards/index.js";

const page = parseHTML("<!doctype html><html><head></head><body></body></html>");
globalThis.window = page.window;
globalThis.document = page.document;
globalThis.CustomEvent = page.CustomEvent ?? page.window.CustomEvent;

// The session the World screen hands the screens: the World changed in place, listeners told.
function sessionOf(world) {
  const listeners = new Set();
  return {
    world,
    changes: 0,
    change(mutator) { mutator(this.world); this.changes += 1; for (const l of [...listeners]) l(this.world, this); return this.world; },
    onChange(listener) { listeners.add(listener); return () => listeners.delete(listener); },
  };
}

test("pins are placed, moved and deleted as fractions of the picture, on a layer only when it exists", () => {
  const map = { id: "m1", name: "Marches", image: "", layers: [{ id: "l1", name: "Roads" }] };
  const pin = atlas.addPin(map, { x: 1.4, y: -0.2 }, { layer: "l1", label: "Harbour" });
  assert.deepEqual({ x: pin.x, y: pin.y, layer: pin.layer, label: pin.label }, { x: 1, y: 0, layer: "l1", label: "Harbour" });
  assert.match(pin.id, /^[0-9a-f-]{36}$/);
  assert.equal(atlas.addPin(map, { x: 0.5, y: 0.5 }, { layer: "gone" }).layer, undefined);
  assert.ok(atlas.movePin(map, pin.id, { x: 0.25, y: Number.NaN }));
  assert.deepEqual([pin.x, pin.y], [0.25, 0]);
  assert.equal(atlas.movePin(map, "nobody", { x: 0, y: 0 }), false);
  assert.ok(atlas.deletePin(map, pin.id));
  assert.equal(map.pins.length, 1);
  atlas.deletePin(map, map.pins[0].id);
  assert.equal("pins" in map, false);  // an empty list is left out, as the file writes it
});

test("routes need two points and regions three; a hidden layer hides its marks", () => {
  const map = { id: "m1", name: "", image: "" };
  assert.equal(atlas.addRoute(map, [{ x: 0, y: 0 }]), null);
  assert.equal(atlas.addRegion(map, [{ x: 0, y: 0 }, { x: 1, y: 1 }]), null);
  const layer = atlas.addLayer(map, "Old kingdoms");
  const route = atlas.addRoute(map, [{ x: 0, y: 0 }, { x: 0.5, y: 0.5 }], { layer: layer.id });
  const region = atlas.addRegion(map, [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }]);
  assert.equal(route.points.length, 2);
  assert.ok(atlas.isShown(map, route) && atlas.isShown(map, region));
  atlas.setLayerHidden(map, layer.id, true);
  assert.equal(atlas.isShown(map, route), false);
  assert.equal(atlas.isShown(map, region), true);
  atlas.setLayerHidden(map, layer.id, false);
  assert.equal("hidden" in map.layers[0], false);
});

test("the scale turns lengths on the picture into the map's distance", () => {
  const map = { id: "m1", name: "", image: "", width: 1000, height: 500 };
  assert.equal(atlas.lineLength(map, [{ x: 0, y: 0 }, { x: 1, y: 0 }]), null);
  assert.equal(atlas.setScale(map, { x: 0, y: 0 }, { x: 0, y: 0 }, 10, "miles"), false);
  assert.equal(atlas.setScale(map, { x: 0, y: 0 }, { x: 0.1, y: 0 }, 0, "miles"), false);
  assert.ok(atlas.setScale(map, { x: 0, y: 0 }, { x: 0.1, y: 0 }, 10, "leagues"));  // 100 units: 10 leagues
  const cases = [
    [[{ x: 0, y: 0 }, { x: 1, y: 0 }], 100],
    [[{ x: 0, y: 0 }, { x: 0, y: 1 }], 50],  // down the picture's 500 units
    [[{ x: 0, y: 0 }, { x: 0.3, y: 0 }, { x: 0.3, y: 0.4 }], 30 + 20],
  ];
  for (const [points, expected] of cases) assert.ok(Math.abs(atlas.lineLength(map, points).distance - expected) < 1e-9, String(expected));
  assert.equal(atlas.distanceWords({ distance: 12.345, unit: "leagues" }), "12.3 leagues");
});

test("cards are linked once, never to themselves, and leave with their links and group places", () => {
  const board = boards.newBoard("Plot");
  const a = boards.addCard(board, { x: 10.4, y: 20.6 }, "The letter");
  const b = boards.addCard(board, { x: 300, y: 20 });
  assert.deepEqual([a.x, a.y, a.kind, b.text], [10, 21, "note", undefined]);
  assert.ok(boards.connect(board, a.id, b.id));
  assert.equal(boards.connect(board, a.id, b.id), null);
  assert.equal(boards.connect(board, a.id, a.id), null);
  assert.equal(boards.connect(board, a.id, "nobody"), null);
  assert.ok(boards.connect(board, b.id, a.id));  // the other way is another link
  board.groups = [{ id: "g1", name: "Act one", x: 0, y: 0, nodeIds: [a.id, b.id] }];
  assert.ok(boards.deleteCard(board, a.id));
  assert.deepEqual(board.edges, []);
  assert.deepEqual(board.groups[0].nodeIds, [b.id]);
});

test("the card under a place is the topmost one; rooms and moments are found by their links", () => {
  const nodes = [{ id: "under", kind: "note", x: 0, y: 0 }, { id: "over", kind: "note", x: 100, y: 20, w: 200, h: 100 },
    { id: "dot", kind: "junction", x: 500, y: 500 }];
  const index = cardIndex(nodes);
  assert.equal(index.at(50, 30), "under");
  assert.equal(index.at(150, 50), "over");   // both cover it: the one drawn last
  assert.equal(index.at(290, 110), "over");
  assert.equal(index.at(508, 508), "dot");   // a junction is a small dot
  assert.equal(index.at(530, 530), null);
  const all = [{ id: "hall" }, { id: "cellar", experience: { parentBoardId: "hall" } }, { id: "attic", experience: { parentBoardId: "hall", moments: [{ id: "m1", nodes: [{ id: "x" }] }] } }];
  assert.deepEqual(boards.roomsInside(all, "hall").map((b) => b.id), ["cellar", "attic"]);
  assert.equal(boards.parentRoom(all, all[1]).id, "hall");
  assert.equal(boards.contentOf(all[2], "m1").nodes[0].id, "x");
  assert.equal(boards.contentOf(all[2], "gone"), all[2]);
  assert.deepEqual(wrap("a few words on a card that is narrow", 10, 2), ["a few", "words on …"]);
});

test("studio features move within the map's bounds, keep names to the limit and show by floor and view", () => {
  const studio = { width: 100, height: 50, floors: ["Ground", "Cellar"], features: [
    { id: "f1", kind: "room", geometry: { type: "polygon", points: [[10, 10], [30, 10], [30, 20]] }, label: { x: 20, y: 15 } },
    { id: "f2", kind: "door", geometry: { type: "point", point: [5, 5] }, floor: 1 },
    { id: "f3", kind: "landmark", geometry: { type: "point", point: [50, 25] } }],
    story: { version: 1, features: [{ featureId: "f3", private: true }] } };
  assert.ok(drawn.moveFeature(studio, "f1", 200, -30));
  assert.deepEqual(studio.features[0].geometry.points, [[80, 0], [100, 0], [100, 10]]);
  assert.deepEqual([studio.features[0].label.x, studio.features[0].label.y], [90, 5]);
  drawn.moveFeature(studio, "f2", -10, 3);
  assert.deepEqual(studio.features[1].geometry.point, [0, 8]);
  assert.ok(drawn.renameFeature(studio, "f1", "Great hall"));
  assert.equal(drawn.renameFeature(studio, "f1", "x".repeat(513)), false);
  assert.ok(drawn.renameFeature(studio, "f1", "x".repeat(512)));
  assert.ok(drawn.renameFeature(studio, "f1", ""));
  assert.equal("name" in studio.features[0], false);
  assert.deepEqual(drawn.shownFeatures(studio, 0).map((f) => f.id), ["f1", "f3"]);
  assert.deepEqual(drawn.shownFeatures(studio, 1).map((f) => f.id), ["f2"]);
  assert.deepEqual(drawn.shownFeatures(studio, 0, "reader").map((f) => f.id), ["f1"]);
  const sheet = { id: "d1", name: "", widthIn: 4, heightIn: 3, labels: [{ id: "l1", text: "", x: 1, y: 1 }] };
  drawn.moveMark(sheet, "labels", "l1", { x: 9, y: -1 });
  assert.deepEqual([sheet.labels[0].x, sheet.labels[0].y], [4, 0]);
});

test("a line drawn by hand keeps a point a step, at most 2000, and closes only when it ends where it began", () => {
  const wiggle = Array.from({ length: 10000 }, (_, i) => ({ x: i / 1000, y: (i % 2) / 1e4 }));
  const kept = drawn.freehandPoints([...wiggle, { x: Number.NaN, y: 0 }], 0.002);
  assert.equal(kept.length, 2000);
  assert.deepEqual([kept[0], kept.at(-1)], [{ x: 0, y: 0 }, { x: 9.999, y: 0 }]);
  const ring = Array.from({ length: 9 }, (_, i) => ({ x: Math.cos(i * Math.PI / 4), y: Math.sin(i * Math.PI / 4) }));
  assert.equal(drawn.endsAtStart(ring, 0.1), true);
  assert.equal(drawn.endsAtStart(ring.slice(0, 5), 0.1), false);
  assert.equal(drawn.endsAtStart([{ x: 0, y: 0 }, { x: 0.05, y: 0 }, { x: 0.01, y: 0 }], 0.1), false);  // a dab
  // A drag kept as three points back at its start is too few for an area: it stays a line, whole.
  const flick = [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 0.01, y: 0 }];
  assert.deepEqual(drawn.freehandLine(flick, 0.1), { points: flick, closed: false });
  assert.deepEqual(drawn.freehandLine(ring, 0.1), { points: ring.slice(0, -1), closed: true });
  const sheet = { id: "d1", name: "", widthIn: 4, heightIn: 3 };
  assert.equal(drawn.addStroke(sheet, "a", "coast", ring.slice(0, 2), 2, true), false);
  assert.ok(drawn.addStroke(sheet, "b", "coast", [{ x: 1, y: 1 }, { x: 2, y: 1 }], 2));
  assert.equal(drawn.setStrokeClosed(sheet, "b", true), false);
  assert.deepEqual(Object.keys(sheet.strokes[0]), ["id", "kind", "points", "width"]);
});

test("a stamp's turn is kept within a circle and its size within 0.25 to 4; no number is refused", () => {
  const sheet = { id: "d1", name: "", widthIn: 4, heightIn: 3 };
  drawn.addStamp(sheet, "s", "ship", { x: 1, y: 1 }, { rotation: -15, scale: 9 });
  assert.deepEqual([sheet.stamps[0].rotation, sheet.stamps[0].scale], [345, 4]);
  for (const bad of [{ scale: Number.NaN }, { rotation: Infinity }, { scale: "2" }])
    assert.equal(drawn.setStampLook(sheet, "s", bad), false, JSON.stringify(bad));
  assert.deepEqual([sheet.stamps[0].rotation, sheet.stamps[0].scale], [345, 4]);
  assert.ok(drawn.setStampLook(sheet, "s", { rotation: 719.99, scale: 1 }));
  assert.deepEqual(Object.keys(sheet.stamps[0]), ["id", "style", "x", "y"]);
});

test("a label's size is kept from 6 to 144 points and its font among the four drawn; neither takes what it cannot draw", () => {
  const sheet = { id: "d1", name: "", widthIn: 4, heightIn: 3, labels: [{ id: "l", text: "Ford", x: 1, y: 1, font: "Garamond" }] };
  const [label] = sheet.labels;
  assert.equal(drawn.labelFamily(label), "serif");  // a font from elsewhere is kept, drawn as the serif
  for (const bad of [{ size: Number.NaN }, { size: "12" }, { font: "x;y" }]) assert.equal(drawn.setLabelLook(sheet, "l", bad), false, JSON.stringify(bad));
  assert.equal(label.font, "Garamond");
  assert.ok(drawn.setLabelLook(sheet, "l", { size: 500, font: "monospace" }));
  assert.deepEqual([label.size, label.font, drawn.labelPoints(label)], [144, "monospace", 144]);
  assert.ok(drawn.setLabelLook(sheet, "l", { size: 2.26, font: "" }));
  assert.deepEqual([label.size, "font" in label], [6, false]);
  assert.equal(drawn.labelPoints({ size: 0 }), 14);
});

test("only plain hexadecimal colours are taken", () => {
  for (const good of ["#abc", "#A1b2C3", "#11223344"]) assert.equal(safeColour(good, "#000"), good);
  for (const bad of ["red", "#abcd", "#12345g", "#123456;fill:url(x)", "url(javascript:alert(1))", " #123456", 7, null])
    assert.equal(safeColour(bad, "#000"), "#000", String(bad));
});

// ---- the screens, drawn from a hostile World ----

const HOSTILE = {
  text: "<img src=x onerror=alert(1)>",
  colour: "#fff\" onload=\"alert(1)",
  url: "red;background:url(javascript:alert(1))",
};

function hostileWorld() {
  const h = HOSTILE;
  return {
    id: "w", name: h.text, createdAt: "c", updatedAt: "u",
    entities: [{ id: "e1", kind: "place", name: h.text }],
    maps: [{ id: "m1", name: h.text, image: "javascript:alert(1)", width: 800, height: 500,
      layers: [{ id: "l1", name: h.text, image: h.url }],
      pins: [{ id: "p1", x: 0.5, y: 0.5, label: h.text, entity: "e1", layer: "l1" }],
      regions: [{ id: "r1", name: h.text, color: h.colour, points: [{ x: 0, y: 0 }, { x: 0.5, y: 0 }, { x: 0.5, y: 0.5 }] }],
      routes: [{ id: "t1", name: h.text, color: h.url, lineStyle: h.colour, width: 3, points: [{ x: 0, y: 0 }, { x: 1, y: 1 }] }],
      scaleCalibration: { start: { x: 0, y: 0 }, end: { x: 0.5, y: 0 }, distance: 10, unit: h.text } }],
    drawnMaps: [
      { id: "d1", name: h.text, widthIn: 8, heightIn: 6, paper: h.url, border: h.colour,
        strokes: [{ id: "s1", kind: h.text, points: [[1, 1], [2, 2]], width: 2 }],
        stamps: [{ id: "st1", style: h.text, x: 2, y: 2 }], labels: [{ id: "lb1", text: h.text, x: 3, y: 3, font: h.url }] },
      { id: "d2", name: h.text, widthIn: 8, heightIn: 6,
        studio: { version: 1, generatorVersion: 1, kind: "building", theme: "vellum", width: 100, height: 80, recipe: { seed: "s", size: "small", water: "coast", density: 0.5 },
          floors: [h.text, "Cellar"], activeFloor: 0,
          features: [{ id: "f1", kind: "room", name: h.text, geometry: { type: "polygon", points: [[10, 10], [40, 10], [40, 40]] } }],
          story: { version: 1, plates: [{ id: "pl1", name: h.text, view: { perspective: "reader", floor: 0 } }],
            features: [{ featureId: "f1", whenTrue: { name: h.text } }] } } }],
    boards: [{ id: "b1", name: h.text, ground: { kind: "plain", color: h.url, image: h.url },
      nodes: [{ id: "n1", kind: "note", x: 0, y: 0, text: h.text, color: h.colour, image: h.url },
        { id: "n2", kind: "entity", x: 300, y: 0, entityId: "e1", color: h.url }],
      edges: [{ id: "x1", from: "n1", to: "n2", label: h.text }],
      groups: [{ id: "g1", name: h.text, x: 0, y: 0, nodeIds: ["n1"] }],
      strokes: [{ id: "k1", name: h.text, color: h.colour, width: 2, points: [[0, 0], [50, 50]] }],
      experience: { moments: [{ id: "mo1", name: h.text, basis: { kind: "always" }, nodes: [], edges: [] }] } },
    { id: "b2", name: h.text, experience: { parentBoardId: "b1" } }],
  };
}

const kColourAttrs = new Set(["fill", "stroke", "color", "stop-color"]);

// Nothing of a hostile text became markup, a colour or an address; the texts are shown as text.
function assertClean(root, where) {
  for (const tag of ["script", "img", "iframe", "foreignObject", "image", "object", "embed", "style", "a"])
    assert.equal(root.querySelectorAll(tag).length, 0, `${where}: a ${tag} element`);
  for (const node of root.querySelectorAll("*")) {
    for (const { name, value } of [...node.attributes]) {
      assert.ok(!/^on/i.test(name), `${where}: the attribute ${name}`);
      assert.ok(!/javascript:|<|url\((?!#board-arrow-)/i.test(value), `${where}: ${name}="${value}"`);
      if (kColourAttrs.has(name)) assert.match(value, /^(#[0-9a-fA-F]{3,8}|none)$/, `${where}: ${name}="${value}"`);
    }
  }
  assert.ok(root.textContent.includes(HOSTILE.text), `${where}: the author's text is not shown`);
  assert.ok(!/\b(null|undefined|NaN|\[object)/.test(root.textContent), `${where}: a missing value shown as a word`);
}

function click(node) { node.dispatchEvent(new page.window.Event("click", { bubbles: true })); }
// Chooses the option of `value` in a select, as the author's choice would.
function choose(select, value, tell = true) {
  for (const option of select.querySelectorAll("option")) {
    if (option.getAttribute("value") === value) option.setAttribute("selected", "");
    else option.removeAttribute("selected");
  }
  if (tell) select.dispatchEvent(new page.window.Event("change"));
}

test("every map screen shows hostile names as text and draws no colour that is not a checked one", () => {
  const session = sessionOf(hostileWorld());
  const host = document.createElement("div");
  document.body.append(host);
  const screen = mountMaps(host, session);
  assertClean(host, "the atlas");
  assert.ok(host.querySelector(".atlas-pin") && host.querySelector(".atlas-region") && host.querySelector(".atlas-route"));
  const [sheet, studio] = [...host.querySelectorAll("button[data-map=drawn]")];
  click(sheet);
  assertClean(host, "the drawn map");
  assert.ok(host.querySelector("[data-mark=label]") && host.querySelector("[data-mark=stamp]"));
  click(studio);
  assertClean(host, "the studio map");
  const plate = host.querySelector("#studio-plate");
  choose(plate, "pl1");
  assertClean(host, "the studio map's story view");
  screen.unmount();
  host.remove();
});

test("the board screen, its rooms and moments show hostile names as text and draw only checked colours", () => {
  const session = sessionOf(hostileWorld());
  const host = document.createElement("div");
  document.body.append(host);
  const screen = mountBoards(host, session);
  assertClean(host, "the board");
  assert.equal(host.querySelectorAll(".board-card").length, 2);
  assert.equal(host.querySelectorAll(".board-edge").length, 1);
  const moment = host.querySelector("#board-moment");
  choose(moment, "mo1");
  assertClean(host, "a moment of the board");
  const into = [...host.querySelectorAll("button")].find((b) => b.textContent.startsWith("Into"));
  click(into);
  assertClean(host, "a room inside the board");
  screen.unmount();
  host.remove();
});

test("the board screen adds cards and links them from its controls, one change each", () => {
  const world = { id: "w", name: "W", createdAt: "c", updatedAt: "u", boards: [boards.newBoard("Plot")] };
  const session = sessionOf(world);
  const host = document.createElement("div");
  document.body.append(host);
  const screen = mountBoards(host, session);
  click(host.querySelector("#board-add-card"));
  click(host.querySelector("#board-add-card"));
  const [first, second] = world.boards[0].nodes;
  assert.ok(first && second);
  const target = host.querySelector("#card-link-to");  // the second card is chosen; link it to the first
  choose(target, first.id, false);
  click(host.querySelector("#card-link"));
  assert.deepEqual(world.boards[0].edges.map((e) => [e.from, e.to]), [[second.id, first.id]]);
  assert.equal(session.changes, 3);
  screen.unmount();
  host.remove();
});

test("a pin with an entry, clicked, asks the World screen to open that entry", () => {
  const world = hostileWorld();
  const session = sessionOf(world);
  const host = document.createElement("div");
  document.body.append(host);
  const asked = [];
  host.addEventListener("world-open", (e) => asked.push(e.detail));
  const screen = mountMaps(host, session);
  host.querySelector(".atlas-pin").dispatchEvent(new page.window.Event("pointerdown", { bubbles: true }));
  window.dispatchEvent(new page.window.Event("pointerup"));
  assert.deepEqual(asked, [{ section: "Encyclopedia", target: "e1" }]);
  assert.equal(session.changes, 0);  // a click moves nothing
  screen.unmount();
  host.remove();
});

test("a drawn line keeps the World's limits: rounded, thinned to 4096 points, a checked colour and width", () => {
  const board = boards.newBoard("Plot");
  assert.equal(boards.addStroke(board, []), null);
  assert.equal(boards.addStroke(board, [{ x: Number.NaN, y: 0 }, { x: 2e9, y: 0 }]), null);
  const line = boards.addStroke(board, [{ x: 1.04, y: 2.06 }, { x: 1.1, y: 2.1 }, { x: 30, y: 40 }], { color: "red", width: 99 });
  assert.deepEqual(Object.keys(line), ["id", "name", "color", "width", "points"]);
  assert.deepEqual([line.name, line.color, line.width, line.points], ["Line 1", "#333333", 64, [[1, 2.1], [30, 40]]]);
  const long = boards.addStroke(board, Array.from({ length: 10000 }, (_, i) => ({ x: i * 2, y: 0 })), { color: "#3a6ea5", width: 0.1 });
  assert.equal(long.points.length, 4096);
  assert.deepEqual([long.points[0], long.points.at(-1), long.width], [[0, 0], [19998, 0], 0.5]);
  // A board that holds as many points as it may takes no more.
  const full = { strokes: [{ id: "s", points: Array.from({ length: 262144 }, () => [0, 0]) }] };
  assert.equal(boards.addStroke(full, [{ x: 1, y: 1 }]), null);
  assert.ok(boards.deleteStroke(board, line.id));
  assert.deepEqual(board.strokes.map((s) => s.id), [long.id]);
});

test("a group gathers known cards once, each card in one group, and leaves its cards when taken off", () => {
  const board = boards.newBoard("Plot");
  const a = boards.addCard(board, { x: 100, y: 50 }), b = boards.addCard(board, { x: 20, y: 300 });
  assert.equal(boards.makeGroup(board, [a.id], "  "), null);
  assert.equal(boards.makeGroup(board, ["nobody"], "Act one"), null);
  const first = boards.makeGroup(board, [a.id, a.id, "nobody"], " Act one ");
  assert.deepEqual(first, { id: first.id, name: "Act one", x: 100, y: 50, nodeIds: [a.id], groupIds: [], collapsed: false, note: "" });
  const second = boards.makeGroup(board, [a.id, b.id], "Both acts");
  assert.deepEqual([second.x, second.y, second.nodeIds], [20, 50, [a.id, b.id]]);
  assert.deepEqual(first.nodeIds, []);  // the card left the first group
  second.groupIds = [first.id];
  assert.ok(boards.deleteGroup(board, first.id));
  assert.deepEqual([board.groups.length, second.groupIds, board.nodes.length], [1, [], 2]);
});

function pointer(type, x, y) {
  const event = new page.window.Event(type, { bubbles: true });
  Object.assign(event, { clientX: x, clientY: y, button: 0 });
  return event;
}
function key(node, k) { node.dispatchEvent(Object.assign(new page.window.Event("keydown", { bubbles: true }), { key: k })); }

test("on the board screen a drag with Draw on makes one line and ticked cards make one group", () => {
  const world = { id: "w", name: "W", createdAt: "c", updatedAt: "u", boards: [boards.newBoard("Plot")] };
  boards.addCard(world.boards[0], { x: 0, y: 0 }, "The letter");
  boards.addCard(world.boards[0], { x: 300, y: 0 }, "The duel");
  const session = sessionOf(world);
  const host = document.createElement("div");
  document.body.append(host);
  const screen = mountBoards(host, session);
  const ground = host.querySelector(".board-surface > rect");
  key(host.querySelector("#board-stage"), "d");
  assert.equal(document.body.dataset.boardTool, "draw");
  choose(host.querySelector("#board-pen"), "#b5452f");
  ground.dispatchEvent(pointer("pointerdown", 10, 10));
  for (const [x, y] of [[20, 15], [40, 30], [80, 30]]) window.dispatchEvent(pointer("pointermove", x, y));
  window.dispatchEvent(pointer("pointerup", 80, 30));
  const [line] = world.boards[0].strokes;
  assert.equal(world.boards[0].strokes.length, 1);
  assert.equal(line.color, "#b5452f");
  assert.ok(line.points.length >= 2 && line.points.every((p) => p.length === 2 && p.every(Number.isFinite)));
  assert.equal(host.querySelectorAll(".board-stroke").length, 1);
  assert.equal(world.boards[0].nodes.length, 2);  // drawing added no card

  click(host.querySelector("#group-make"));
  assert.match(host.querySelector(".atlas > .status").textContent, /Tick the cards/);
  for (const box of host.querySelectorAll("[id^=group-card-]")) {
    box.checked = true;
    box.dispatchEvent(new page.window.Event("change"));
  }
  host.querySelector("#group-name").value = "Act one";
  click(host.querySelector("#group-make"));
  const [group] = world.boards[0].groups;
  assert.deepEqual([group.name, group.nodeIds], ["Act one", world.boards[0].nodes.map((n) => n.id)]);
  assert.equal(host.querySelectorAll(".board-group").length, 1);
  assert.equal(session.changes, 2);
  screen.unmount();
  host.remove();
});

test("the atlas lays the map's picture from the back end under its marks, and a chosen picture becomes the map's", async () => {
  const world = { id: "w", name: "W", createdAt: "c", updatedAt: "u",
    maps: [{ id: "m1", name: "Coast", image: "coast.png", width: 800, height: 500, pins: [{ id: "p1", x: 0.5, y: 0.5 }] }] };
  const session = sessionOf(world);
  const calls = [];
  const url = "data:image/png;base64,iVBORw0KGgo=";
  session.worldFile = "/books/Coast/world.json";
  session.invoke = async (name, args) => {
    calls.push([name, args]);
    if (name === "world_read_map_image") return args.name === "broken.png" ? Promise.reject("Could not read that map: gone") : url;
    if (name === "plugin:dialog|open") return "/pictures/coast.png";
    if (name === "world_import_map_image") return "coast-2.png";
    throw new Error(name);
  };
  const host = document.createElement("div");
  document.body.append(host);
  const screen = mountMaps(host, session);
  await new Promise((done) => setTimeout(done, 0));
  const marks = host.querySelector(".atlas-marks");
  const picture = marks.querySelector("image");
  assert.equal(picture.getAttribute("href"), url);
  assert.deepEqual([...marks.children].slice(0, 2).map((n) => n.getAttribute("class")), ["atlas-ground", "atlas-picture"]);
  assert.ok(marks.querySelector(".atlas-pin"));
  assert.deepEqual(calls[0], ["world_read_map_image", { worldFile: session.worldFile, name: "coast.png" }]);

  click(host.querySelector("#atlas-picture-choose"));
  await new Promise((done) => setTimeout(done, 0));
  assert.equal(world.maps[0].image, "coast-2.png");
  assert.deepEqual(calls.slice(1).map(([name]) => name), ["plugin:dialog|open", "world_import_map_image", "world_read_map_image"]);
  assert.deepEqual(calls[2][1], { worldFile: session.worldFile, source: "/pictures/coast.png" });
  assert.match(host.querySelector(".atlas > .status").textContent, /kept in the World as “coast-2.png”/);

  // A picture the back end refuses leaves the plain ground and says why.
  session.change((w) => { w.maps[0].image = "broken.png"; });
  await new Promise((done) => setTimeout(done, 0));
  assert.equal(host.querySelector(".atlas-marks image"), null);
  assert.match(host.querySelector(".atlas > .status").textContent, /cannot be shown.*Could not read that map: gone/);
  screen.unmount();
  host.remove();
});

test("a board keeps the view the author moves to and opens where it was left; opening it changes nothing", () => {
  assert.equal(boards.keptView({}), null);
  assert.equal(boards.keptView({ pan: [1, "2"] }), null);
  assert.deepEqual(boards.keptView({ zoom: 2 }), { x: 0, y: 0, k: 2 });
  assert.deepEqual(boards.keptView({ pan: [-30, 40.5], zoom: 0.5 }), { x: -30, y: 40.5, k: 0.5 });
  const kept = { pan: [10, 20], zoom: 1.5 };
  assert.equal(boards.keepView(kept, { x: 10.001, y: 19.999, k: 1.50001 }), false);  // the same place
  assert.equal(boards.keepView(kept, { x: NaN, y: 0, k: 1 }), false);
  assert.equal(boards.keepView(kept, { x: 70.123, y: 20, k: 1.5 }), true);
  assert.deepEqual(kept, { pan: [70.12, 20], zoom: 1.5 });

  const world = { id: "w", name: "W", createdAt: "c", updatedAt: "u",
    boards: [{ id: "b1", name: "Plot", nodes: [{ id: "n1", kind: "note", x: 0, y: 0 }], pan: [120, -40], zoom: 2 }] };
  const session = sessionOf(world);
  const host = document.createElement("div");
  document.body.append(host);
  let screen = mountBoards(host, session);
  const layer = () => host.querySelector(".board-surface > g");
  assert.equal(layer().getAttribute("transform"), "translate(120,-40) scale(2)");
  assert.equal(session.changes, 0);
  key(host.querySelector("#board-stage"), "ArrowLeft");  // pans the view 60 pixels right
  assert.deepEqual(world.boards[0].pan, [180, -40]);
  assert.equal(world.boards[0].zoom, 2);
  key(host.querySelector("#board-stage"), "+");
  assert.equal(world.boards[0].zoom, 2.5);
  assert.equal(session.changes, 2);
  screen.unmount();
  screen = mountBoards(host, session);
  assert.match(layer().getAttribute("transform"), /scale\(2\.5\)$/);
  assert.equal(session.changes, 2);
  screen.unmount();

  // A board that keeps no view is shown whole, and keeps none until the author moves it.
  delete world.boards[0].pan;
  delete world.boards[0].zoom;
  screen = mountBoards(host, session);
  assert.equal(session.changes, 2);
  assert.equal("pan" in world.boards[0] || "zoom" in world.boards[0], false);
  click([...host.querySelectorAll("button")].find((b) => b.textContent === "Whole board"));
  assert.equal(session.changes, 3);
  assert.equal(world.boards[0].pan.length, 2);
  screen.unmount();
  host.remove();
});

test("a moment is kept from the board as it is, within the room's limits, and renamed or deleted", () => {
  const board = { id: "b", name: "Plot", nodes: [{ id: "n1", kind: "note", x: 0, y: 0 }], edges: [], strokes: [{ id: "s", points: [[0, 0]] }],
    experience: { identity: { font: "humanist", texture: "none", accent: "#123456", palette: [] } } };
  assert.deepEqual(boards.momentBasis("day", "12"), { basis: { kind: "day", day: 12 } });
  for (const bad of ["", "1.5", "abc", String(2 ** 53)]) assert.ok(boards.momentBasis("day", bad).refused, bad);
  assert.deepEqual(boards.momentBasis("event", "ev1"), { basis: { kind: "event", eventId: "ev1" } });
  assert.ok(boards.momentBasis("event", "  ").refused);
  assert.equal(boards.keepMoment(board, "  ", { kind: "day", day: 1 }).refused, "Give the moment a name first.");
  assert.ok(boards.keepMoment(board, "x".repeat(201), { kind: "day", day: 1 }).refused);
  const { moment } = boards.keepMoment(board, " Before the storm ", { kind: "day", day: 12 });
  assert.equal(moment.name, "Before the storm");
  assert.deepEqual(moment.basis, { kind: "day", day: 12 });
  assert.deepEqual([moment.nodes, moment.strokes, moment.identity], [board.nodes, board.strokes, board.experience.identity]);
  assert.notEqual(moment.nodes, board.nodes);  // a copy: the board and the moment change apart
  boards.addCard(moment, { x: 10, y: 10 }, "The storm");
  assert.equal(board.nodes.length, 1);
  assert.equal(boards.renameMoment(board, moment.id, "After").moment.name, "After");
  assert.ok(boards.renameMoment(board, moment.id, "").refused);
  board.experience.moments.push(...Array.from({ length: 127 }, (_, i) => ({ id: `m${i}`, name: "m", nodes: [] })));
  assert.equal(boards.keepMoment(board, "One too many", { kind: "day", day: 0 }).refused, "A room keeps at most 128 moments.");
  board.experience.moments.length = 1;
  assert.equal(boards.deleteMoment(board, moment.id), true);
  assert.deepEqual(Object.keys(board.experience), ["identity"]);
  const plain = { id: "p", name: "P", nodes: [], edges: [] };
  boards.keepMoment(plain, "Only", { kind: "day", day: 0 });
  boards.deleteMoment(plain, plain.experience.moments[0].id);
  assert.equal("experience" in plain, false);  // a board that kept no room layer keeps none
});

test("on the board screen a moment is kept, chosen, changed apart from the board, renamed and deleted", () => {
  const world = { id: "w", name: "W", createdAt: "c", updatedAt: "u", events: [{ id: "ev1", title: "The storm", day: 3 }],
    boards: [{ id: "b1", name: "Plot", nodes: [{ id: "n1", kind: "note", x: 0, y: 0, text: "The letter" }], edges: [] }] };
  const session = sessionOf(world);
  const host = document.createElement("div");
  document.body.append(host);
  const screen = mountBoards(host, session);
  host.querySelector("#moment-name").value = "Before the storm";
  choose(host.querySelector("#moment-when"), "ev1", false);
  click(host.querySelector("#moment-keep"));
  const moments = () => world.boards[0].experience?.moments ?? [];
  assert.deepEqual(moments().map((m) => [m.name, m.basis]), [["Before the storm", { kind: "event", eventId: "ev1" }]]);
  choose(host.querySelector("#board-moment"), moments()[0].id);
  click(host.querySelector("#board-add-card"));
  assert.equal(moments()[0].nodes.length, 2);
  assert.equal(world.boards[0].nodes.length, 1);
  host.querySelector("#moment-rename").value = "The eve";
  click(host.querySelector("#moment-rename-do"));
  assert.equal(moments()[0].name, "The eve");
  click(host.querySelector("#moment-delete"));
  assert.equal("experience" in world.boards[0], false);
  assert.equal(session.changes, 4);
  screen.unmount();
  host.remove();
});

// ---- a drawn map made elsewhere, on its sheet ----

const madeElsewhere = () => ({ id: "d1", name: "Made elsewhere", widthIn: 11, heightIn: 8.5,
  creator: { version: 1, palette: "ink", layers: [], objectLayers: {}, labelStyles: {},
    strokeStyles: { "k-isle": { fill: false }, "k-lake": { color: "#2244aa" }, "k-cove": { color: "url(x)" }, coast: { fill: false } } },
  strokes: [{ id: "k-isle", kind: "coast", points: [[1, 1], [2, 1], [2, 2]], width: 3, closed: true },
    { id: "k-lake", kind: "river", points: [[3, 1], [4, 1], [4, 2]], width: 3, closed: true },
    { id: "k-cove", kind: "coast", points: [[5, 1], [6, 1], [6, 2]], width: 3, closed: true },
    { id: "k-bay", kind: "coast", points: [[7, 1], [8, 1], [8, 2]], width: 3, closed: true },
    { id: "k-two", kind: "coast", points: [[3, 3], [4, 4]], width: 3, closed: true }],
  stamps: [{ id: "s1", style: "tower", x: 2, y: 2 }],
  labels: [{ id: "l1", text: "Old Ford", x: 3, y: 3 }] });

function mountSheet(map) {
  const session = sessionOf({ id: "w", createdAt: "x", drawnMaps: [map] });
  const host = document.createElement("div");
  document.body.append(host);
  const view = mountDrawnMap(host, session, map.id);
  const pick = (key) => click(host.querySelector(`#mark-item-${key.replace(/[^A-Za-z0-9_-]/g, "_")}`));
  const type = (field, value) => { const input = host.querySelector(field); input.value = value; input.dispatchEvent(new page.window.Event("change")); };
  const undo = () => host.querySelector("#drawn-stage").dispatchEvent(Object.assign(new page.window.Event("keydown", { bubbles: true }), { key: "z", ctrlKey: true }));
  const status = () => host.querySelector("p[aria-live]").textContent;
  const done = () => { view.unmount(); host.remove(); };
  return { session, host, map: () => session.world.drawnMaps[0], pick, type, undo, status, done };
}

test("an area is filled by the creator's style of that very stroke, else by its kind's own colour", () => {
  const sheet = mountSheet(madeElsewhere());
  const fills = Object.fromEntries([...sheet.host.querySelectorAll("polygon.drawn-line")].map((n, i) => [sheet.map().strokes[i].id, n.getAttribute("fill")]));
  // A style keyed by a kind ("coast") names no stroke and fills nothing.
  assert.deepEqual(fills, { "k-isle": "none", "k-lake": "#2244aa", "k-cove": "#e3d7a8", "k-bay": "#e3d7a8", "k-two": "#e3d7a8" });
  sheet.done();
});

test("a refused size changes nothing and adds no step to undo", () => {
  const sheet = mountSheet(madeElsewhere());
  sheet.pick("label:l1");
  sheet.type("#label-size", "30");
  const afterRealChange = sheet.session.changes;
  for (const [mark, field] of [["label:l1", "#label-size"], ["stamp:s1", "#stamp-scale"], ["stamp:s1", "#stamp-rotation"]]) {
    sheet.pick(mark);
    sheet.type(field, "");
  }
  assert.equal(sheet.session.changes, afterRealChange, "a refused value marks the World changed");
  sheet.undo();  // one Ctrl+Z takes back the last real change
  assert.deepEqual(sheet.map(), madeElsewhere());
  sheet.done();
});

test("a closed line of two points made elsewhere can be opened", () => {
  const sheet = mountSheet(madeElsewhere());
  sheet.pick("stroke:k-two");
  const box = sheet.host.querySelector("#line-closed");
  assert.deepEqual([box.checked, box.disabled], [true, false]);
  box.checked = false;
  box.dispatchEvent(new page.window.Event("change"));
  assert.equal("closed" in sheet.map().strokes.find((s) => s.id === "k-two"), false);
  assert.equal(sheet.host.querySelector("#line-closed").disabled, true, "two points cannot be closed again");
  sheet.done();
});

test("a value brought into a field's range is said, with the value set", () => {
  const sheet = mountSheet(madeElsewhere());
  for (const [mark, field, typed, words] of [
    ["stamp:s1", "#stamp-scale", "5", "A stamp's size is a number from 0.25 to 4 times, so it is set to 4."],
    ["stamp:s1", "#stamp-scale", "0.1", "A stamp's size is a number from 0.25 to 4 times, so it is set to 0.25."],
    ["stamp:s1", "#stamp-rotation", "-15", "A stamp's turn is kept from 0 to under 360 degrees, so it is set to 345."],
    ["label:l1", "#label-size", "145", "A label's size is a number of points from 6 to 144, so it is set to 144."],
    ["label:l1", "#label-size", "5", "A label's size is a number of points from 6 to 144, so it is set to 6."],
  ]) {
    sheet.pick(mark);
    sheet.type(field, typed);
    assert.equal(sheet.status(), words, `${field} ${typed}`);
    assert.equal(sheet.host.querySelector(field).value, /so it is set to (.*)\./.exec(words)[1], `${field} shows the value set`);
  }
  // A value in range then takes the place of the word about the one brought into range.
  for (const [mark, field, typed, words] of [
    ["stamp:s1", "#stamp-scale", "2", "The stamp's size is set to 2 times."],
    ["stamp:s1", "#stamp-rotation", "90", "Turned to 90°."],
    ["label:l1", "#label-size", "20", "The label's size is set to 20 points."],
  ]) {
    sheet.pick(mark);
    sheet.type(field, "999");
    sheet.type(field, typed);
    assert.equal(sheet.status(), words, `${field} ${typed}`);
  }
  sheet.done();
});

test("a status changes only its kind, so the drawn map's line keeps the height that holds the sheet still", () => {
  const line = document.createElement("p");
  line.className = "status info drawn-status";
  say(line, "The map could not be saved.", "bad");
  say(line, "Saved.", "ok");
  say(line, "Click where the stamp goes.", "custom");
  say(line, "Saved.");
  assert.deepEqual(line.className.split(" ").sort(), ["drawn-status", "info", "status"]);
  assert.equal(line.textContent, "Saved.");
});

test("the sheet drawn again keeps the nodes of unchanged lines and shows every change, in the data's order", () => {
  const line = (id, kind, x) => ({ id, kind, width: 2, points: [[x, 1], [x + 1, 2]] });
  const sheet = mountSheet({ id: "busy", name: "Busy", widthIn: 11, heightIn: 8.5, strokes: [line("a", "coast", 1), line("b", "coast", 2), line("c", "coast", 3)] });
  const nodes = () => [...sheet.host.querySelectorAll(".drawn-line")];
  const items = () => [...sheet.host.querySelectorAll("[id^=mark-item-stroke_]")].map((b) => b.closest("li"));
  const shown = () => nodes().map((n) => `${n.getAttribute("points")} ${n.getAttribute("stroke")}`);
  const drawnAs = (strokes) => strokes.map((s) => `${s.points.map((p) => p.map((v) => v * drawn.kInch).join(",")).join(" ")} ${s.kind === "river" ? "#4f86c6" : "#3b5b7a"}`);
  const [a, b, c] = nodes(), [ia, ib, ic] = items();
  const steps = [
    [(st) => st.push(line("d", "coast", 4)), [a, b, c, undefined], [ia, ib, ic, undefined]],
    [(st) => { st[1].kind = "river"; }, [a, undefined, c, undefined], [ia, undefined, ic, undefined]],
    [(st) => st.splice(0, 1), [undefined, c, undefined], [undefined, ic, undefined]],
    [(st) => st.reverse(), [undefined, c, undefined], [undefined, ic, undefined]],
  ];
  for (const [step, kept, keptItems] of steps) {
    sheet.session.change((w) => step(w.drawnMaps[0].strokes));
    const strokes = sheet.map().strokes;
    assert.deepEqual(shown(), drawnAs(strokes), step.toString());
    assert.deepEqual(items().map((li) => li.textContent), strokes.map((s) => drawn.lineWords(s.kind)), step.toString());
    kept.forEach((node, i) => { if (node) assert.equal(nodes()[i], node, `${step} drew line ${i} anew`); });
    keptItems.forEach((li, i) => { if (li) assert.equal(items()[i], li, `${step} listed line ${i} anew`); });
  }
  sheet.done();
});
