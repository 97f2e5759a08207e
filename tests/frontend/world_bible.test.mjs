// The series bible's export on the World screen: what is on screen is saved first, the author
// chooses the file, and the back end's refusal is shown in its own words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "./fake_dom.mjs";
import { createWorldSession } from "../../frontend/src/world/session.js";
import { openWorld } from "../../frontend/src/world/main.js";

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
