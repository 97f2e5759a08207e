// A map story's constraints, scale anchors and plates under node: at each of the World's limits
// the screen's own words refuse the one too many before anything is kept, and what is kept is in
// the form the World's checks take (so a save is never refused).
import { test } from "node:test";
import assert from "node:assert/strict";
import * as records from "../../../frontend/src/world/maps/story/story_records.js";
import * as floors from "../../../frontend/src/world/maps/studio_floors.js";

const studio = () => ({ features: [{ id: "a", name: "Ash", geometry: { type: "point", point: [10, 20] } },
  { id: "b", name: "Birch", geometry: { type: "point", point: [30, 40] } }] });
const world = (other = { id: "keep", name: "The Keep", studio: { features: [{ id: "g", name: "Gate", geometry: { type: "point", point: [5, 5] } }] } }) =>
  ({ drawnMaps: [{ id: "vale", studio: studio() }, other] });

test("a constraint needs two features and a distance within the World's bounds for near and far", () => {
  const c = (kind, distance, more = {}) => ({ featureId: "a", kind, targetId: "b", distance, ...more });
  for (const [row, want] of [
    [c("near", ""), "“near” needs a distance: a number from 0 to 20,000 in the map's units."],
    [c("far", " "), "“far from” needs a distance: a number from 0 to 20,000 in the map's units."],
    [c("near", "20000.5"), "A distance is a number from 0 to 20,000 in the map's units."],
    [c("reachable", "-1"), "A distance is a number from 0 to 20,000 in the map's units."],
    [c("near", "many"), "A distance is a number from 0 to 20,000 in the map's units."],
    [c("north-of", "", { targetId: "" }), "Choose the feature it is north of."],
    [c("near", "5", { targetId: "a" }), "A feature cannot be placed against itself: choose another feature."],
    [c("uphill", ""), "Choose how it lies against the other feature."],
  ]) {
    const st = studio();
    assert.equal(records.putConstraint(st, "c1", row), want, JSON.stringify(row));
    assert.equal(st.story, undefined, "nothing kept when refused");
  }
  const st = studio();
  assert.equal(records.putConstraint(st, "c1", c("reachable", "")), "");
  assert.equal(records.putConstraint(st, "c2", c("near", "20000")), "");
  assert.equal(records.putConstraint(st, "c3", c("far", "-0")), "");
  assert.deepEqual(st.story, { version: 1, constraints: [
    { id: "c1", kind: "reachable", featureId: "a", targetId: "b" },
    { id: "c2", kind: "near", featureId: "a", targetId: "b", distance: 20000 },
    { id: "c3", kind: "far", featureId: "a", targetId: "b", distance: 0 }] });
  assert.ok(!Object.is(st.story.constraints[2].distance, -0));
  // Changed in place under its id, and a refused change leaves it as it was.
  assert.equal(records.putConstraint(st, "c2", c("visible-from", "")), "");
  assert.deepEqual(st.story.constraints[1], { id: "c2", kind: "visible-from", featureId: "a", targetId: "b" });
  assert.notEqual(records.putConstraint(st, "c2", c("near", "")), "");
  assert.equal(st.story.constraints[1].kind, "visible-from");
  assert.equal(records.constraintWords(st, st.story.constraints[2], (f) => f.name), "Ash is far from Birch (0 map units)");
});

test("the story's lists stop at the World's counts, a change to a full list still taken", () => {
  const st = studio();
  st.story = { version: 1, constraints: Array.from({ length: 10000 }, (_, i) => ({ id: `c${i}`, kind: "near", featureId: "a", targetId: "b", distance: 1 })),
    anchors: Array.from({ length: 10000 }, (_, i) => ({ id: `a${i}` })), plates: Array.from({ length: 1000 }, (_, i) => ({ id: `p${i}`, name: "v", view: { perspective: "author" } })) };
  const c = { featureId: "a", kind: "north-of", targetId: "b", distance: "" };
  assert.equal(records.putConstraint(st, "new", c), "A map's story holds at most 10,000 constraints.");
  assert.equal(records.putConstraint(st, "c5", c), "");
  const anchor = { featureId: "a", targetMapId: "keep", targetFeatureId: "g", kind: "landmark", point: "1, 1", targetPoint: "1, 1" };
  assert.equal(records.addAnchor(st, "new", anchor, world()), "A map's story holds at most 10,000 scale anchors.");
  assert.equal(records.addPlate(st, "new", { name: "One more", perspective: "author" }), "A map's story holds at most 1,000 views.");
  assert.deepEqual([st.story.constraints.length, st.story.anchors.length, st.story.plates.length], [10000, 10000, 1000]);
});

