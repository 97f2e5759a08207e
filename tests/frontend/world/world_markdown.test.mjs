// The World screen's Markdown tab: the review of edited notes in words, the apply that takes the
// written World, and the history's undo; every refusal shown in the back end's own words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "../fake_dom.mjs";
import { createWorldSession } from "../../../frontend/src/world/session.js";
import { openWorld } from "../../../frontend/src/world/main.js";

const ann = { id: "ann", kind: "person", name: "Ann", body: "Hi" };
const bo = { id: "bo", kind: "person", name: "Bo", body: "" };
const keep = { id: "keep", kind: "place", name: "Keep" };
const world = () => ({ id: "w", name: "Coast", createdAt: "c", updatedAt: "u", entities: [ann, bo, keep], relations: [] });
const row = (path, action, before, after, issues = []) => ({ path, name: after.name, kind: after.kind, action,
  targetId: after.id, candidates: before ? [before.id] : [], before, beforeConnections: [], afterConnections: [], after, issues });
const settle = async () => { for (let i = 0; i < 6; i++) await new Promise((resolve) => setTimeout(resolve, 0)); };

test("edited notes are reviewed entry by entry in words, applied, and the import can be undone", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const calls = [];
  let history = [];
  const mira = { id: "markdown-1", kind: "person", name: "Mira", body: "New" };
  const invoke = async (command, args) => {
    calls.push([command, structuredClone(args)]);
    if (command === "plugin:dialog|open") return "/notes";
    if (command === "world_markdown_history") return history;
    if (command === "world_markdown_prepare") {
      const updating = args.choices.length > 0;
      const rows = [
        row("Ann.md", updating ? "update" : "skip", ann, { ...ann, body: "Hi there" }),
        row("Bo.md", updating ? "update" : "skip", bo, { ...bo, summary: "" }),
        row("Mira.md", "add", null, mira),
      ];
      return { revision: "r" + calls.length, rows, canImport: true, added: 1, updated: 1, skipped: 1 };
    }
    if (command === "world_save" && writing) savedMeanwhile.push(args.world.entities.length);
    if (command === "world_markdown_apply" || command === "world_markdown_undo") {
      // A change and a save while the notes are written in or taken out: the World on screen is not saved over them.
      writing = true;
      session.change((w) => { w.name = "Coast, renamed meanwhile"; });
      gap = screen.save();
      await new Promise((resolve) => setTimeout(resolve, 5));
      writing = false;
    }
    if (command === "world_markdown_apply") {
      history = [{ id: "b1", createdAt: "2026-01-01T00:00:00Z", entries: 2, undone: false, conflicts: [] }];
      return { world: { ...world(), entities: [{ ...ann, body: "Hi there" }, bo, keep, mira] }, batchId: "b1" };
    }
    if (command === "world_markdown_undo") {
      history = [{ ...history[0], undone: true }];
      return world();
    }
    return null;
  };
  const savedMeanwhile = [];
  let writing = false, gap = null;
  const session = createWorldSession({ worldFile: "/b/world.json", world: world(), invoke });
  const screen = openWorld(host, { session, invoke, projectPath: "/b" });
  screen.show("Import and export");
  await settle();
  assert.match(doc.getElementById("markdown-history").textContent, /Nothing has been imported into this World yet/);

  doc.getElementById("world-import-choose").click();
  await settle();
  const review = doc.getElementById("markdown-review").textContent;
  assert.match(review, /Changed: Ann — what changes: article/);
  assert.match(review, /Unchanged: Bo/);
  assert.match(review, /New: Mira — a new person/);
  assert.match(review, /One entry has no note here and stays as it is: Keep\./);

  doc.getElementById("markdown-apply").click();
  await settle();
  const apply = calls.find(([command]) => command === "world_markdown_apply")[1];
  assert.deepEqual(apply.choices, [{ path: "Ann.md", action: "update", targetId: "ann" },
    { path: "Bo.md", action: "skip", targetId: "bo" }, { path: "Mira.md", action: "add" }]);
  assert.equal(apply.sources[0], "/notes");
  await gap;
  assert.deepEqual({ savedMeanwhile, entries: session.world.entities.length, unsaved: session.unsaved },
    { savedMeanwhile: [], entries: 4, unsaved: false });
  assert.match(doc.getElementById("markdown-status").textContent, /What was changed in the World while it was replaced is not kept\./);

  const undo = [...doc.getElementById("markdown-history").querySelectorAll("button")][0];
  undo.click();
  await settle();
  await gap;
  assert.deepEqual({ savedMeanwhile, entries: session.world.entities.length, unsaved: session.unsaved },
    { savedMeanwhile: [], entries: 3, unsaved: false });
  assert.match(doc.getElementById("markdown-history").textContent, /\(undone\)/);
  assert.match(doc.getElementById("markdown-status").textContent,
    /The import was undone\. What was changed in the World while it was replaced is not kept\./);
});

test("the import offers Markdown notes alone and sends the commands no source kind", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const calls = [];
  const invoke = async (command, args) => {
    calls.push([command, structuredClone(args)]);
    if (command === "plugin:dialog|open") return "/notes.zip";
    if (command === "world_markdown_history") return [];
    if (command === "world_markdown_prepare") return { revision: "r", rows: [], canImport: false, added: 0, updated: 0, skipped: 0 };
    return null;
  };
  const session = createWorldSession({ worldFile: "/b/world.json", world: { ...world(), entities: [] }, invoke });
  const screen = openWorld(host, { session, invoke, projectPath: "/b" });
  screen.show("Import and export");
  await settle();
  const kind = doc.getElementById("world-import-kind");
  assert.deepEqual([...kind.querySelectorAll("option")].map((o) => o.value), ["markdown-folder", "markdown-zip"]);

  kind.value = "markdown-zip";
  doc.getElementById("world-import-choose").click();
  await settle();
  const prepare = calls.filter(([c]) => c === "world_markdown_prepare").at(-1)[1];
  assert.deepEqual(Object.keys(prepare).sort(), ["choices", "expected", "sources", "worldFile"]);
  assert.deepEqual(prepare.sources, ["/notes.zip"]);
  assert.match(doc.getElementById("markdown-review").textContent, /Nothing in it can be brought in\./);
});
