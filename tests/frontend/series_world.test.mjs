// The series World dialog under node: the author starts the series World by moving a book's World
// into it after reading the review in words, and later gives that book its World back, approving
// the replacement of a changed picture; the back end receives exactly the reviews the author read.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "./fake_dom.mjs";
import { openSeriesWorld } from "../../frontend/src/world/series_world.js";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test("a book's World moves into the series and is given back", async () => {
  const doc = installDocument();
  const calls = [];
  let moved = false;
  const transferReview = { request: { seriesId: "s1", sourceProject: "/books/Dawn", promote: true }, worldId: "w",
    preparedAt: "t", revision: "r1", seriesName: " Saga ", bookProjects: ["/books/Dawn", "/books/Dusk"],
    destination: "/books/Saga.sorvelworld", sourceFile: "/books/Dawn/world.json", sourceName: "Dawn lore",
    originalBackup: "/books/Saga.sorvelworld/.world-origin/world.json", entities: 3, assets: 2, assetBytes: 2048,
    missingMedia: ["lost.png"] };
  const restoreReview = { seriesId: "s1", id: "i", preparedAt: "t", revision: "r2", bookTitle: "Dawn", bookProject: "/books/Dawn",
    originalName: "Dawn lore", originalId: "w-1", sharedName: "Saga", sourceFile: "x", destination: "/books/Dawn/world.json",
    currentAssetBackup: "/books/Dawn/.world-promotion-restores/i", legacy: false, entities: 3,
    assets: [{ path: "world/a.png", state: "same", originalBytes: 1, currentBytes: 1 },
      { path: "world/b.png", state: "replace", originalBytes: 1, currentBytes: 2 }], missingMedia: [] };
  const answers = {
    // As the back end answers: the list names and counts; each series' books and World come from series_get.
    series_list: () => [{ id: "s0", name: "Other", bookCount: 1 }, { id: "s1", name: "Saga", bookCount: 2 }],
    series_get: ({ seriesId }) => (seriesId === "s0" ? { id: "s0", name: "Other", books: [{ projectPath: "/books/Else" }] }
      : { id: "s1", name: "Saga", books: [{ projectPath: "/books/Dawn/" }, { projectPath: "/books/Dusk" }],
        worldPath: moved ? "/books/Saga.sorvelworld" : null }),
    world_series_seed_choices: () => [{ projectPath: "/books/Dawn", title: "Dawn", available: true, reason: null },
      { projectPath: "/books/Dusk", title: "Dusk", available: false, reason: "The required file is missing: /books/Dusk/world.json" }],
    world_prepare_series_transfer: () => transferReview,
    world_promote_to_series: () => { moved = true; return { name: "Saga" }; },
    world_promotion_origin: () => ({ bookTitle: "Dawn", bookProject: "/books/Dawn", originalName: "Dawn lore", legacy: false,
      worldExists: false }),
    world_prepare_promotion_restore: () => restoreReview,
    world_apply_promotion_restore: () => ({ name: "Dawn lore" }),
  };
  const screen = { context: { projectPath: "/books/Dawn" },
    invoke: async (name, args) => { calls.push({ name, args: structuredClone(args) }); return answers[name](args); } };
  await openSeriesWorld(screen);
  await settle();
  const options = doc.querySelectorAll(".series-world-option");
  assert.equal(options.length, 5);
  assert.match(options[4].textContent, /Move the World of “Dusk”.*required file is missing/s);
  assert.equal(options[4].querySelector("input").disabled, true);
  options[2].querySelector("input").checked = true;  // move Dawn's World
  options[0].querySelector("input").checked = false;
  doc.querySelector("#review-series-world").click();
  await settle();
  const words = doc.querySelector(".series-world-review").textContent;
  assert.match(words, /“Saga” gets its shared World in \/books\/Saga\.sorvelworld/);
  assert.match(words, /“Dawn lore” \(3 entries, 2 pictures\) moves into the series.*exact copy is kept/s);
  assert.match(words, /All 2 books.*lost\.png/s);
  doc.querySelector("#confirm-series-world").click();
  await settle();
  await settle();
  const promote = calls.find((c) => c.name === "world_promote_to_series");
  assert.deepEqual(promote.args, { projectPath: "/books/Dawn", seriesId: "s1", review: transferReview });

  doc.querySelector("#review-promotion-restore").click();
  await settle();
  const restoreText = doc.querySelector(".series-world-review").textContent;
  assert.match(restoreText, /“Dawn lore” \(3 entries\) goes back into “Dawn”/);
  assert.match(restoreText, /0 are put back, 1 is already there, 1 was changed since/);
  doc.querySelector("#replace-changed-pictures").checked = true;
  doc.querySelector("#confirm-promotion-restore").click();
  await settle();
  const restore = calls.find((c) => c.name === "world_apply_promotion_restore");
  assert.deepEqual(restore.args, { review: restoreReview, replaceChangedAssets: true });
  assert.match(doc.querySelector(".status").textContent, /“Dawn” has its World “Dawn lore” back/);
});
