// The floors of a studio map and what joins them: floors added, named and removed within the
// World's bounds (one to five, a name of at most 512 letters, heights kept from -4 to 4 with one
// ground floor), stairs placed as a pair that lead each to the other's floor, and doors set on a
// wall. Every change keeps the map one the World's checks take, so no save is ever refused.

export const kMaxFloors = 5;
export const kMaxFloorName = 512;
const kHighest = 4;

const floorsOf = (studio) => (Array.isArray(studio.floors) ? studio.floors : []);

export function floorWords(studio, i) {
  return floorsOf(studio)[i] || `Floor ${i + 1}`;
}

// What is wrong with a floor's name, in words ("" when nothing).
export function floorNameProblem(name) {
  const text = String(name ?? "");
  if (!text.trim()) return "Give the floor a name.";
  if ([...text].length > kMaxFloorName) return `A floor's name holds at most ${kMaxFloorName} letters.`;
  return "";
}

// Adds the floor NAME; a map without floors gets its ground floor too, holding all it had, and
// heights for both, so the ground floor holds up the new one as on any map with heights.
// Answers { floor } (the new floor's place) or { problem } in words, the map unchanged.
export function addFloor(studio, name) {
  const problem = floorNameProblem(name);
  if (problem) return { problem };
  const floors = floorsOf(studio);
  if (floors.length >= kMaxFloors) return { problem: `A studio map holds at most ${kMaxFloors} floors.` };
  if (!floors.length) {
    studio.floors = ["Ground floor"];
    studio.floorDetails = [{ elevation: 0, kind: "ground" }];
    for (const f of studio.features ?? []) f.floor = 0;
  }
  if (Array.isArray(studio.floorDetails)) {
    // Above the highest floor while there is room, else below the lowest.
    const heights = studio.floorDetails.map((x) => x.elevation);
    const top = Math.max(...heights, 0), bottom = Math.min(...heights, 0);
    studio.floorDetails.push(top < kHighest ? { elevation: top + 1, kind: "upper" } : { elevation: bottom - 1, kind: "cellar" });
  }
  studio.floors.push(String(name));
  return { floor: studio.floors.length - 1 };
}

export function renameFloor(studio, i, name) {
  const problem = floorNameProblem(name);
  if (problem) return problem;
  if (!(i >= 0 && i < floorsOf(studio).length)) return "There is no such floor.";
  studio.floors[i] = String(name);
  return "";
}

// Takes floor I away with what stands on it and the stairs that lead to it; the floors above
// move down one place. The last floor taken leaves a map without floors that keeps its features.
// Answers { removed } (how many features went) or { problem } in words, the map unchanged.
export function removeFloor(studio, i) {
  const floors = floorsOf(studio);
  if (!(i >= 0 && i < floors.length)) return { problem: "There is no such floor." };
  const details = Array.isArray(studio.floorDetails) ? studio.floorDetails : null;
  if (floors.length === 1) {
    delete studio.floors;
    delete studio.floorDetails;
    delete studio.activeFloor;
    for (const f of studio.features ?? []) { delete f.floor; delete f.targetFloor; delete f.stairLinkId; }
    forStoryFloors(studio, null);
    return { removed: 0 };
  }
  if (details && details[i]?.elevation === 0)
    return { problem: "The ground floor holds up the others: take away the floors above or below it first." };
  const features = studio.features ?? [];
  const kept = features.filter((f) => f.floor !== i && f.targetFloor !== i);
  const removed = features.length - kept.length;
  const down = (v) => (v > i ? v - 1 : v);
  for (const f of kept) {
    f.floor = down(f.floor);
    if (f.targetFloor !== undefined) f.targetFloor = down(f.targetFloor);
  }
  studio.features = kept;
  floors.splice(i, 1);
  if (details) details.splice(i, 1);
  if (Number.isInteger(studio.activeFloor)) studio.activeFloor = studio.activeFloor === i ? 0 : down(studio.activeFloor);
  forStoryFloors(studio, i);
  return { removed };
}

// The story's floors (where an actor stands, which floor a view shows) follow the floors: a view
// of the floor gone shows the floor chosen on screen, an actor on it stands on the first.
// GONE is the floor taken away, or null when the map has no floors left.
function forStoryFloors(studio, gone) {
  const story = studio.story;
  if (!story) return;
  const down = (v) => (v > gone ? v - 1 : v);
  for (const plate of story.plates ?? []) {
    if (!Number.isInteger(plate.view?.floor)) continue;
    if (gone === null || plate.view.floor === gone) delete plate.view.floor;
    else plate.view.floor = down(plate.view.floor);
  }
  for (const scene of story.scenes ?? [])
    for (const beat of scene.beats ?? [])
      for (const p of beat.positions ?? []) p.floor = gone === null || p.floor === gone ? 0 : down(p.floor);
}

