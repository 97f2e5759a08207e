// A studio map's floors, stairs and doors under node: whatever the author adds, names or takes
// away keeps the floors' rules the World checks (so no save is refused), and stairs always come
// in pairs that lead each to the other's floor.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as floors from "../../../frontend/src/world/maps/studio_floors.js";

// The World's floor rules for a studio map, in words; "" when it keeps them all.
function broken(st) {
  const n = st.floors?.length ?? 0;
  if (!st.floors && (st.activeFloor !== undefined || st.floorDetails)) return "floor selection or details without floors";
  if (st.floors && (n < 1 || n > 5 || !(st.activeFloor === undefined || st.activeFloor < n))) return "floor names or selection";
  if (st.floorDetails) {
    if (st.floorDetails.length !== n) return "floor details";
    const seen = new Set();
    for (const { elevation: e, kind } of st.floorDetails) {
      const agrees = kind === "ground" ? e === 0 : kind === "upper" ? e > 0 : e < 0;
      if (!(e >= -4 && e <= 4) || !agrees || seen.has(e)) return `floor kind or elevation ${e} ${kind}`;
      seen.add(e);
    }
    if (!seen.has(0)) return "missing ground floor";
  }
  const links = new Map();
  for (const f of st.features) {
    if (!n && (f.floor !== undefined || f.targetFloor !== undefined)) return `${f.id}: a floor without floors`;
    if (n && !(f.floor >= 0 && f.floor < n)) return `${f.id} on floor ${f.floor}`;
    if (f.targetFloor !== undefined && (f.kind !== "stairs" || !(f.targetFloor < n) || f.targetFloor === f.floor)) return `${f.id} leads to ${f.targetFloor}`;
    if (f.stairLinkId !== undefined) links.set(f.stairLinkId, [...(links.get(f.stairLinkId) ?? []), f]);
  }
  for (const [link, [a, b, ...more]] of links)
    if (!b || more.length || a.floor !== b.targetFloor || b.floor !== a.targetFloor) return `stairs ${link} are no pair`;
  return "";
}

const point = (id, kind, x, y, extra = {}) => ({ id, kind, geometry: { type: "point", point: [x, y] }, ...extra });
const house = () => ({ width: 1000, height: 700, features: [point("well", "landmark", 500, 350),
  { id: "w1", kind: "wall", geometry: { type: "line", points: [[100, 100], [900, 100]] } }] });

test("floors are added up to five within the World's heights, named, and refused in words past its bounds", () => {
  const st = { ...house(), floors: ["Ground"], floorDetails: [{ elevation: 0, kind: "ground" }], features: house().features.map((f) => ({ ...f, floor: 0 })) };
  for (const name of ["First", "Second", "Third", "Fourth"]) {
    assert.equal(floors.addFloor(st, name).floor, st.floors.length - 1);
    assert.equal(broken(st), "", name);
  }
  assert.deepEqual(st.floorDetails.map((x) => x.elevation), [0, 1, 2, 3, 4]);
  assert.match(floors.addFloor(st, "Attic").problem, /at most 5 floors/);
  assert.equal(st.floors.length, 5);
  for (const [name, words] of [["  ", /Give the floor a name/], ["é".repeat(513), /512/]]) {
    assert.match(floors.floorNameProblem(name), words);
    assert.match(floors.renameFloor(st, 1, name), words);
  }
  assert.equal(floors.renameFloor(st, 1, "é".repeat(512)), "");

  // With the highest height taken, a new floor goes below ground.
  const tall = { ...house(), features: [], floors: ["G", "U1", "U2", "U3", "U4"],
    floorDetails: [0, 1, 2, 3, 4].map((e) => ({ elevation: e, kind: e ? "upper" : "ground" })) };
  floors.removeFloor(tall, 1);
  floors.addFloor(tall, "Cellar");
  assert.deepEqual(tall.floorDetails.at(-1), { elevation: -1, kind: "cellar" });
  assert.equal(broken(tall), "");
});

test("the first floor added to a map without floors puts all it has on a ground floor that holds up the new one", () => {
  const st = house();
  assert.equal(floors.addFloor(st, "Loft").floor, 1);
  assert.deepEqual(st.floors, ["Ground floor", "Loft"]);
  assert.deepEqual(st.floorDetails, [{ elevation: 0, kind: "ground" }, { elevation: 1, kind: "upper" }]);
  assert.deepEqual(st.features.map((f) => f.floor), [0, 0]);
  assert.equal(broken(st), "");
  assert.equal(floors.removeFloor(st, 0).problem, "The ground floor holds up the others: take away the floors above or below it first.");
  assert.deepEqual(st.floors, ["Ground floor", "Loft"]);
});

