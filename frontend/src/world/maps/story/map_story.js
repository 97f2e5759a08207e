// The story staged on a studio map: scenes with their actors and timed beats, and where each
// actor stands at each beat. What the World's checks would refuse is said in their own words
// before it is kept, so that a story made here never leaves the World unsaveable.
export const kStoryName = 512;
const kMaxCoordinate = 10000;
const kHighestFloor = 4;
const kLatestBeat = 1e9;
// The World's counts: actors a scene, scenes a story, beats in all its scenes, places a beat.
export const kMaxActors = 100, kMaxScenes = 1000, kMaxBeats = 10000, kMaxPositions = 100;

export const storyMessage = (label) => `The map has invalid story ${label}; the saved map has not been changed.`;
const fits = (text, limit) => [...String(text ?? "")].length <= limit;

const kMaxReference = 256;
// An actor's entry link as the checks take it: none, or an id that is not blank.
const linkFits = (id) => id === undefined || (typeof id === "string" && id.trim() !== "" && fits(id, kMaxReference));

// The World entry the actor stands for: the entry, "gone" when the World no longer holds it
// (a deleted entry's links are kept, unresolved), or null when the actor stands for none.
export function actorEntry(actor, entities) {
  if (!actor?.entityId) return null;
  return (entities ?? []).find((e) => e.id === actor.entityId) ?? "gone";
}

// An actor is shown by its entry's name, so that a renamed entry renames it too.
export function actorName(actor, entities) {
  const entry = actorEntry(actor, entities);
  return (entry && entry !== "gone" && entry.name) || actor.name;
}

// Links the scene's actor to the entry (its id), or takes the link away (null).
export function linkActor(scene, actorId, entryId) {
  const actor = scene.actors.find((a) => a.id === actorId);
  if (!actor) return;
  if (entryId) actor.entityId = entryId;
  else delete actor.entityId;
}

export function scenesOf(studio) {
  return studio?.story?.scenes ?? [];
}

// What the checks would refuse in this scene, or "".
export function sceneProblem(scene) {
  if (!fits(scene.name, kStoryName)) return storyMessage("scene settings");
  if (scene.actors.length > kMaxActors) return `A scene holds at most ${kMaxActors} actors.`;
  if (scene.actors.some((a) => !fits(a.name, kStoryName) || !linkFits(a.entityId))) return storyMessage("actor details");
  for (const beat of scene.beats) {
    if (!fits(beat.name, kStoryName) || !(Number.isFinite(beat.seconds) && beat.seconds >= 0 && beat.seconds <= kLatestBeat)) {
      return storyMessage("beat settings or positions");
    }
    if (beat.positions.length > kMaxPositions) return `A beat places at most ${kMaxPositions} actors.`;
    const actors = new Set(scene.actors.map((a) => a.id));
    for (const p of beat.positions) {
      const inside = p.point.every((v) => Number.isFinite(v) && v >= 0 && v <= kMaxCoordinate);
      if (!actors.has(p.actorId) || !inside || !(p.floor >= 0 && p.floor <= kHighestFloor)) return storyMessage("actor position or reference");
    }
  }
  return "";
}

// What the checks would refuse in the story's counts across its scenes, or "".
export function storyProblem(scenes) {
  if (scenes.length > kMaxScenes) return `A map's story holds at most ${kMaxScenes} scenes.`;
  if (scenes.reduce((n, s) => n + s.beats.length, 0) > kMaxBeats) return `A map's story holds at most ${kMaxBeats} beats in all its scenes.`;
  return "";
}

// Applies `fn` to a copy of the scene and keeps it only when the checks would take it: answers
// the refusal, or "".
export function changeScene(studio, sceneId, fn) {
  const at = scenesOf(studio).findIndex((s) => s.id === sceneId);
  if (at < 0) return "That scene is no longer on the map.";
  const copy = structuredClone(studio.story.scenes[at]);
  fn(copy);
  const scenes = studio.story.scenes.map((s, i) => (i === at ? copy : s));
  const problem = sceneProblem(copy) || storyProblem(scenes);
  if (!problem) studio.story.scenes[at] = copy;
  return problem;
}

export function addScene(studio, id, name) {
  const scene = { id, name, actors: [], beats: [] };
  const problem = sceneProblem(scene) || storyProblem([...scenesOf(studio), scene]);
  if (problem) return problem;
  studio.story ??= { version: 1 };
  (studio.story.scenes ??= []).push(scene);
  return "";
}

// The beats in the order they happen (by their time, then as added).
export function beatsInTime(scene) {
  return scene.beats.map((b, i) => [b, i]).sort((a, b) => a[0].seconds - b[0].seconds || a[1] - b[1]).map(([b]) => b);
}

// Where each actor stands at the beat (the n-th in time): its place at that beat, else the last
// place it was given before.
export function placesAt(scene, n) {
  const places = new Map();
  beatsInTime(scene).slice(0, n + 1).forEach((beat) => { for (const p of beat.positions) places.set(p.actorId, p); });
  return places;
}

export function placeActor(beat, actorId, point, floor) {
  beat.positions = beat.positions.filter((p) => p.actorId !== actorId);
  beat.positions.push({ actorId, point: point.map((v) => Math.round(v * 10) / 10), floor });
}
