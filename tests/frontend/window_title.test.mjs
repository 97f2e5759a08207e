// The window's title goes to the desktop side as a whole document state, the page's own title
// beside it; a refused state leaves the page as it is.
import { test } from "node:test";
import assert from "node:assert/strict";
import { showDocumentTitle } from "../../frontend/src/ui/window-title.js";

test("the title reaches the desktop side as the six-key document state", async () => {
  const calls = [];
  globalThis.document = { title: "Sorvel" };
  globalThis.window = { __SORVEL__: { invoke: async (name, args) => { calls.push([name, args]); return null; } } };
  await showDocumentTitle("• The Mill — Sorvel", { dirty: true, path: "/books/The-Mill.bookproj" });
  assert.equal(document.title, "• The Mill — Sorvel");
  assert.deepEqual(calls, [["native_document_state", { document: {
    title: "• The Mill — Sorvel", dirty: true, path: "/books/The-Mill.bookproj",
    recent: [], recentLabel: "Recent books", emptyLabel: "No recent books" } }]]);
  assert.deepEqual(Object.keys(calls[0][1].document), ["title", "dirty", "path", "recent", "recentLabel", "emptyLabel"]);

  globalThis.window.__SORVEL__.invoke = async () => { throw new Error("refused"); };
  await showDocumentTitle("Sorvel");
  assert.equal(document.title, "Sorvel");
  assert.equal(calls.length, 1);
});
