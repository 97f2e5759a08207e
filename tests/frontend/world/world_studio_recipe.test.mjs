// A studio map made from its recipe, and a story staged on it, under node: what the World's checks
// would refuse (a place off the map, an area of two corners, two features of one id, a beat before
// its scene) is never made, so the World always saves.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as recipe from "../../../frontend/src/world/maps/studio_recipe.js";
import * as story from "../../../frontend/src/world/maps/story/map_story.js";
import * as drawn from "../../../frontend/src/world/maps/drawn_model.js";

// The rules a studio map's features must keep (a feature of two points or fewer as an area, a
// point off the map, an id given twice), in words; "" when it keeps them all.
function broken(st) {
  const ids = new Set();
  for (const f of st.features) {
    if (ids.has(f.id)) return `two features are ${f.id}`;
    ids.add(f.id);
    const pts = f.geometry.type === "point" ? [f.geometry.point] : f.geometry.points;
    const needed = { point: 1, line: 2, polygon: 3 }[f.geometry.type];
    if (pts.length < needed) return `${f.id} has ${pts.length} points`;
    for (const [x, y] of pts) if (!(x >= 0 && x <= st.width && y >= 0 && y <= st.height)) return `${f.id} at ${x},${y}`;
  }
  return "";
}

test("every recipe makes a map the World's checks take, and the same recipe the same map", () => {
  for (const [size] of recipe.kSizes) {
    for (const [water] of recipe.kWaters) {
      for (const density of [0, 0.5, 1]) {
        const asked = { kind: "realm", theme: "vellum", size, water, density, seed: "Ashen Coast" };
        const st = recipe.studioFromRecipe(asked);
        assert.equal(broken(st), "", JSON.stringify(asked));
        assert.ok(st.width >= 1 && st.width <= 10000 && st.height >= 1 && st.height <= 10000);
        assert.deepEqual(recipe.studioFromRecipe(asked), st);
      }
    }
  }
  const a = recipe.studioFromRecipe({ seed: "vale" }), b = recipe.studioFromRecipe({ seed: "dale" });
  assert.notDeepEqual(a.features, b.features);
});

test("a recipe and a style the checks would refuse are told in words", () => {
  for (const [asked, words] of [
    [{ seed: "   ", density: 0.5 }, /seed/],
    [{ seed: "\u0085\u3000", density: 0.5 }, /seed/],
    [{ seed: "x".repeat(257), density: 0.5 }, /256/],
    [{ seed: "vale", density: 1.5 }, /between 0 and 1/],
  ]) assert.match(recipe.recipeProblem(asked), words);
  assert.equal(recipe.recipeProblem({ seed: "vale", density: 1 }), "");
  assert.equal(recipe.recipeProblem({ seed: "\ufeff", density: 0 }), "");

  const colors = recipe.themePalette("vellum");
  assert.ok(recipe.customStyle({ name: "é".repeat(80), font: "lora", titleFont: "lora", colors }).style);
  assert.match(recipe.customStyle({ name: "x".repeat(81), font: "lora", titleFont: "lora", colors }).problem, /80/);
  assert.match(recipe.customStyle({ name: "", font: "lora", titleFont: "lora", colors: { ...colors, water: "#12345" } }).problem, /Water/);
});

test("a sheet of any size is made, and a studio map is offered only on one the World bounds it to", () => {
  for (const [w, h, studio] of [[1, 20, true], [0.999, 8.5, false], [11, 20.0001, false], [24, 36, false], [0.5, 0.5, false]]) {
    const made = drawn.newDrawnMap("m", "Map", w, h);
    assert.equal(made.problem, undefined, `${w} × ${h}`);
    assert.equal(drawn.drawnMapProblem(made.doc), "", `${w} × ${h} without a studio map`);
    assert.equal(drawn.studioSheetProblem(made.doc) === "", studio, `${w} × ${h}`);
    assert.equal(drawn.drawnMapProblem({ ...made.doc, studio: {} }) === "", studio, `${w} × ${h} with a studio map`);
  }
  assert.equal(drawn.studioSheetProblem({ id: "m", name: "Map", widthIn: 24, heightIn: 36 }),
    "A studio map needs a sheet between 1 and 20 inches wide; this one is 24 inches wide.");
  for (const w of [0, -3, NaN]) assert.match(drawn.newDrawnMap("m", "Map", w, 8.5).problem, /width in inches, above 0/);
});

test("each map's picture has a name of its own, never the name of an atlas picture or another map's", () => {
  const vale = drawn.pictureFileName({ id: "a1", name: "Vale" });
  assert.notEqual(vale, "Vale.png");
  assert.notEqual(vale, drawn.pictureFileName({ id: "b2", name: "Vale" }));
  assert.equal(vale, drawn.pictureFileName({ id: "a1", name: "Vale" }));
  assert.match(drawn.pictureFileName({ id: "c/3", name: "Up/Down: a map" }), /^[^/\\:]+\.png$/);
});