test("an anchor ties a feature here to a feature of another map, each point within 0 to 10,000", () => {
  const a = (more) => ({ featureId: "a", targetMapId: "keep", targetFeatureId: "g", kind: "entrance", point: "10, 20", targetPoint: "5, 5", ...more });
  for (const [row, want] of [
    [a({ point: "10001, 20" }), "The point here lies from 0 to 10,000 each way."],
    [a({ targetPoint: "-1 5" }), "The point on the other map lies from 0 to 10,000 each way."],
    [a({ point: "10" }), "The point here is two numbers, across and down: “120, 340”."],
    [a({ targetMapId: "vale-gone" }), "Choose the other map it is tied to."],
    [a({ targetFeatureId: "a" }), "Choose the feature of “The Keep” it is tied to."],
    [a({ featureId: "" }), "Choose the feature of this map the anchor ties."],
  ]) {
    const st = studio();
    assert.equal(records.addAnchor(st, "x", row, world()), want, JSON.stringify(row));
    assert.equal(st.story, undefined);
  }
  const st = studio();
  assert.equal(records.addAnchor(st, "x", a({ point: "10000, 0", targetPoint: "-0, 7.5" }), world()), "");
  assert.deepEqual(st.story.anchors, [{ id: "x", featureId: "a", targetMapId: "keep", targetFeatureId: "g", kind: "entrance", point: [10000, 0], targetPoint: [0, 7.5] }]);
  assert.equal(records.anchorWords(st, st.story.anchors[0], world(), (f) => f.name), "Ash (10000, 0) is Gate on “The Keep” (0, 7.5), an entrance");
  // The World's other studio maps only: not this one, nor a drawn sheet without features.
  assert.deepEqual(records.otherMaps({ drawnMaps: [{ id: "vale", studio: studio() }, { id: "sheet" }, world().drawnMaps[1]] }, "vale").map((d) => d.id), ["keep"]);
});

test("a plate is a named view whose character, day and floor the checks take", () => {
  for (const [row, want] of [
    [{ name: "  ", perspective: "author" }, "Give the view a name."],
    [{ name: "🐉".repeat(513), perspective: "author" }, "A view's name holds at most 512 letters; this one has 513."],
    [{ name: "Ada's", perspective: "character", characterId: "" }, "Choose the character whose view it is, by name."],
    [{ name: "Late", perspective: "reader", at: { kind: "day", day: "9007199254740992" } }, "The day is a whole number from −9,007,199,254,740,991 to 9,007,199,254,740,991."],
    [{ name: "Late", perspective: "reader", at: { kind: "day", day: "1.5" } }, "The day is a whole number from −9,007,199,254,740,991 to 9,007,199,254,740,991."],
    [{ name: "Then", perspective: "reader", at: { kind: "event", eventId: "" } }, "Choose the event the view is at."],
    [{ name: "Up", perspective: "author", floor: 5 }, "Choose one of the map's floors."],
  ]) {
    const st = studio();
    assert.equal(records.addPlate(st, "p", row), want, row.name.slice(0, 10));
    assert.equal(st.story, undefined);
  }
  const st = studio();
  assert.equal(records.addPlate(st, "p1", { name: " Ada's ", perspective: "character", characterId: "ada", at: { kind: "day", day: "-9007199254740991" }, floor: 4 }), "");
  assert.equal(records.addPlate(st, "p2", { name: "🐉".repeat(512), perspective: "reader", characterId: "ada", at: { kind: "event", eventId: "siege" } }), "");
  assert.deepEqual(st.story.plates, [
    { id: "p1", name: "Ada's", view: { perspective: "character", characterId: "ada", at: { kind: "day", day: -9007199254740991 }, floor: 4 } },
    { id: "p2", name: "🐉".repeat(512), view: { perspective: "reader", at: { kind: "event", eventId: "siege" } } }]);
  assert.equal(records.renamePlate(st, "p1", "  "), "Give the view a name.");
  assert.equal(records.renamePlate(st, "p1", "Ada at dawn"), "");
  assert.equal(st.story.plates[0].name, "Ada at dawn");
  const names = { entry: (id) => (id === "ada" ? "Ada" : undefined), event: () => "The siege", chapter: () => null, floor: (i) => `Floor ${i + 1}` };
  assert.equal(records.viewWords(st.story.plates[0].view, names), "Ada's view, on day −9,007,199,254,740,991, Floor 5");
  assert.equal(records.viewWords({ perspective: "character", characterId: "gone" }, names), "A character no longer in the World's view");
  const dawn = studio();
  assert.equal(records.addPlate(dawn, "p0", { name: "Dawn", perspective: "author", at: { kind: "day", day: "-0" } }), "");
  assert.match(records.viewWords(dawn.story.plates[0].view, names), /, on day 0$/);
  assert.equal(records.removeRecord(st, "plates", "p1"), "");
  assert.deepEqual(st.story.plates.map((p) => p.id), ["p2"]);
});

