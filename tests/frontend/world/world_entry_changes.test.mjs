// Merging and deleting entries under node: the calls the back end receives (the stamp, the review
// with every choice answered, the apply with the revision of the review shown, the undo of the
// receipt listed), and the review's words: places named as the author knows them, never by the
// pointers and identities the back end uses.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "../fake_dom.mjs";
import { openEntryChangeHistory, openEntryDelete, openEntryMerge } from "../../../frontend/src/world/entries/entry_changes.js";
import { blockerWords, placeWords } from "../../../frontend/src/world/entries/entry_change_words.js";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const world = () => ({ id: "w", name: "Coast", entities: [
  { id: "e-ann", name: "Ann Quill", kind: "character" }, { id: "e-anne", name: "Anne Quill", kind: "character" },
  { id: "e-port", name: "Port Sel", kind: "place" }],
relations: [{ id: "r1", from: "e-ann", to: "e-anne", kind: "sibling_of" }, { id: "r2", from: "e-port", to: "e-anne", kind: "home_of" }],
maps: [{ id: "m", name: "The Bay", pins: [{ id: "p", label: "Quill house", entity: "e-anne" }] }] });

function fakeScreen(answers) {
  const calls = [];
  const shown = [];
  const screen = {
    session: { worldFile: "/books/Coast/world.json", world: world(), adopt(w) { this.world = w; } },
    context: { projectPath: "/books/Coast" },
    invoke: async (name, args) => { calls.push({ name, args: structuredClone(args) }); return answers[name](args, calls); },
    save: async () => true, restored(w) { shown.push(w); }, show() {}, status(text) { screen.said = text; },
  };
  return { screen, calls, shown };
}

const mergeReview = (request) => {
  const answered = "/relations/0" in request.choices;
  return { sourceRevision: "src", revision: `rev-${JSON.stringify(request.choices)}`, preparedAt: "2026-03-01T09:00:00Z",
    world: { sourceEntry: { id: "e-anne" }, targetEntry: { id: "e-ann" },
      conflicts: [{ path: "/relations/0", reason: "This relationship becomes a self-link. Keep or remove it explicitly.",
        options: [{ id: "keep", value: {} }, { id: "remove", value: null }] }],
      unresolved: answered ? [] : ["/relations/0"], blockers: [],
      rewrites: [{ path: "/relations/1/to", from: "e-anne", to: "e-ann" }, { path: "/maps/0/pins/0/entity", from: "e-anne", to: "e-ann" }],
      proposed: world() },
    manuscripts: [{ owner: "book:1", projectPath: "/books/Coast", path: "book.json", bookId: "b", title: "The Lighthouse",
      draftId: "d", draftName: "Main", active: true,
      references: [{ path: "/sections/0/nodes/2/runs/0/worldRef", entryId: "e-anne", sectionId: "c1", nodeId: "n3", text: "Anne" }] }] };
};

test("a merge is reviewed with every choice answered and applied with the review shown", async () => {
  const doc = installDocument();
  const { screen, calls, shown } = fakeScreen({
    world_read_entry_merge: () => ({ revision: "src", preparedAt: "2026-03-01T09:00:00Z" }),
    world_prepare_entry_merge: (args) => mergeReview(args.request),
    world_apply_entry_merge: () => ({ receiptId: "r", world: { id: "w", entities: [] }, book: null }),
  });
  openEntryMerge(screen, screen.session.world.entities[0]);
  doc.querySelector("#merge-other").value = "e-anne";
  doc.querySelector("#entry-merge-review-button").click();
  await settle();
  const review = doc.querySelector("#entry-merge-review").textContent;
  assert.match(review, /“Anne Quill” is folded into “Ann Quill”/);
  assert.match(review, /The relation “Port Sel” home of “Anne Quill” now names “Ann Quill”/);
  assert.match(review, /The map “The Bay”, “Quill house”: the entry it shows now names “Ann Quill”/);
  assert.match(review, /“The Lighthouse”: 1 passage.*“Anne”/s);
  // No pointer and no identity reaches the author.
  assert.doesNotMatch(review, /\/relations|\/maps|\/sections|e-ann|worldRef|book:1/);
  const [read, first, second] = calls;
  assert.deepEqual(read.args.expected, world());
  assert.deepEqual(first.args.request, { sourceId: "e-anne", targetId: "e-ann", choices: {} });
  assert.deepEqual(second.args.request.choices, { "/relations/0": "keep" });  // the default, shown
  // The author removes the self-link instead: reviewed again, then applied with that review.
  const choice = doc.querySelector("#merge-choice-0");
  choice.value = "remove";
  choice.dispatch("change");
  await settle();
  doc.querySelector("#entry-merge-apply").click();
  await settle();
  const apply = calls.at(-1);
  assert.equal(apply.name, "world_apply_entry_merge");
  assert.deepEqual(apply.args, { worldFile: "/books/Coast/world.json", sourceRevision: "src",
    request: { sourceId: "e-anne", targetId: "e-ann", choices: { "/relations/0": "remove" } },
    preparedAt: "2026-03-01T09:00:00Z", revision: 'rev-{"/relations/0":"remove"}', projectPath: "/books/Coast" });
  assert.deepEqual(shown, [{ id: "w", entities: [] }]);
  assert.equal(doc.body.dataset.worldBookRewritten, "1");
});

