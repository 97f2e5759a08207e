// The identity repair's side of the window under node: its audit finds what the back end's does
// (the same table, bundled from resources/world), its proposal leaves no clash, and its words for
// the review's changes and references name the things of the World.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { identitiesClash, identityProblems } from "../../../frontend/src/world/identity/identity_audit.js";
import { describeChange, describeReference, giveNewIdentities } from "../../../frontend/src/world/identity/identity_repair.js";

const fixture = () => JSON.parse(readFileSync(
  `${process.env.SORVEL_SOURCE_DIR}/tests/fixtures/world/clashing_identities/world.json`, "utf8"));

const where = (problems) => problems.map((p) => `${p.kind} /${p.path.join("/")}`);

test("the audit finds missing and repeated identifiers per collection", () => {
  assert.deepEqual(where(identityProblems({ id: "w", entities: [{ id: "a" }, { id: "a" }, { id: "  " }] })),
    ["duplicate /entities/1", "missing /entities/2"]);
  assert.deepEqual(where(identityProblems({ id: "w", entities: [{ id: " a " }, { id: "a" }] })), []);
  assert.deepEqual(where(identityProblems({ id: "w", maps: [{ id: "m", pins: [{ id: "p" }] }, { id: "n", pins: [{ id: "p" }] }] })), []);
  assert.deepEqual(where(identityProblems({ id: "w", drawnMaps: [{ id: "d", creator: {}, stamps: [{ id: "x" }], labels: [{ id: "x" }] }] })),
    ["duplicate /drawnMaps/0/labels/0"]);
  assert.deepEqual(where(identityProblems({ id: "w", drawnMaps: [{ id: "d", creator: null, stamps: [{ id: "x" }], labels: [{ id: "x" }] }] })), []);
  assert.equal(identitiesClash({ id: 7 }), true);
  assert.equal(identitiesClash({ id: "w", writingLinks: [{ bookId: "b" }, { bookId: "b" }] }), true);
});

test("the proposal gives each clashing record an identity of its own", () => {
  const world = fixture();
  assert.equal(identitiesClash(world), true);
  const { renamed, given } = giveNewIdentities(world);
  assert.equal(identitiesClash(world), false);
  assert.deepEqual(given.map((g) => g.to), ["ann-2", "the-brass-lamp", "r1-2", "coast-2", "p1-2", "n1-2"]);
  assert.deepEqual([...renamed.entries()], [[1, { from: "ann", to: "ann-2" }], [3, { from: "  ", to: "the-brass-lamp" }]]);
  // References are the author's choice: none is moved by the proposal.
  assert.equal(world.relations[1].to, "ann");
});

test("the review's changes and references read in words", () => {
  const world = fixture();
  giveNewIdentities(world);
  world.relations[1].to = "ann-2";
  assert.equal(describeChange(world, { path: "/entities/1/id", before: '"ann"', after: '"ann-2"' }),
    "The entry “Anna Quill” gets the new identity “ann-2”.");
  assert.equal(describeChange(world, { path: "/entities/3/id", before: '"  "', after: '"the-brass-lamp"' }),
    "The entry “The Brass Lamp” gets the identity “the-brass-lamp”.");
  assert.equal(describeChange(world, { path: "/relations/1/to", before: '"ann"', after: '"ann-2"' }),
    "The relation “Ann Quill, sibling of” now refers to “Anna Quill”.");
  assert.equal(describeChange(world, { path: "/maps/0/pins/1/id", before: '"p1"', after: '"p1-2"' }),
    "A pin of the map “The coast” gets the new identity “p1-2”.");
  assert.equal(describeChange(world, { path: "/boards/0/edges", before: "[]", after: null }),
    "The board “Plot” no longer keeps an empty list of links.");
  assert.equal(describeChange(world, { path: "/schemaVersion", before: "12", after: "37" }),
    "The World is marked as written by this version of Sorvel.");
  assert.equal(describeReference(world, "/events/0/entities/0"), "The event “The great storm” names");
  assert.equal(describeReference(world, "/boards/0/nodes/0/entityId"), "The card “Ann lights the lamp” of the board “Plot” shows");
});