test("a view is drawn in black and white by choice, said in its words, and a rename or change keeps what the screen does not make", () => {
  const names = { entry: () => undefined, event: () => undefined, chapter: () => null, floor: () => "" };
  const st = studio();
  assert.equal(records.addPlate(st, "p1", { name: "Grey", perspective: "reader", monochrome: true }), "");
  assert.equal(records.addPlate(st, "p2", { name: "Bright", perspective: "author", monochrome: false }), "");
  assert.deepEqual(st.story.plates.map((p) => Object.keys(p)), [["id", "name", "view", "monochrome"], ["id", "name", "view"]]);
  assert.equal(records.plateWords(st.story.plates[0], names), "A reader's view, in black and white");
  assert.equal(records.plateWords(st.story.plates[1], names), "The author's view");
  assert.equal(records.setPlateMonochrome(st, "p1", false), "");
  assert.equal(records.setPlateMonochrome(st, "p2", true), "");
  assert.deepEqual(st.story.plates.map((p) => p.monochrome), [undefined, true]);
  // A story made elsewhere: a rename, a change and a removal touch only their own record's field.
  const made = studio();
  made.story = { version: 1, constraints: [{ id: "c", kind: "near", featureId: "a", targetId: "b", distance: 5 }],
    anchors: [{ id: "x", featureId: "a", targetMapId: "keep", targetFeatureId: "g", kind: "entrance", point: [1, 2], targetPoint: [3, 4] }],
    plates: [{ id: "p", name: "Old", view: { perspective: "author" }, monochrome: true }, { id: "q", name: "Q", view: { perspective: "reader" }, monochrome: false }] };
  const before = structuredClone(made.story);
  assert.equal(records.renamePlate(made, "p", "New"), "");
  assert.equal(records.putConstraint(made, "c", { featureId: "a", kind: "near", targetId: "b", distance: "7" }), "");
  assert.equal(records.setPlateMonochrome(made, "q", false), "");
  before.plates[0].name = "New";
  before.constraints[0].distance = 7;
  assert.deepEqual(made.story, before);
});

test("a change to a constraint whose feature was taken off the map asks for one and keeps nothing", () => {
  const st = studio();
  st.story = { version: 1, constraints: [{ id: "c", kind: "near", featureId: "gone", targetId: "b", distance: 5 },
    { id: "d", kind: "far", featureId: "a", targetId: "gone", distance: 9 }] };
  const before = structuredClone(st.story);
  assert.equal(records.putConstraint(st, "c", { featureId: "gone", kind: "near", targetId: "b", distance: "7" }), "Choose the feature this constraint is about.");
  assert.equal(records.putConstraint(st, "d", { featureId: "a", kind: "far", targetId: "gone", distance: "9" }), "Choose the feature it is far from.");
  assert.equal(records.putConstraint(st, "new", { featureId: "gone", kind: "north-of", targetId: "b", distance: "" }), "Choose the feature this constraint is about.");
  assert.deepEqual(st.story, before);
  assert.equal(records.putConstraint(st, "c", { featureId: "a", kind: "near", targetId: "b", distance: "7" }), "");
  assert.deepEqual(st.story.constraints[0], { id: "c", kind: "near", featureId: "a", targetId: "b", distance: 7 });
});

test("a feature taken off the map, or with its floor, takes its story and the constraints and anchors that name it", () => {
  const on = (floor, id) => ({ id, name: id, floor, geometry: { type: "point", point: [1, 1] } });
  const st = { floors: ["Ground", "Cellar"], features: [on(0, "hall"), on(1, "vault"), on(1, "well"), on(0, "gate")],
    story: { version: 1, features: [{ featureId: "vault", states: [] }, { featureId: "hall", states: [] }, { featureId: "well", states: [] }],
      constraints: [{ id: "c1", kind: "near", featureId: "hall", targetId: "vault", distance: 3 }, { id: "c2", kind: "north-of", featureId: "well", targetId: "gate" },
        { id: "c3", kind: "north-of", featureId: "hall", targetId: "gate" }],
      anchors: [{ id: "x", featureId: "vault", targetMapId: "keep", targetFeatureId: "g", kind: "landmark", point: [1, 1], targetPoint: [1, 1] }] } };
  const floor = floors.withTheirRecords(st, () => floors.removeFloor(st, 1));
  assert.deepEqual(floor, { result: { removed: 2 }, taken: { stories: 2, constraints: 2, anchors: 1 } });
  assert.equal(floors.takenWords(floor.taken, false), "2 stories, 2 constraints and 1 scale anchor");
  assert.deepEqual([st.story.features.map((s) => s.featureId), st.story.constraints.map((c) => c.id), st.story.anchors], [["hall"], ["c3"], []]);
  const one = floors.withTheirRecords(st, () => floors.removeFeature(st, "hall"));
  assert.deepEqual(one.taken, { stories: 1, constraints: 1, anchors: 0 });
  assert.equal(floors.takenWords(one.taken, true), "its story and 1 constraint");
  // Nothing named: nothing said, and the lists as they were.
  const bare = { features: [on(undefined, "lone")], story: { version: 1, constraints: [] } };
  assert.equal(floors.takenWords(floors.withTheirRecords(bare, () => floors.removeFeature(bare, "lone")).taken, true), "");
  assert.deepEqual(bare.story, { version: 1, constraints: [] });
});