test("a deletion with a blocker names it in words and cannot be applied; a refusal is shown as said", async () => {
  const doc = installDocument();
  let blocked = true;
  const { screen, calls } = fakeScreen({
    world_read_entry_delete: () => ({ revision: "src", preparedAt: "2026-03-01T09:00:00Z" }),
    world_prepare_entry_delete: () => ({ sourceRevision: "src", revision: "rev", preparedAt: "2026-03-01T09:00:00Z",
      world: { sourceEntry: { id: "e-port" }, targetEntry: null, conflicts: [], unresolved: [],
        blockers: blocked ? ["/entities/0/body: Repair the source of this transformed link before deleting."] : [],
        retained: [{ path: "/entities/1/fields/home", reason: "Kept as an unresolved reference; no replacement identity is inferred." }],
        rewrites: [{ label: "Port Sel — home of — Anne Quill", path: "/relations/1", from: "e-port", to: "" }], proposed: world() },
      manuscripts: [] }),
    world_apply_entry_delete: () => { throw "The World, manuscript drafts or ownership changed. Review the entry change again."; },
  });
  await openEntryDelete(screen, screen.session.world.entities[2]);
  let text = doc.querySelector(".entry-delete").textContent;
  assert.match(text, /“Ann Quill”: its text: Repair the source/);
  assert.match(text, /“Anne Quill”: its property “home”: Kept as an unresolved reference/);
  assert.match(text, /“Port Sel — home of — Anne Quill” is removed/);
  assert.doesNotMatch(text, /\/entities|\/relations|e-port/);
  assert.ok(doc.querySelector("#entry-delete-apply").hasAttribute("disabled"));
  doc.querySelector(".entry-delete").close();
  blocked = false;
  await openEntryDelete(screen, screen.session.world.entities[2]);
  doc.querySelector("#entry-delete-apply").click();
  await settle();
  assert.deepEqual(calls.at(-1).args.request, { entryId: "e-port" });
  text = doc.querySelector("#entry-change-status").textContent;
  assert.equal(text, "The World, manuscript drafts or ownership changed. Review the entry change again.");
});

test("the history offers Undo only where it still applies and undoes that receipt", async () => {
  const doc = installDocument();
  const { screen, calls, shown } = fakeScreen({
    world_entry_merge_history: () => [
      { id: "m2", sourceId: "e-anne", sourceName: "Anne Quill", targetId: "e-ann", preparedAt: "2026-03-02T09:00:00Z", undone: false, available: true, files: 2 },
      { id: "m1", sourceId: "e-x", sourceName: "Old Ann", targetId: "e-ann", preparedAt: "2026-03-01T09:00:00Z", undone: false, available: false, files: 1 }],
    world_entry_delete_history: () => [
      { id: "d1", sourceId: "e-y", sourceName: "Lamp", targetId: "", preparedAt: "2026-03-01T08:00:00Z", undone: true, available: false, files: 1 }],
    world_undo_entry_merge: () => ({ receiptId: "m2", world: { id: "w", entities: [] }, book: null }),
  });
  openEntryChangeHistory(screen);
  await settle();
  await settle();
  const text = doc.querySelector(".entry-history").textContent;
  assert.match(text, /“Anne Quill” merged into “Ann Quill”.*Undo.*“Old Ann” merged into “Ann Quill”.*Cannot be undone.*“Lamp” deleted.*Undone/s);
  assert.equal(doc.querySelectorAll("button").filter((b) => b.textContent === "Undo").length, 1);
  doc.querySelector("#undo-merge-0").click();
  await settle();
  const undo = calls.find((c) => c.name === "world_undo_entry_merge");
  assert.deepEqual(undo.args, { worldFile: "/books/Coast/world.json", receiptId: "m2", projectPath: "/books/Coast" });
  assert.deepEqual(shown, [{ id: "w", entities: [] }]);
});

test("places and blockers are named by what they are", () => {
  const w = world();
  const cases = [
    ["/entities/2/parentId", "“Port Sel”: the entry it belongs to"],
    ["/relations/0", "the relation “Ann Quill” sibling of “Anne Quill”"],
    ["/maps/0/pins/0/entity", "the map “The Bay”, “Quill house”: the entry it shows"],
    ["/layout/e-anne", "where “Anne Quill” sits on the layout"],
    ["/entities/1/fields/a~1b", "“Anne Quill”: its property “a/b”"],
    ["/entry/name", "the merged entry: its name"],
  ];
  for (const [path, words] of cases) assert.equal(placeWords(path, w), words, path);
  assert.equal(blockerWords("Choose an entry before deleting.", w, w), "Choose an entry before deleting.");
});
