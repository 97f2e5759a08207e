// The World screen's replacement from a Notion export: the export's report read out in words,
// the World replaced only when the author says so, and a refusal shown in the back end's words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "../fake_dom.mjs";
import { createWorldSession } from "../../../frontend/src/world/session.js";
import { openWorld } from "../../../frontend/src/world/main.js";

const world = (name = "Coast") => ({ id: "w", name, createdAt: "c", updatedAt: "u",
  entities: [{ id: "ann", kind: "person", name: "Ann" }], relations: [] });
const settle = async () => { for (let i = 0; i < 6; i++) await new Promise((resolve) => setTimeout(resolve, 0)); };
const id = "0f3a9c2b4d5e6f708192a3b4c5d6e7f8";

const report = {
  convertedLinks: 3, excluded: [".DS_Store"], htmlNotes: [`Harbor ${id}.md`],
  otherFiles: [`Harbor ${id}/quay.png`, "index.html"],
  pages: [{ path: `Harbor ${id}.md`, name: "Harbor", sourceId: id, entryId: `notion-page-${id}` },
    { path: "Ships.csv", name: "Ships", sourceId: null, entryId: "notion-path-1" }],
  tables: [{ path: "Ships.csv", rows: 2, columns: ["Name", "Name", "Kind"], duplicateColumns: [2] }],
  unresolvedImages: [`Harbor ${id}.md`],
  unresolvedLinks: [{ note: `Harbor ${id}.md`, target: "Nope.md", reason: "missing" },
    { note: `Harbor ${id}.md`, target: "Ships.csv", reason: "unsupported" }],
};

test("a Notion export is reviewed in words and replaces the World only when applied", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const calls = [];
  let refuse = "";
  const invoke = async (command, args) => {
    calls.push([command, structuredClone(args)]);
    if (refuse && command.includes("portable")) throw refuse;
    if (command === "plugin:dialog|open") return "/exports/Saga Export";
    if (command === "world_prepare_portable_import")
      return { revision: "r9", sourceName: "Saga Export", destinationName: "Coast", entities: 2, canImport: true,
        format: "notion", notion: report };
    if (command === "world_save" && importing) savedMeanwhile.push(args.world.name);
    if (command === "world_import_portable") {
      // A change and a save while the export is written in: the World on screen is not saved over it.
      importing = true;
      session.change((w) => { w.name = "Coast, renamed meanwhile"; });
      gap = screen.save();
      await new Promise((resolve) => setTimeout(resolve, 5));
      return world("Saga Export");
    }
    return null;
  };
  const savedMeanwhile = [];
  let importing = false, gap = null;
  const session = createWorldSession({ worldFile: "/b/world.json", world: world(), invoke });
  const screen = openWorld(host, { session, invoke, projectPath: "/b" });
  screen.show("Portable copy");
  await settle();

  doc.getElementById("notion-replace").click();
  await settle();
  const review = doc.getElementById("notion-replace-review").textContent;
  assert.match(review, /Saga Export replaces Coast whole\./);
  assert.match(review, /one page and one database become lore entries: “Harbor”, “Ships”\./);
  assert.match(review, /The database Ships\.csv becomes a table of 2 rows and 3 columns \(“Name”, “Name”, “Kind”\)\. One column repeats the name of an earlier one: column 2\./);
  assert.match(review, /3 links between pages become links between entries\./);
  assert.match(review, /“Nope\.md” in Harbor\.md \(leads to no page of the export\), “Ships\.csv” in Harbor\.md \(is not a plain link to a page\)/);
  assert.match(review, /Pictures that are not in the export stay as written in Harbor\.md\./);
  assert.match(review, /Pages holding HTML, brought in as written: Harbor\.md\./);
  assert.match(review, /Kept with the World but not made entries: Harbor\/quay\.png, index\.html\./);
  assert.match(review, /Hidden files left out: \.DS_Store\./);
  assert.doesNotMatch(review, new RegExp(id));
  assert.equal(calls.some(([command]) => command === "world_import_portable"), false);

  doc.getElementById("notion-replace-apply").click();
  await settle();
  const imported = calls.find(([command]) => command === "world_import_portable")[1];
  assert.deepEqual([imported.source, imported.format, imported.revision], ["/exports/Saga Export", "notion", "r9"]);
  assert.equal(session.world.name, "Saga Export");
  await gap;
  assert.deepEqual({ savedMeanwhile, shown: session.world.name, unsaved: session.unsaved },
    { savedMeanwhile: [], shown: "Saga Export", unsaved: false });
  assert.match(doc.getElementById("notion-replace-status").textContent,
    /kept as a snapshot named “pre-import”\. What was changed in the World while it was replaced is not kept\./);
  importing = false;

  refuse = "Notion CSV has invalid quoting or record endings: Ships.csv";
  doc.getElementById("notion-replace").click();
  await settle();
  assert.equal(doc.getElementById("notion-replace-status").textContent, refuse);
});

test("two files carrying one Notion page number are named and nothing can be replaced", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const pages = [...report.pages, { path: `Copy/Harbor ${id}.md`, name: "Harbor", sourceId: id, entryId: `notion-page-${id}` }];
  const invoke = async (command) => {
    if (command === "plugin:dialog|open") return "/exports/Saga Export";
    if (command === "world_prepare_portable_import")
      return { revision: "r9", sourceName: "Saga Export", destinationName: "Coast", canImport: false,
        duplicateIds: [`notion-page-${id}`], emptyIds: [], notion: { ...report, pages } };
    return null;
  };
  const session = createWorldSession({ worldFile: "/b/world.json", world: world(), invoke });
  openWorld(host, { session, invoke, projectPath: "/b" }).show("Portable copy");
  await settle();
  doc.getElementById("notion-replace").click();
  await settle();
  assert.match(doc.getElementById("notion-replace-review").textContent,
    /same Notion page number, so their entries would share one identity: Harbor 0f3a9c2b4d5e6f708192a3b4c5d6e7f8\.md, Copy\/Harbor 0f3a9c2b4d5e6f708192a3b4c5d6e7f8\.md\./);
  assert.equal(doc.getElementById("notion-replace-apply").hasAttribute("disabled"), true);
  assert.equal(doc.getElementById("notion-replace-status").textContent, "This export cannot be imported as it is.");
});
