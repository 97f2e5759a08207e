// The World screen's portable copy: the export reviewed in words and written, a portable folder
// reviewed and imported in place of the World, and every refusal shown in the back end's words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "../fake_dom.mjs";
import { createWorldSession } from "../../../frontend/src/world/session.js";
import { openWorld } from "../../../frontend/src/world/main.js";

const world = (name = "Coast") => ({ id: "w", name, createdAt: "c", updatedAt: "u",
  entities: [{ id: "ann", kind: "person", name: "Ann" }], relations: [] });
const settle = async () => { for (let i = 0; i < 6; i++) await new Promise((resolve) => setTimeout(resolve, 0)); };

test("a portable copy is reviewed and written, and one is reviewed and imported in place of the World", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const calls = [];
  let refuse = "";
  const invoke = async (command, args) => {
    calls.push([command, structuredClone(args)]);
    if (refuse && command.includes("portable")) throw refuse;
    if (command === "plugin:dialog|open") return "/backups/Coast-world";
    if (command === "world_prepare_portable_export")
      return { stamp: "2026-12-20-101010-abcd1234", revision: "r1", folder: "/b/exports/2026-12-20-101010-abcd1234-world",
        sourceName: "Coast", entities: 1, maps: 0, events: 2, boards: 0, assets: 3, assetBytes: 2048, files: 6,
        outputBytes: 4096, missingMedia: ["chart.png"], mediaWarnings: [{ reference: "https://x/a.png", reason: "external" }],
        duplicateIds: [], emptyIds: [], canExport: true };
    if (command === "world_export_portable") return { folder: "/b/exports/2026-12-20-101010-abcd1234-world", entities: 1, images: 3 };
    if (command === "world_prepare_portable_import")
      return { revision: "r2", sourceName: "Old Coast", destinationName: "Coast", schemaVersion: 37, targetSchemaVersion: 37,
        entities: 4, maps: 1, events: 0, boards: 0, assets: 2, assetBytes: 10, addedAssets: 1, replacedAssets: 1,
        missingMedia: [], mediaWarnings: [], duplicateIds: [], emptyIds: [], unsupportedFields: [], canImport: true };
    if (command === "world_import_portable") return world("Old Coast");
    return null;
  };
  const session = createWorldSession({ worldFile: "/b/world.json", world: world(), invoke });
  const screen = openWorld(host, { session, invoke, projectPath: "/b" });
  screen.show("Portable copy");
  await settle();

  doc.getElementById("portable-export").click();
  await settle();
  const review = doc.getElementById("portable-export-review").textContent;
  assert.match(review, /one entry, 0 maps, 2 events and 0 boards; 3 media files \(2\.0 KB\); 6 files in all/);
  assert.match(review, /\/b\/exports\/2026-12-20-101010-abcd1234-world/);
  assert.match(review, /no file and will be missing: chart\.png/);
  assert.match(review, /“https:\/\/x\/a\.png” is a web address and stays a link\./);
  doc.getElementById("portable-export-write").click();
  await settle();
  const written = calls.find(([command]) => command === "world_export_portable")[1];
  assert.equal(written.stamp, "2026-12-20-101010-abcd1234");
  assert.equal(written.revision, "r1");
  assert.match(doc.getElementById("portable-status").textContent, /A portable copy of Coast was written to .*one entry and 3 media files\./);

  doc.getElementById("portable-import").click();
  await settle();
  assert.match(doc.getElementById("portable-import-review").textContent,
    /Old Coast replaces Coast whole: 4 entries, one map.*1 new, 1 replacing files already here/);
  doc.getElementById("portable-import-apply").click();
  await settle();
  const imported = calls.find(([command]) => command === "world_import_portable")[1];
  assert.deepEqual([imported.source, imported.format, imported.revision], ["/backups/Coast-world", "portable", "r2"]);
  assert.equal(session.world.name, "Old Coast");
  assert.match(doc.getElementById("portable-status").textContent, /kept as a snapshot named “pre-import”/);

  refuse = "Choose a separate exported World folder.";
  doc.getElementById("portable-import").click();
  await settle();
  assert.equal(doc.getElementById("portable-status").textContent, "Choose a separate exported World folder.");
});