test("a floor taken away takes what stands on it and the stairs to it; the floors above move down", () => {
  const st = { ...house(), floors: ["Cellar", "Ground", "Upper"], activeFloor: 2, features: [] };
  const [c0, c1] = floors.stairsPair(st, ["c0", "c1", "down"], [50, 50], 1, 0).features;
  const [u0, u1] = floors.stairsPair(st, ["u0", "u1", "up"], [60, 60], 1, 2).features;
  st.features.push(point("barrel", "landmark", 10, 10, { floor: 0 }), point("bed", "landmark", 20, 20, { floor: 2 }), c0, c1, u0, u1);
  st.story = { version: 1, plates: [{ id: "p", name: "Below", view: { perspective: "author", floor: 0 } }, { id: "q", name: "Up", view: { perspective: "author", floor: 2 } }],
    scenes: [{ id: "s", name: "S", actors: [{ id: "a", name: "A" }], beats: [{ id: "b", name: "B", seconds: 0, positions: [{ actorId: "a", point: [1, 1], floor: 2 }] }] }] };
  assert.equal(broken(st), "");
  assert.deepEqual(floors.removeFloor(st, 0), { removed: 3 });
  assert.equal(broken(st), "");
  assert.deepEqual(st.features.map((f) => [f.id, f.floor, f.targetFloor]), [["bed", 1, undefined], ["u0", 0, 1], ["u1", 1, 0]]);
  assert.equal(st.activeFloor, 1);
  assert.deepEqual(st.story.plates.map((p) => p.view.floor), [undefined, 1]);
  assert.equal(st.story.scenes[0].beats[0].positions[0].floor, 1);

  // The last floor taken leaves a map without floors that keeps its features.
  floors.removeFloor(st, 0);
  assert.deepEqual(floors.removeFloor(st, 0), { removed: 0 });
  assert.equal(st.floors, undefined);
  assert.equal(st.features.length, 1);
  assert.equal(broken(st), "");
});

test("the ground floor of a map with heights is not taken while others stand on it", () => {
  const st = { ...house(), floors: ["G", "U"], floorDetails: [{ elevation: 0, kind: "ground" }, { elevation: 1, kind: "upper" }], features: [] };
  assert.match(floors.removeFloor(st, 0).problem, /ground floor/);
  assert.equal(st.floors.length, 2);
  assert.deepEqual(floors.removeFloor(st, 1), { removed: 0 });
  assert.equal(broken(st), "");
});

test("stairs need two floors and lead elsewhere; taken away, both halves go", () => {
  assert.match(floors.stairsPair(house(), ["a", "b", "l"], [1, 1], 0, 1).problem, /two floors/);
  const st = { ...house(), floors: ["G", "U"], features: [] };
  assert.match(floors.stairsPair(st, ["a", "b", "l"], [1, 1], 0, 0).problem, /another floor/);
  st.features.push(...floors.stairsPair(st, ["a", "b", "l"], [1, 1], 0, 1).features);
  assert.equal(broken(st), "");
  assert.equal(floors.featureWords(st, st.features[0]), "Stairs to U");
  assert.equal(floors.removeFeature(st, "b"), 2);
  assert.deepEqual(st.features, []);
});

test("a door goes on the nearest wall of the floor shown, turned along it, and nowhere else", () => {
  const st = { ...house(), floors: ["G", "U"], features: [
    { id: "w0", kind: "wall", floor: 0, geometry: { type: "line", points: [[100, 100], [900, 100]] } },
    { id: "r1", kind: "room", floor: 1, geometry: { type: "polygon", points: [[300, 300], [300, 500], [500, 500]] } }] };
  assert.deepEqual(floors.doorOnWall(st, 0, [400, 108], 12), { point: [400, 100], rotation: 0 });
  assert.equal(floors.doorOnWall(st, 0, [400, 130], 12), null);
  assert.equal(floors.doorOnWall(st, 1, [400, 108], 12), null, "the wall of another floor");
  assert.deepEqual(floors.doorOnWall(st, 1, [305, 400], 12), { point: [300, 400], rotation: 90 });
});
