// How a studio map's feature changes with the story: the fact it hangs on and its look when that
// is true or false, and its states, each holding from a day, an event or a place in a book. What
// the World's checks would refuse is said in the author's words before anything is kept, so a
// story made here never leaves the World unsaveable; and the look a feature takes at a time.
import { dayWords } from "../../timeline/calendar.js";

export const kLookName = 512, kNote = 16000;
const kMaxReference = 256;
// The World's counts: feature stories on a map, and states in all of them together.
export const kMaxFeatureStories = 10000, kMaxStates = 10000;
const kLatestDay = 9007199254740991;

const chars = (text) => [...String(text ?? "")].length;
// Unicode White_Space, as the World tells a blank text (JS trim also takes U+FEFF and leaves U+0085).
const kBlank = /^[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]*$/u;
const isReference = (id) => typeof id === "string" && !kBlank.test(id) && chars(id) <= kMaxReference;
const grouped = (n) => n.toLocaleString("en-GB");

export const storiesOf = (studio) => studio?.story?.features ?? [];
export const featureStory = (studio, featureId) => storiesOf(studio).find((s) => s.featureId === featureId) ?? null;

// What the checks would refuse in a time a state holds from, in words; "" when they take it.
export function basisProblem(basis) {
  if (basis?.kind === "day") {
    return Number.isSafeInteger(basis.day) && Math.abs(basis.day) <= kLatestDay ? "" : "That day is too far from the calendar's start to keep.";
  }
  if (basis?.kind === "event") return isReference(basis.eventId) ? "" : "Choose the event the state holds from.";
  if (basis?.kind === "order") return isReference(basis.bookId) && isReference(basis.sectionId) ? "" : "Choose the book and the chapter the state holds from.";
  return "Choose when the state holds: a day, an event or a place in a book.";
}

const lookProblem = (look, which) => {
  const n = chars(look?.name);
  return n > kLookName ? `${which} holds at most ${kLookName} letters; this one has ${grouped(n)}.` : "";
};

// What the checks would refuse in one state, in words; "".
export function stateProblem(state) {
  const n = chars(state.note);
  return basisProblem(state.basis) || lookProblem(state.appearance, "A state's look")
    || (n > kNote ? `A state's note holds at most ${grouped(kNote)} letters; this one has ${grouped(n)}.` : "");
}

// What the checks would refuse in one feature's story, in words; "".
function featureProblem(s) {
  if (s.propositionId !== undefined && !isReference(s.propositionId)) return "Choose the fact again: this one cannot be kept.";
  const look = lookProblem(s.whenTrue, "The look when true") || lookProblem(s.whenFalse, "The look when false");
  if (look) return look;
  const ids = new Set();
  for (const st of s.states ?? []) {
    if (!isReference(st.id) || ids.has(st.id)) return "Two states of this feature have the same mark inside the World; take one away.";
    ids.add(st.id);
    const problem = stateProblem(st);
    if (problem) return problem;
  }
  return "";
}

// What the checks would refuse in the map's feature stories once `changed` is as given, in words;
// "". The counts are the map's; the rest is asked of the changed feature alone, so that what
// another feature holds never turns down this one's change.
export function storiesProblem(stories, changed) {
  if (stories.length > kMaxFeatureStories) return `A map's story holds at most ${grouped(kMaxFeatureStories)} features that change.`;
  const states = stories.reduce((n, s) => n + (s.states?.length ?? 0), 0);
  if (states > kMaxStates) return `A map's story holds at most ${grouped(kMaxStates)} states in all its features.`;
  return featureProblem(changed);
}

// A look with its name set to `name`: emptying it takes away only the name, and a look with
// nothing left in it goes (undefined). Whether it hides or blocks the feature is kept.
export function namedLook(look, name) {
  const next = { ...(look ?? {}), name };
  if (name === "") delete next.name;
  return Object.keys(next).length ? next : undefined;
}

// What a look does besides naming the feature, in words ("" when nothing): "hidden", "blocks the way".
export function lookDoes(look) {
  return [look?.visible === false ? "hidden" : "", look?.blocked === true ? "blocks the way" : ""].filter(Boolean).join(", ");
}