test("an Obsidian vault is reviewed in words, with its notes, left-out files, links, pictures and properties", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const calls = [];
  const invoke = async (command, args) => {
    calls.push([command, structuredClone(args)]);
    if (command === "plugin:dialog|open") return "/notes/Lore";
    if (command === "world_prepare_portable_import")
      return { obsidian: { notes: ["People/Ann.md", "places.md"], excluded: [".obsidian"], unresolvedImages: ["places.md"],
        convertedLinks: 2, properties: [
          { note: "People/Ann.md", field: "aliases", action: "aliases", values: ["Annie"] },
          { note: "People/Ann.md", field: "tags", action: "tags", values: ["crew", "sea"] },
          { note: "People/Ann.md", field: "status", action: "retained", values: [] },
          { note: "Bo.md", field: "tags", action: "unsupported", values: [] },
          { note: "Bo.md", field: "rank", action: "duplicate", values: [] },
          { note: "odd.md", field: "", action: "invalid", values: [] }],
        unresolvedLinks: [{ note: "places.md", target: "Nowhere", reason: "missing" },
          { note: "places.md", target: "Bob", reason: "ambiguous" }, { note: "Bo.md", target: "Ann#Early", reason: "unsupported" }] },
        revision: "r3", sourceName: "Lore", destinationName: "Coast", schemaVersion: 37, targetSchemaVersion: 37,
        entities: 2, maps: 0, events: 0, boards: 0, assets: 5, assetBytes: 300, addedAssets: 5, replacedAssets: 0,
        missingMedia: [], mediaWarnings: [], duplicateIds: [], emptyIds: [], unsupportedFields: [], canImport: true };
    if (command === "world_import_portable") return world("Lore");
    return null;
  };
  const session = createWorldSession({ worldFile: "/b/world.json", world: world(), invoke });
  const screen = openWorld(host, { session, invoke, projectPath: "/b" });
  screen.show("Portable copy");
  await settle();

  doc.getElementById("portable-import-vault").click();
  await settle();
  const review = doc.getElementById("portable-import-review").textContent;
  for (const words of [
    /Lore replaces Coast whole: 2 entries/,
    /2 notes become entries of the kind lore, each named by its place in the vault \(for example “People\/Ann”\)\. 2 links between notes become links between entries\./,
    /Hidden files and folders are left out: \.obsidian\./,
    /they stay as written in: places\.md\./,
    /3 links stay as written:/,
    /“Nowhere” in places\.md: no note of the vault has that name\./,
    /“Bob” in places\.md: more than one note has that name\./,
    /“Ann#Early” in Bo\.md: a link of this kind is not converted\./,
    /People\/Ann\.md: “aliases” become the entry’s other names: “Annie”; “tags” become the entry’s tags: “crew”, “sea”; “status” stays as text at the top of the entry\./,
    /Bo\.md: “tags” is not a list of words, so it stays as text; “rank” is written more than once, so nothing is taken from these properties\./,
    /odd\.md: the properties at the top could not be read, so they stay as text\./,
  ]) assert.match(review, words);
  assert.doesNotMatch(review, /undefined|null|\[object/);
  doc.getElementById("portable-import-apply").click();
  await settle();
  const imported = calls.find(([command]) => command === "world_import_portable")[1];
  assert.deepEqual([imported.source, imported.format, imported.revision], ["/notes/Lore", "obsidian", "r3"]);
  assert.equal(session.world.name, "Lore");
});

// Changes made while a portable copy is imported in place of the World, then the autosave or
// leaving the World: the World on screen is not saved over the imported one, and what was changed
// meanwhile is said not kept.
test("a World imported in its place is not saved over by the World on screen while the import runs", async () => {
  for (const [name, then] of [["the autosave", (screen) => screen.save()], ["leaving the World", (screen) => screen.close()]]) {
    const doc = installDocument();
    const host = doc.createElement("section");
    doc.body.append(host);
    const saved = [];
    let importing = false, session, screen, gap = null;
    const invoke = async (command, args) => {
      if (command === "world_save" && importing) saved.push(args.world.name);
      if (command === "plugin:dialog|open") return "/backups/Coast-world";
      if (command === "world_prepare_portable_import")
        return { revision: "r2", sourceName: "Old Coast", destinationName: "Coast", entities: 1, maps: 0, events: 0, boards: 0,
          assets: 0, assetBytes: 0, addedAssets: 0, replacedAssets: 0, missingMedia: [], mediaWarnings: [], duplicateIds: [],
          emptyIds: [], unsupportedFields: [], canImport: true };
      if (command === "world_import_portable") {
        importing = true;
        session.change((w) => { w.name = "Coast, renamed meanwhile"; });
        gap = then(screen);  // not waited for: the import runs on while the World is saved or left
        await new Promise((resolve) => setTimeout(resolve, 5));
        return world("Old Coast");
      }
      return null;
    };
    session = createWorldSession({ worldFile: "/b/world.json", world: world(), invoke });
    screen = openWorld(host, { session, invoke, projectPath: "/b", onClose: () => {} });
    screen.show("Portable copy");
    await settle();
    doc.getElementById("portable-import").click();
    await settle();
    doc.getElementById("portable-import-apply").click();
    await settle();
    await gap;
    assert.deepEqual({ saved, shown: session.world.name, unsaved: session.unsaved }, { saved: [], shown: "Old Coast", unsaved: false }, name);
    assert.match(doc.getElementById("portable-status")?.textContent ?? "", /kept as a snapshot named “pre-import”\. What was changed in the World while it was replaced is not kept\./, name);
  }
});

