// The series bible's export on the World screen: what is on screen is saved first, the author
// chooses the file, and the back end's refusal is shown in its own words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "../fake_dom.mjs";
import { createWorldSession } from "../../../frontend/src/world/session.js";
import { openWorld } from "../../../frontend/src/world/main.js";
import { bibleMarkdown, markdownBlockText } from "../../../frontend/src/world/bible/bible_markdown.js";
import { bibleSources, composeBible } from "../../../frontend/src/world/bible/bible_compose.js";
import { sha256Hex } from "../../../frontend/src/world/bible/sha256.js";
import { createHash } from "node:crypto";

function bibleWorld() {
  return { id: "w", name: "Coast", createdAt: "c", updatedAt: "u", entities: [],
    bible: { horizonLabel: "Book 1", sections: [{ id: "s", title: "Tides", body: "High", origin: "author" }] } };
}

test("exporting the bible saves the World, asks for a Markdown file and exports the bible shown", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const calls = [];
  let refusal = null;
  const invoke = async (command, args) => {
    calls.push([command, structuredClone(args)]);
    if (command === "plugin:dialog|save") return "/b/exports/Coast bible.md";
    if (command === "world_export_bible" && refusal) throw refusal;
    return null;
  };
  const session = createWorldSession({ worldFile: "/b/world.json", world: bibleWorld(), invoke });
  const screen = openWorld(host, { session, invoke, projectPath: "/b" });
  screen.show("Series bible");
  const body = host.querySelector("textarea");
  body.value = "High and low";
  body.dispatch("input");
  assert.equal(session.unsaved, true);

  doc.getElementById("bible-export").click();
  await new Promise((resolve) => setTimeout(resolve, 0));
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.deepEqual(calls.map(([command]) => command), ["world_save", "plugin:dialog|save", "world_export_bible"]);
  assert.equal(calls[1][1].options.defaultPath, "/b/exports/Coast bible.md");
  assert.deepEqual(calls[1][1].options.filters, [{ name: "Markdown", extensions: ["md"] }]);
  const [, args] = calls[2];
  assert.equal(args.worldFile, "/b/world.json");
  assert.equal(args.path, "/b/exports/Coast bible.md");
  assert.equal(args.expected.sections[0].body, "High and low");
  assert.equal(args.title, "Coast");
  assert.match(host.textContent, /The bible was exported to \/b\/exports\/Coast bible\.md/);

  refusal = "Build the Bible before exporting it.";
  calls.length = 0;
  doc.getElementById("bible-export").click();
  await new Promise((resolve) => setTimeout(resolve, 0));
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.deepEqual(calls.map(([command]) => command), ["plugin:dialog|save", "world_export_bible"]);
  assert.match(host.textContent, /Build the Bible before exporting it\./);
  screen.destroy();
});

