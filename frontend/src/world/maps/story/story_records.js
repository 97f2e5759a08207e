// A map story's constraints (where one feature lies against another), its scale anchors (a
// feature tied to a feature of another of the World's maps) and its plates (named views of the
// story). Each is checked here in the author's words against what the World's checks take, so
// that nothing made on this screen leaves the World refusing to save.
import { featureAnchor } from "../drawn_model.js";

const kMaxConstraints = 10000, kMaxAnchors = 10000, kMaxPlates = 1000;
const kFarthest = 20000;
const kMaxCoordinate = 10000;
const kMaxName = 512;
const kMaxReference = 256;
const kHighestFloor = 4;

// The relations in the author's words, by the word the World stores.
export const kRelations = [
  ["north-of", "north of"], ["near", "near"], ["far", "far from"], ["visible-from", "visible from"], ["reachable", "reachable from"],
];
const relationWords = (kind) => kRelations.find(([k]) => k === kind)?.[1] ?? kind;
const needsDistance = (kind) => kind === "near" || kind === "far";

const count = (text) => [...String(text ?? "")].length;
const reference = (id) => typeof id === "string" && id.trim() !== "" && count(id) <= kMaxReference;
const grouped = (n) => n.toLocaleString("en-GB");
// A whole number in the one form the screen says numbers in: grouped, with a true minus sign. A
// typed "-0" is 0, as it is saved.
export const signed = (n) => (n < 0 ? `−${grouped(-n)}` : grouped(Math.abs(n)));

// A number typed by the author: the number, or NaN when the field holds no number.
export function typedNumber(text) {
  const t = String(text ?? "").trim().replace(",", ".");
  return t === "" ? NaN : Number(t);
}

function storyOf(studio) {
  studio.story ??= { version: 1 };
  return studio.story;
}

const featureNamed = (studio, id, words) => {
  const f = (studio?.features ?? []).find((x) => x.id === id);
  return f ? words(f) : "a feature no longer on the map";
};

// --- Constraints ---

// What keeps the constraint { featureId, kind, targetId, distance (text) } from being kept, or "".
export function constraintProblem(c) {
  if (!reference(c.featureId)) return "Choose the feature the constraint places.";
  if (!kRelations.some(([k]) => k === c.kind)) return "Choose how it lies against the other feature.";
  if (!reference(c.targetId)) return `Choose the feature it is ${relationWords(c.kind)}.`;
  if (c.featureId === c.targetId) return "A feature cannot be placed against itself: choose another feature.";
  const blank = String(c.distance ?? "").trim() === "";
  if (blank && needsDistance(c.kind)) return `“${relationWords(c.kind)}” needs a distance: a number from 0 to ${grouped(kFarthest)} in the map's units.`;
  if (!blank) {
    const d = typedNumber(c.distance);
    if (!(d >= 0 && d <= kFarthest)) return `A distance is a number from 0 to ${grouped(kFarthest)} in the map's units.`;
  }
  return "";
}

function constraintRecord(id, c) {
  const record = { id, kind: c.kind, featureId: c.featureId, targetId: c.targetId };
  if (String(c.distance ?? "").trim() !== "") record.distance = Math.abs(typedNumber(c.distance));
  return record;
}

// Adds the constraint (or, with `id` of one there, changes it); answers the refusal, or "".
export function putConstraint(studio, id, c) {
  const list = studio.story?.constraints ?? [];
  const at = list.findIndex((x) => x.id === id);
  if (at < 0 && list.length >= kMaxConstraints) return `A map's story holds at most ${grouped(kMaxConstraints)} constraints.`;
  const problem = constraintProblem(c);
  if (problem) return problem;
  // A constraint opened for a change may name a feature since taken off the map: the field shows
  // none chosen, so the stale one is not kept unseen.
  const here = (fid) => (studio.features ?? []).some((f) => f?.id === fid);
  if (!here(c.featureId)) return "Choose the feature this constraint is about.";
  if (!here(c.targetId)) return `Choose the feature it is ${relationWords(c.kind)}.`;
  const story = storyOf(studio);
  story.constraints ??= [];
  if (at < 0) story.constraints.push(constraintRecord(id, c));
  else story.constraints[at] = constraintRecord(id, c);
  return "";
}