// An import that never answers: leaving the World and closing the window finish all the same,
// without saving the World on screen over what the import may have written, and say why.
// A World imported from a portable copy in its place, the screen's save waiting only 20 ms on it:
// `importing(session, screen)` is what the import does meanwhile, and answers what it answers.
async function importedMeanwhile(importing) {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const saved = [], asked = [];
  let session, screen;
  const invoke = async (command, args) => {
    if (command === "world_save") saved.push(args.world.name);
    if (command === "plugin:dialog|message") { asked.push(args.message); return false; }
    if (command === "plugin:dialog|open") return "/backups/Coast-world";
    if (command === "world_prepare_portable_import")
      return { revision: "r2", sourceName: "Old Coast", destinationName: "Coast", entities: 1, maps: 0, events: 0, boards: 0,
        assets: 0, assetBytes: 0, addedAssets: 0, replacedAssets: 0, missingMedia: [], mediaWarnings: [], duplicateIds: [],
        emptyIds: [], unsupportedFields: [], canImport: true };
    if (command === "world_import_portable") {
      session.change((w) => { w.name = "Coast, renamed meanwhile"; });
      return importing(session, screen);
    }
    return null;
  };
  session = createWorldSession({ worldFile: "/b/world.json", world: world(), invoke, replaceWaitMs: 20 });
  screen = openWorld(host, { session, invoke, projectPath: "/b", onClose: () => {} });
  screen.show("Portable copy");
  await settle();
  doc.getElementById("portable-import").click();
  await settle();
  doc.getElementById("portable-import-apply").click();
  await settle();
  return { doc, saved, asked, session, screen };
}

test("an import that ends after a save gave up waiting on it leaves the World's line true: saved when it wrote, to be saved when it failed", async () => {
  for (const fails of [false, true]) {
    let refused = null, answer;
    const { saved, asked, session, screen } = await importedMeanwhile((session, screen) => {
      refused = screen.close();  // "Back": the save gives up waiting, and the author stays
      return new Promise((resolve, reject) => {
        answer = () => (fails ? reject(new Error("The copy could not be read.")) : resolve({ ...world(), name: "Old Coast" }));
      });
    });
    await refused;
    assert.match(asked.join(" "), /^The World could not be saved \(the World is still being replaced.*what it holds\)\. Leave it anyway/);
    answer();
    await settle();
    if (!fails) {
      assert.deepEqual({ saved, line: screen.savedLine.textContent, name: session.world.name }, { saved: [], line: "Saved", name: "Old Coast" });
      continue;
    }
    // The import wrote nothing: the World on screen, with what was changed meanwhile, is to be saved.
    assert.equal(screen.savedLine.textContent, "Changed");
    assert.equal(await screen.save(), true);
    assert.deepEqual({ saved, line: screen.savedLine.textContent }, { saved: ["Coast, renamed meanwhile"], line: "Saved" });
  }
});

test("leaving or closing the World while an import has not answered ends in words, saving nothing", async () => {
  for (const [name, then] of [["leaving the World", (screen) => screen.close()], ["closing the window", (screen) => screen.exitRequested()]]) {
    let ended = null;
    const { doc, saved, asked } = await importedMeanwhile((session, screen) => {
      ended = Promise.race([then(screen).then(() => "ended"), new Promise((resolve) => setTimeout(resolve, 500, "still waiting"))]);
      return new Promise(() => {});
    });
    assert.deepEqual({ ended: await ended, saved }, { ended: "ended", saved: [] }, name);
    const said = [...asked, doc.body.dataset.worldRefusal ?? ""].join(" ");
    assert.match(said, /still being replaced.*Nothing on screen was saved/, name);
  }
});