// Applies `fn` to a copy of the feature's story (made when it has none) and keeps it only when the
// checks would take it: answers the refusal, or "". Keys the screen does not edit are kept as
// they came, so a World made elsewhere loses nothing.
export function changeFeatureStory(studio, featureId, fn) {
  const stories = storiesOf(studio);
  const at = stories.findIndex((s) => s.featureId === featureId);
  const copy = at < 0 ? { featureId } : structuredClone(stories[at]);
  fn(copy);
  for (const key of ["whenTrue", "whenFalse"]) if (copy[key] === undefined) delete copy[key];
  if (copy.propositionId === "" || copy.propositionId === null) delete copy.propositionId;
  const next = at < 0 ? [...stories, copy] : stories.map((s, i) => (i === at ? copy : s));
  const problem = storiesProblem(next, copy);
  if (problem) return problem;
  studio.story ??= { version: 1 };
  studio.story.features = next;
  return "";
}

// The feature no longer changes with the story: its story and states are taken away.
export function dropFeatureStory(studio, featureId) {
  if (!studio.story?.features) return "";
  studio.story.features = studio.story.features.filter((s) => s.featureId !== featureId);
  return "";
}

// Where a time lies, for comparing it with others: on the calendar's days (a day, or an event by
// its day) or in the books' order (a book by its place in the series, then its chapter). Null
// when it cannot be placed (an event or a chapter no longer there).
export function placeOf(basis, world, books) {
  if (basis?.kind === "day") return Number.isFinite(basis.day) ? { on: "days", at: [basis.day] } : null;
  if (basis?.kind === "event") {
    const event = (world?.events ?? []).find((e) => e?.id === basis.eventId);
    return Number.isFinite(event?.day) ? { on: "days", at: [event.day] } : null;
  }
  if (basis?.kind === "order") {
    const b = (books ?? []).findIndex((x) => x.id === basis.bookId);
    const c = b < 0 ? -1 : (books[b].scenes ?? []).findIndex((x) => x.id === basis.sectionId);
    return c < 0 ? null : { on: "books", at: [books[b].position ?? b + 1, c] };
  }
  return null;
}

const before = (a, b) => a.at[0] !== b.at[0] ? a.at[0] < b.at[0] : (a.at[1] ?? 0) <= (b.at[1] ?? 0);

// The state that holds at `at`: of the states placed on the same scale, the latest that began at
// or before it (of two beginning together, the one added last); null when none has begun.
export function stateAt(story, at, world, books) {
  const now = at && placeOf(at, world, books);
  if (!now) return null;
  let held = null, heldPlace = null;
  for (const state of story?.states ?? []) {
    const place = placeOf(state.basis, world, books);
    if (!place || place.on !== now.on || !before(place, now)) continue;
    if (!heldPlace || before(heldPlace, place)) { held = state; heldPlace = place; }
  }
  return held;
}

// The fact a story hangs on, from the World's knowledge.
export const factsOf = (world) => (world?.knowledge?.propositions ?? []).filter((p) => isReference(p?.id));
export const factWords = (fact) => String(fact?.statement ?? "").trim() || "A fact without words";

// The name a feature shows at `at` (null: no time chosen): the look of the state that holds
// then; else, when it hangs on a fact of the World, its look while that fact is true or false;
// else its own name.
export function lookAt(feature, story, at, world, books) {
  const own = feature?.name ?? "";
  if (!story) return own;
  const state = stateAt(story, at, world, books);
  if (state) return state.appearance?.name || own;
  const fact = story.propositionId && factsOf(world).find((p) => p.id === story.propositionId);
  if (!fact) return own;
  // A fact comes true at its own time: before it, the look when false.
  const from = at && placeOf(fact.basis, world, books), now = at && placeOf(at, world, books);
  const begun = !from || !now || from.on !== now.on || before(from, now);
  const look = fact.truth === "true" && begun ? story.whenTrue : story.whenFalse;
  return look?.name || own;
}

// A time in the author's words: a date of the World's calendar, an event by its name, a chapter of
// a book by their titles.
export function basisWords(basis, world, books) {
  if (basis?.kind === "day") return dayWords(world?.calendar, basis.day);
  if (basis?.kind === "event") {
    const event = (world?.events ?? []).find((e) => e?.id === basis.eventId);
    return event ? `“${event.title || "An untitled event"}”` : "an event no longer in the World";
  }
  if (basis?.kind === "order") {
    const book = (books ?? []).find((x) => x.id === basis.bookId);
    const chapter = book?.scenes?.find((x) => x.id === basis.sectionId);
    if (!book) return "a place in a book this World no longer reaches";
    return `${chapter ? `“${chapter.title || "Untitled chapter"}”` : "a chapter no longer in the book"} of ${book.title ? `“${book.title}”` : "the book"}`;
  }
  return "no time";
}