export function constraintWords(studio, c, words) {
  const distance = typeof c.distance === "number" ? ` (${grouped(c.distance)} map units)` : "";
  return `${featureNamed(studio, c.featureId, words)} is ${relationWords(c.kind)} ${featureNamed(studio, c.targetId, words)}${distance}`;
}

// --- Scale anchors ---

// A point typed as "x, y": the pair, or null when it is not two numbers.
export function typedPoint(text) {
  const parts = String(text ?? "").split(/[,;\s]+/).filter(Boolean);
  if (parts.length !== 2) return null;
  const pair = parts.map(Number);
  return pair.every(Number.isFinite) ? pair : null;
}

// The point of a feature an anchor starts from, rounded to a tenth: its middle.
export function anchorPointOf(feature) {
  return feature ? featureAnchor(feature).map((v) => Math.round(v * 10) / 10) : null;
}

export const pointWords = (p) => `${p[0]}, ${p[1]}`;

// The World's other maps an anchor can tie to: the studio maps with features, but this one.
export function otherMaps(world, mapId) {
  return (world?.drawnMaps ?? []).filter((d) => d.id !== mapId && d.studio && (d.studio.features ?? []).length);
}

const kAnchorKinds = new Set(["entrance", "landmark"]);

// What keeps the anchor { featureId, targetMapId, targetFeatureId, kind, point, targetPoint (texts) }
// from being kept, or "".
export function anchorProblem(a, world) {
  if (!reference(a.featureId)) return "Choose the feature of this map the anchor ties.";
  const map = (world?.drawnMaps ?? []).find((d) => d.id === a.targetMapId);
  if (!reference(a.targetMapId) || !map) return "Choose the other map it is tied to.";
  if (!reference(a.targetFeatureId) || !(map.studio?.features ?? []).some((f) => f.id === a.targetFeatureId)) {
    return `Choose the feature of “${map.name || "Untitled map"}” it is tied to.`;
  }
  if (!kAnchorKinds.has(a.kind)) return "Choose whether it is an entrance or a landmark.";
  for (const [text, where] of [[a.point, "here"], [a.targetPoint, "on the other map"]]) {
    const p = typedPoint(text);
    if (!p) return `The point ${where} is two numbers, across and down: “120, 340”.`;
    if (!p.every((v) => v >= 0 && v <= kMaxCoordinate)) return `The point ${where} lies from 0 to ${grouped(kMaxCoordinate)} each way.`;
  }
  return "";
}

export function addAnchor(studio, id, a, world) {
  if ((studio.story?.anchors ?? []).length >= kMaxAnchors) return `A map's story holds at most ${grouped(kMaxAnchors)} scale anchors.`;
  const problem = anchorProblem(a, world);
  if (problem) return problem;
  const story = storyOf(studio);
  (story.anchors ??= []).push({ id, featureId: a.featureId, targetMapId: a.targetMapId, targetFeatureId: a.targetFeatureId, kind: a.kind,
    point: typedPoint(a.point).map(Math.abs), targetPoint: typedPoint(a.targetPoint).map(Math.abs) });
  return "";
}

export function anchorWords(studio, a, world, words) {
  const map = (world?.drawnMaps ?? []).find((d) => d.id === a.targetMapId);
  const there = map ? featureNamed(map.studio, a.targetFeatureId, words) : "a feature";
  const mapName = map ? `“${map.name || "Untitled map"}”` : "a map no longer in the World";
  const kind = a.kind === "entrance" ? "an entrance" : "a landmark";
  return `${featureNamed(studio, a.featureId, words)} (${pointWords(a.point)}) is ${there} on ${mapName} (${pointWords(a.targetPoint)}), ${kind}`;
}

// --- Plates ---