// The same texts the back end's export writes for the same bible (its own tests read those back
// with cmark-gfm and pandoc).
test("the Markdown view shows the bible as the export writes it, and follows the author's typing", () => {
  const sha = "992a1f48216886305b9eb88b0a5814561d9c1e79414e14e76ab4698137f4da7d";
  const bible = { horizonLabel: "Book 2", sections: [
    { id: "a", title: "The *Keep* #1", body: "Stone & salt.\r\nSecond line.\n\n1. Not a list\n    indented",
      illustration: { sha256: sha, alt: "A [map] *of* the coast" } },
    { id: "b", title: "Empty", body: "  " }] };
  assert.equal(bibleMarkdown(bible, "The Salt Saga", "Written as of"),
    "# The Salt Saga\n\nWritten as of: Book 2\n\n## The \\*Keep\\* \\#1\n\nStone \\& salt.\\\nSecond line.\n\n" +
    "1\\. Not a list\\\n&#32;&#32;&#32;&#32;indented\n\n" +
    `![A \\[map\\] \\*of\\* the coast](bible-assets/${sha}.png)\n`);
  for (const [input, expected] of [["1.5 pints", "1.5 pints"], ["7)", "7\\)"], ["x\n  - kept", "x\\\n&#32;&#32;- kept"],
    ["- dash", "\\- dash"], ["\uFEFF \n Alpha \n\t\n", "Alpha"], ["x\n\tTab", "x\\\n&#9;Tab"]]) {
    assert.equal(markdownBlockText(input), expected, input);
  }

  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const invoke = async () => null;
  const session = createWorldSession({ worldFile: "/b/world.json", world: bibleWorld(), invoke });
  const screen = openWorld(host, { session, invoke });
  screen.show("Series bible");
  const view = doc.getElementById("bible-markdown");
  assert.equal(view.hidden, true);
  doc.getElementById("bible-markdown-toggle").click();
  assert.equal(view.hidden, false);
  assert.match(view.textContent, /## Tides\n\nHigh\n/);
  const body = host.querySelector("textarea");
  body.value = "High *and* low";
  body.dispatch("input");
  assert.match(view.textContent, /## Tides\n\nHigh \\\*and\\\* low\n/);
  screen.destroy();
});

test("a picture's digest is SHA-256 at every length that ends a block differently", () => {
  for (const n of [0, 1, 55, 56, 63, 64, 65, 1000]) {
    const bytes = Uint8Array.from({ length: n }, (_, i) => (i * 31 + 7) & 255);
    assert.equal(sha256Hex(bytes), createHash("sha256").update(bytes).digest("hex"), `${n} bytes`);
  }
});

test("a Bible up to Book 1 leaves out what comes later and records each section's sources as its composition", () => {
  const world = { id: "w", entities: [{ id: "ada", kind: "character", name: "Ada", fields: { Eyes: "grey", Fate: "drowns" },
    factPositions: { Fate: 2 } }, { id: "bram", kind: "character", name: "Bram", seriesPresence: { firstBook: 2 } }],
  relations: [{ id: "r1", from: "ada", to: "bram", kind: "sibling_of" }] };
  const books = [{ id: "b1", position: 1, title: "Dawn", scenes: [{ id: "c1", title: "Lamp" }] },
    { id: "b2", position: 2, title: "Dusk", scenes: [{ id: "c1", title: "Storm" }] }];
  const offered = bibleSources(world, books);
  const previous = { sections: [{ id: "mine", title: "Notes", body: "kept" }, { id: "old", title: "Old", origin: "generated",
    derivation: { horizon: null, sources: [] } }] };
  const bible = composeBible(world, offered, new Set(offered.map((s) => s.key)), { horizon: 1, horizonLabel: "After Book 1", previous, now: "t" });
  assert.deepEqual(bible.sections.map((s) => s.title), ["Ada", "Book 1: Dawn", "Notes"]);
  assert.match(bible.sections[0].body, /Eyes: grey/);
  assert.doesNotMatch(bible.sections[0].body, /drowns|Bram/);
  assert.deepEqual(bible.composition.sources.map((s) => s.source), [{ kind: "entry", id: "ada" }, { kind: "scene", id: "c1", bookId: "b1" }]);
  assert.deepEqual(bible.composition.sources[1].firstVisibleIn, 1);
  for (const section of bible.sections.filter((s) => s.origin === "generated")) {
    assert.equal(section.derivation.horizon, 1);
    assert.deepEqual(section.sourceIds, section.derivation.sources.map((s) => s.id));
  }
});

test("a Bible's entry reads its links as their words, never the ids the World keeps", () => {
  const world = { id: "w", entities: [
    { id: "ada", kind: "character", name: "Ada", summary: "Keeper of [[cove|the cove]].", body: "Climbs [[tower]] nightly.",
      fields: { Keeps: "[[tower|the old tower]] lit" } },
    { id: "cove", kind: "place", name: "Gull Cove" }, { id: "tower", kind: "place", name: "Salt Tower" }],
  events: [{ id: "e", title: "Storm", day: 1, note: "At [[cove]]." }] };
  const offered = bibleSources(world);
  const bible = composeBible(world, offered, new Set(offered.map((s) => s.key)), { horizon: null, horizonLabel: "All", now: "t" });
  const ada = bible.sections.find((s) => s.title === "Ada");
  assert.equal(ada.body, "Keeper of the cove.\n\nClimbs Salt Tower nightly.\n\nKeeps: the old tower lit");
  assert.match(bible.sections.find((s) => s.title === "Timeline").body, /Storm \(At Gull Cove\.\)/);
});

test("a Bible's date for a far day, which the window holds only rounded, says it is near", () => {
  const world = { id: "w", entities: [], events: [{ id: "far", title: "Flood", day: 9007199254740993 },
    { id: "near", title: "Fair", day: 40 }] };
  const offered = bibleSources(world);
  const bible = composeBible(world, offered, new Set(offered.map((s) => s.key)), { horizon: null, horizonLabel: "All", now: "t" });
  assert.deepEqual(bible.sections.find((s) => s.title === "Timeline").body.split("\n"),
    ["day 40: Fair", "day 9007199254740992 or near it: Flood"]);
});