// A pair of stairs at AT (map units) from floor FROM to floor TO, one on each floor, each leading
// to the other's: the two features, or { problem } in words.
export function stairsPair(studio, ids, at, from, to) {
  const floors = floorsOf(studio);
  if (floors.length < 2) return { problem: "Stairs join two floors: add a floor first." };
  if (!(Number.isInteger(to) && to >= 0 && to < floors.length) || to === from) return { problem: "Stairs lead to another floor of this map: choose it beside." };
  const point = [at[0], at[1]];
  const link = ids[2];
  return { features: [
    { id: ids[0], kind: "stairs", geometry: { type: "point", point }, floor: from, targetFloor: to, stairLinkId: link },
    { id: ids[1], kind: "stairs", geometry: { type: "point", point: [...point] }, floor: to, targetFloor: from, stairLinkId: link },
  ] };
}

// The walls of a floor as segments: wall lines, and the outlines of buildings and rooms.
function wallSegments(studio, floor) {
  const floored = floorsOf(studio).length > 0;
  const out = [];
  for (const f of studio.features ?? []) {
    if (floored && f.floor !== floor) continue;
    const pts = f.geometry?.points;
    if (!Array.isArray(pts)) continue;
    if (f.kind === "wall" && f.geometry.type === "line") for (let k = 1; k < pts.length; k += 1) out.push([pts[k - 1], pts[k]]);
    else if ((f.kind === "building" || f.kind === "room") && f.geometry.type === "polygon")
      for (let k = 0; k < pts.length; k += 1) out.push([pts[k], pts[(k + 1) % pts.length]]);
  }
  return out;
}

// Where a door clicked at AT goes: on the nearest wall of the floor within REACH (map units),
// turned along it; null when no wall is that near.
export function doorOnWall(studio, floor, at, reach) {
  let best = null;
  for (const [a, b] of wallSegments(studio, floor)) {
    const dx = b[0] - a[0], dy = b[1] - a[1];
    const len2 = dx * dx + dy * dy;
    const t = len2 ? Math.min(1, Math.max(0, ((at[0] - a[0]) * dx + (at[1] - a[1]) * dy) / len2)) : 0;
    const p = [a[0] + t * dx, a[1] + t * dy];
    const d = Math.hypot(p[0] - at[0], p[1] - at[1]);
    if (d <= reach && (!best || d < best.d)) best = { d, p, turn: Math.atan2(dy, dx) * 180 / Math.PI };
  }
  if (!best) return null;
  const round = (v) => Math.round(v * 10) / 10;
  const point = [Math.min(studio.width, Math.max(0, round(best.p[0]))), Math.min(studio.height, Math.max(0, round(best.p[1])))];
  return { point, rotation: round(((best.turn % 180) + 180) % 180) % 180 };
}

// Takes a feature away; stairs take their other half with them, which would otherwise lead
// nowhere. Answers how many went.
export function removeFeature(studio, id) {
  const features = studio.features ?? [];
  const f = features.find((x) => x.id === id);
  if (!f) return 0;
  const gone = (x) => x.id === id || (f.kind === "stairs" && f.stairLinkId !== undefined && x.stairLinkId === f.stairLinkId);
  studio.features = features.filter((x) => !gone(x));
  return features.length - studio.features.length;
}

// Runs FN (which takes features off the map) and then takes away what names the features gone:
// their stories, and the constraints and anchors about them, which would otherwise name nothing.
// Answers { result (FN's answer), taken: { stories, constraints, anchors } }.
export function withTheirRecords(studio, fn) {
  const was = new Set((studio.features ?? []).map((f) => f?.id));
  const result = fn();
  for (const f of studio.features ?? []) was.delete(f?.id);
  const taken = { stories: 0, constraints: 0, anchors: 0 };
  const story = studio.story;
  if (!story || !was.size) return { result, taken };
  const drop = (key, names) => {
    if (!Array.isArray(story[key])) return 0;
    const kept = story[key].filter((x) => !names(x ?? {}));
    const n = story[key].length - kept.length;
    if (n) story[key] = kept;
    return n;
  };
  taken.stories = drop("features", (s) => was.has(s.featureId));
  taken.constraints = drop("constraints", (c) => was.has(c.featureId) || was.has(c.targetId));
  taken.anchors = drop("anchors", (a) => was.has(a.featureId));
  return { result, taken };
}

// What went with features in words ("its story and 2 constraints"), or "" when nothing did.
// ONE is true when a single feature went.
export function takenWords(taken, one) {
  const counted = (n, word, words) => (n === 1 ? `1 ${word}` : `${n} ${words}`);
  const parts = [
    taken.stories ? (one ? "its story" : counted(taken.stories, "story", "stories")) : "",
    taken.constraints ? counted(taken.constraints, "constraint", "constraints") : "",
    taken.anchors ? counted(taken.anchors, "scale anchor", "scale anchors") : "",
  ].filter(Boolean);
  return parts.length > 1 ? `${parts.slice(0, -1).join(", ")} and ${parts.at(-1)}` : parts[0] ?? "";
}

// A feature's words in lists.
export function featureWords(studio, f) {
  if (f.name) return f.name;
  if (f.kind === "stairs") return Number.isInteger(f.targetFloor) ? `Stairs to ${floorWords(studio, f.targetFloor)}` : "Stairs";
  if (f.kind === "door") return "A door";
  return `A ${f.kind ?? "feature"}`;
}
