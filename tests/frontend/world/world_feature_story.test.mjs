// A studio feature's story under node: the look it takes at a time of the story, and every change
// the World's checks would refuse turned down in words, leaving the map as it was.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as fs from "../../../frontend/src/world/maps/story/feature_story.js";

const world = {
  events: [{ id: "siege", title: "The siege", day: 40 }, { id: "gone-day", title: "Undated" }],
  knowledge: { propositions: [{ id: "p1", statement: "The keep has fallen", truth: "true", basis: { kind: "day", day: 50 } }] },
};
// Book 2 listed first: the series' order is its place, not the list's.
const books = [{ id: "b2", title: "Two", position: 2, scenes: [{ id: "c1" }] },
  { id: "b1", title: "One", position: 1, scenes: [{ id: "c1" }, { id: "c2" }] }];
const day = (d) => ({ kind: "day", day: d });
const order = (bookId, sectionId) => ({ kind: "order", bookId, sectionId });
const state = (id, basis, name) => ({ id, basis, appearance: { name }, note: "" });

test("a feature takes the look of the latest state begun on the time's own scale", () => {
  const feature = { id: "f", name: "Keep" };
  const story = { featureId: "f", propositionId: "p1", whenTrue: { name: "Ruined keep" }, whenFalse: { name: "Keep standing" },
    states: [state("a", day(10), "Walls raised"), state("b", { kind: "event", eventId: "siege" }, "Besieged"),
      state("c", day(40), "Burning"), state("d", order("b1", "c2"), "Rebuilt"), state("e", order("b2", "c1"), "Abandoned"),
      state("f", { kind: "event", eventId: "gone-day" }, "Never")] };
  const rows = [
    [day(5), "Keep standing"],                   // before every state: the fact is not yet true
    [day(10), "Walls raised"],
    [day(39), "Walls raised"],
    [day(40), "Burning"],                        // the event's day and a day: the one added last
    [{ kind: "event", eventId: "siege" }, "Burning"],
    [order("b1", "c1"), "Ruined keep"],          // no state begun in the books yet: the fact, true
    [order("b1", "c2"), "Rebuilt"],
    [order("b2", "c1"), "Abandoned"],            // a later book, listed first
    [order("b9", "c1"), "Ruined keep"],          // a book out of reach places nothing
    [null, "Ruined keep"],
  ];
  for (const [at, look] of rows) assert.equal(fs.lookAt(feature, story, at, world, books), look, JSON.stringify(at));
  assert.equal(fs.lookAt(feature, { featureId: "f" }, day(99), world, books), "Keep");
  assert.equal(fs.lookAt(feature, { ...story, propositionId: "lost", states: [] }, day(99), world, books), "Keep");
});

test("a change the World would refuse is told in words and leaves the map as it was", () => {
  const studio = { features: [{ id: "f" }, { id: "g" }], story: { version: 1, features: [{ featureId: "g", states: [] }] } };
  const many = (n) => Array.from({ length: n }, (_, i) => state(`s${i}`, day(i), ""));
  const rows = [
    [(s) => { s.states = [{ ...state("a", day(1), ""), note: "é".repeat(16001) }] }, "A state's note holds at most 16,000 letters; this one has 16,001."],
    [(s) => { s.states = [state("a", day(2 ** 53), "")] }, "That day is too far from the calendar's start to keep."],
    [(s) => { s.states = [state("a", order("b1", " "), "")] }, "Choose the book and the chapter the state holds from."],
    [(s) => { s.states = [state("a", day(1), "🐉".repeat(513))] }, "A state's look holds at most 512 letters; this one has 513."],
    [(s) => { s.whenFalse = { name: "x".repeat(513) } }, "The look when false holds at most 512 letters; this one has 513."],
    [(s) => { s.states = [state("a", day(1), ""), state("a", day(2), "")] }, "Two states of this feature have the same mark inside the World; take one away."],
  ];
  const before = JSON.stringify(studio);
  for (const [fn, words] of rows) assert.equal(fs.changeFeatureStory(studio, "f", fn), words);
  assert.equal(JSON.stringify(studio), before);

  // The states of all features together are counted.
  assert.equal(fs.changeFeatureStory(studio, "g", (s) => { s.states = many(6000); }), "");
  assert.equal(fs.changeFeatureStory(studio, "f", (s) => { s.states = many(4001); }), "A map's story holds at most 10,000 states in all its features.");
  assert.equal(fs.changeFeatureStory(studio, "f", (s) => { s.states = many(4000); }), "");

  // At the caps, kept whole; an emptied look is no look.
  const fresh = {};
  assert.equal(fs.changeFeatureStory(fresh, "f", (s) => {
    s.states = [{ ...state("a", day(-(2 ** 53 - 1)), "🐉".repeat(512)), note: "é".repeat(16000) }];
    s.whenTrue = fs.namedLook(s.whenTrue, "");
    s.propositionId = "";
  }), "");
  assert.deepEqual(Object.keys(fresh.story.features[0]), ["featureId", "states"]);
  assert.equal(fresh.story.version, 1);
});

test("a look from a World made elsewhere keeps what it does: only an emptied name goes", () => {
  const made = () => ({ features: [{ id: "f" }], story: { version: 1, features: [{ featureId: "f", private: false,
    whenTrue: { visible: false, blocked: true }, whenFalse: { name: "Open gate", visible: true }, states: [] }] } });
  const studio = made();
  assert.equal(fs.changeFeatureStory(studio, "f", (s) => { s.states.push(state("s1", day(3), "")); }), "");
  const { states, ...kept } = studio.story.features[0];
  const { states: _, ...before } = made().story.features[0];
  assert.deepEqual(kept, before);

  const rows = [
    [{ name: "Gate", visible: false, blocked: true }, "", { visible: false, blocked: true }],
    [{ name: "Gate" }, "", undefined],
    [{ visible: false }, "Ruin", { visible: false, name: "Ruin" }],
    [undefined, "Ruin", { name: "Ruin" }],
  ];
  for (const [look, name, after] of rows) {
    const one = made();
    assert.equal(fs.changeFeatureStory(one, "f", (s) => { s.whenFalse = fs.namedLook(look, name); }), "");
    assert.deepEqual(one.story.features[0].whenFalse, after, JSON.stringify([look, name]));
    assert.equal("whenFalse" in one.story.features[0], after !== undefined);
  }
});

test("blank is the World's Unicode white space, and what one feature holds never turns down another's change", () => {
  // U+FEFF is no white space to the World; U+0085 is.
  for (const [id, words] of [["\ufeff", ""], ["\u0085", "Choose the fact again: this one cannot be kept."], ["\u3000", "Choose the fact again: this one cannot be kept."]]) {
    assert.equal(fs.changeFeatureStory({}, "f", (s) => { s.propositionId = id; }), words, JSON.stringify(id));
  }
  const studio = { features: [{ id: "f" }, { id: "g" }], story: { version: 1, features: [
    { featureId: "g", propositionId: "\u2028", whenTrue: { name: "x".repeat(513) }, states: [state("a", { kind: "event", eventId: " " }, "")] }] } };
  assert.equal(fs.changeFeatureStory(studio, "f", (s) => { s.whenTrue = { name: "Ruin" }; }), "");
  assert.equal(studio.story.features[1].whenTrue.name, "Ruin");
  assert.equal(fs.changeFeatureStory(studio, "g", (s) => { s.propositionId = "p1"; }), "The look when true holds at most 512 letters; this one has 513.");
});