// What keeps the plate { name, perspective, characterId, at, floor } from being kept, or "". `at`
// is none, { kind: "day", day (text) }, { kind: "event", eventId } or { kind: "order", bookId, sectionId }.
export function plateProblem(p) {
  const name = String(p.name ?? "").trim();
  if (!name) return "Give the view a name.";
  if (count(name) > kMaxName) return `A view's name holds at most ${kMaxName} letters; this one has ${count(name)}.`;
  if (!["author", "reader", "character"].includes(p.perspective)) return "Choose whose view it is.";
  if (p.perspective === "character" && !reference(p.characterId)) return "Choose the character whose view it is, by name.";
  if (p.at?.kind === "day") {
    const day = typedNumber(p.at.day);
    if (!Number.isSafeInteger(day)) return `The day is a whole number from ${signed(-Number.MAX_SAFE_INTEGER)} to ${signed(Number.MAX_SAFE_INTEGER)}.`;
  }
  if (p.at?.kind === "event" && !reference(p.at.eventId)) return "Choose the event the view is at.";
  if (p.at?.kind === "order" && !(reference(p.at.bookId) && reference(p.at.sectionId))) return "Choose the book's chapter the view is at.";
  if (p.floor !== undefined && p.floor !== null && !(Number.isInteger(p.floor) && p.floor >= 0 && p.floor <= kHighestFloor)) return "Choose one of the map's floors.";
  return "";
}

function viewRecord(p) {
  const view = { perspective: p.perspective };
  if (p.perspective === "character") view.characterId = p.characterId;
  if (p.at?.kind === "day") view.at = { kind: "day", day: typedNumber(p.at.day) };
  else if (p.at?.kind === "event") view.at = { kind: "event", eventId: p.at.eventId };
  else if (p.at?.kind === "order") view.at = { kind: "order", bookId: p.at.bookId, sectionId: p.at.sectionId };
  if (Number.isInteger(p.floor)) view.floor = p.floor;
  return view;
}

export function addPlate(studio, id, p) {
  if ((studio.story?.plates ?? []).length >= kMaxPlates) return `A map's story holds at most ${grouped(kMaxPlates)} views.`;
  const problem = plateProblem(p);
  if (problem) return problem;
  const plate = { id, name: String(p.name).trim(), view: viewRecord(p) };
  if (p.monochrome === true) plate.monochrome = true;
  (storyOf(studio).plates ??= []).push(plate);
  return "";
}

// Draws the view in black and white, or in colour again. A `false` kept from elsewhere stays.
export function setPlateMonochrome(studio, id, on) {
  const plate = (studio.story?.plates ?? []).find((x) => x.id === id);
  if (!plate) return "That view is no longer on the map.";
  if (on) plate.monochrome = true;
  else if (plate.monochrome) delete plate.monochrome;
  return "";
}

export function renamePlate(studio, id, name) {
  const plate = (studio.story?.plates ?? []).find((x) => x.id === id);
  if (!plate) return "That view is no longer on the map.";
  const trimmed = String(name ?? "").trim();
  if (!trimmed) return "Give the view a name.";
  if (count(trimmed) > kMaxName) return `A view's name holds at most ${kMaxName} letters; this one has ${count(trimmed)}.`;
  plate.name = trimmed;
  return "";
}

// Takes the record with `id` out of the story's list `key` ("constraints", "anchors", "plates").
export function removeRecord(studio, key, id) {
  const list = studio.story?.[key] ?? [];
  const at = list.findIndex((x) => x.id === id);
  if (at < 0) return "That is no longer on the map.";
  list.splice(at, 1);
  return "";
}

// A plate's view in words: whose, when, on which floor. `names` answers an entry's, an event's
// and a floor's words.
export function viewWords(view, names) {
  const who = view.perspective === "reader" ? "A reader's view" : view.perspective === "character"
    ? `${names.entry(view.characterId) ?? "A character no longer in the World"}'s view` : "The author's view";
  const at = view.at?.kind === "day" ? `, on day ${Number.isFinite(view.at.day) ? signed(view.at.day) : view.at.day}` : view.at?.kind === "event" ? `, at “${names.event(view.at.eventId) ?? "an event no longer in the World"}”`
    : view.at?.kind === "order" ? `, at ${names.chapter(view.at.bookId, view.at.sectionId) ?? "a chapter"}` : "";
  const floor = Number.isInteger(view.floor) ? `, ${names.floor(view.floor)}` : "";
  return `${who}${at}${floor}`;
}

// A plate in words: its view, and whether it is drawn without colour.
export const plateWords = (plate, names) => `${viewWords(plate.view ?? {}, names)}${plate.monochrome === true ? ", in black and white" : ""}`;