test("a feature the author adds is kept on the map, and one of too few points is not made", () => {
  const st = recipe.studioFromRecipe({ seed: "vale" });
  assert.deepEqual(recipe.addedFeature(st, "t", "settlement", [[-50, st.height + 9]]).geometry, { type: "point", point: [0, st.height] });
  assert.equal(recipe.addedFeature(st, "r", "road", [[1, 1]]), null);
  assert.equal(recipe.addedFeature(st, "f", "forest", [[1, 1], [5, 5]]), null);
  const house = { ...st, floors: ["Ground", "Upper"], activeFloor: 0 };
  assert.equal(recipe.addedFeature(house, "s", "landmark", [[3, 3]], "", 1).floor, 1, "on the floor shown");
  assert.equal(recipe.addedFeature(house, "s", "landmark", [[3, 3]], "", 7).floor, 1);
});

test("a beat the checks would refuse leaves the scene as it was; actors stand where they were last put", () => {
  const st = recipe.studioFromRecipe({ seed: "vale" });
  assert.equal(story.addScene(st, "s1", "The ambush"), "");
  const change = (fn) => story.changeScene(st, "s1", fn);
  assert.equal(change((s) => s.actors.push({ id: "ada", name: "Ada" })), "");
  assert.equal(change((s) => s.beats.push({ id: "b2", name: "Flee", seconds: 30, positions: [] })), "");
  assert.equal(change((s) => s.beats.push({ id: "b1", name: "Arrive", seconds: 0, positions: [] })), "");
  for (const fn of [
    (s) => s.beats.push({ id: "b0", name: "Too soon", seconds: -5, positions: [] }),
    (s) => story.placeActor(s.beats[0], "ada", [10001, 5], 0),
    (s) => story.placeActor(s.beats[0], "nobody", [5, 5], 0),
  ]) assert.match(change(fn), /^The map has invalid story .*; the saved map has not been changed\.$/);
  assert.deepEqual(st.story.scenes[0].beats.map((b) => b.name), ["Flee", "Arrive"]);

  assert.equal(change((s) => story.placeActor(s.beats[1], "ada", [10, 20], 0)), "");
  assert.deepEqual(story.beatsInTime(st.story.scenes[0]).map((b) => b.name), ["Arrive", "Flee"]);
  assert.deepEqual(story.placesAt(st.story.scenes[0], 1).get("ada").point, [10, 20]);
  assert.equal(change((s) => story.placeActor(s.beats[0], "ada", [50, 60], 0)), "");
  assert.deepEqual(story.placesAt(st.story.scenes[0], 1).get("ada").point, [50, 60]);
});

test("a story past the World's counts is refused in words and left as it was", () => {
  const st = recipe.studioFromRecipe({ seed: "vale" });
  const many = (n, make) => Array.from({ length: n }, (_, i) => make(i));
  const actors = many(100, (i) => ({ id: `a${i}`, name: `Actor ${i}` }));
  story.addScene(st, "s1", "Crowd");
  assert.equal(story.changeScene(st, "s1", (s) => s.actors.push(...actors)), "");
  const beat = (i, positions = []) => ({ id: `b${i}`, name: `Beat ${i}`, seconds: i, positions });
  for (const [fn, words] of [
    [(s) => s.actors.push({ id: "a100", name: "One too many" }), "A scene holds at most 100 actors."],
    [(s) => s.beats.push(beat(0, [...actors, { id: "a0" }].map((a) => ({ actorId: a.id, point: [1, 1], floor: 0 })))),
      "A beat places at most 100 actors."],
    [(s) => s.beats.push(...many(10001, beat)), "A map's story holds at most 10000 beats in all its scenes."],
  ]) assert.equal(story.changeScene(st, "s1", fn), words);
  assert.equal(st.story.scenes[0].actors.length, 100);
  assert.equal(st.story.scenes[0].beats.length, 0);

  // The beats are counted over all the scenes.
  assert.equal(story.changeScene(st, "s1", (s) => s.beats.push(...many(6000, beat))), "");
  story.addScene(st, "s2", "Second");
  assert.match(story.changeScene(st, "s2", (s) => s.beats.push(...many(4001, beat))), /10000 beats/);
  for (let i = 2; i < 1000; i += 1) assert.equal(story.addScene(st, `s${i + 1}`, `Scene ${i + 1}`), "");
  assert.equal(story.addScene(st, "s1001", "One too many"), "A map's story holds at most 1000 scenes.");
  assert.equal(story.scenesOf(st).length, 1000);
});
