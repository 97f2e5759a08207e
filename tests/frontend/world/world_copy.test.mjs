// The independent copy's dialog under node: the author ticks entries, names the other World,
// reviews, says where each outside link goes, reviews again, copies and undoes; the calls the
// back end receives carry exactly those choices, and the undo names the operation copied.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "../fake_dom.mjs";
import { openIndependentCopy } from "../../../frontend/src/world/independent_copy.js";

test("the copy is reviewed with the author's link choices, applied and undone", async () => {
  const doc = installDocument();
  const calls = [];
  const plan = (unresolved) => ({ entries: [{ id: "copy-1", name: "Ada (copy 1)" }], notes: 0, noteCards: [],
    references: [{ id: "port", name: "Port Sel", choice: unresolved ? null : "", detachOnly: false }],
    templateFields: 0, templates: [], warnings: ["Maps stay in the source."], unresolved: unresolved ? ["port"] : [],
    assets: {} });
  const answers = {
    world_prepare_independent_copy: (args) => ({ revision: `rev-${calls.length}`, sourceName: "Coast", destinationName: "Isle",
      plan: plan(!("port" in args.request.references)),
      destinationEntries: [{ id: "x1", name: "Harbour", kind: "place", aliases: [], summary: "" }] }),
    world_apply_independent_copy: () => ({ operationId: "op", entryIds: ["copy-1"], alreadyCompleted: false, world: {} }),
    world_undo_independent_copy: () => ({ operationId: "op", entryIds: ["copy-1"], alreadyCompleted: false, world: {} }),
  };
  const screen = {
    session: { worldFile: "/books/Coast/world.json",
      world: { entities: [{ id: "ada", name: "Ada", kind: "character" }, { id: "port", name: "Port Sel", kind: "place" }] } },
    invoke: async (name, args) => { calls.push({ name, args: structuredClone(args) }); return answers[name](args); },
    save: async () => true,
  };
  openIndependentCopy(screen);
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  doc.querySelector("#copy-destination").value = "/books/Isle/world.json";
  doc.querySelector(".copy-entries").querySelector("input").checked = true;
  doc.querySelector("#review-independent-copy").click();
  await settle();
  assert.match(doc.querySelector(".copy-review").textContent, /Copy into Isle.*Ada \(copy 1\).*Port Sel/s);
  // An undecided link cannot be copied yet: the button reviews again with the choice made.
  const choice = doc.querySelector(".copy-links").querySelector("select");
  choice.value = "x1";
  choice.dispatch("change");
  doc.querySelector("#confirm-independent-copy").click();
  await settle();
  doc.querySelector("#confirm-independent-copy").click();
  await settle();
  const [first, second, apply] = calls;
  assert.deepEqual(first.args.request.entries, ["ada"]);
  assert.deepEqual(second.args.request.references, { port: "x1" });
  assert.equal(apply.name, "world_apply_independent_copy");
  assert.equal(apply.args.revision, "rev-2");  // the second review, the one the author saw last
  assert.equal(apply.args.request.operationId, first.args.request.operationId);
  assert.match(apply.args.request.operationId, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  doc.querySelector("#undo-independent-copy").click();
  await settle();
  const undo = calls.at(-1);
  assert.deepEqual(undo, { name: "world_undo_independent_copy",
    args: { destinationFile: "/books/Isle/world.json", operationId: first.args.request.operationId } });
  assert.match(doc.querySelector(".status").textContent, /taken out of Isle/);
});
