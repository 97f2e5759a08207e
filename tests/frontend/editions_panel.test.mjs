// The editions screen's derived editions, as the back end takes them: a new book gets a design,
// then a large-print edition made from it is saved with the book through `sorvel invoke`, read
// back, and a second save from the same, now stale, book is refused.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, existsSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { bookWithEdition, variantProfile } from "../../frontend/src/panels/editions/editions-panel.js";

const home = mkdtempSync(join(tmpdir(), "sorvel-editions-"));
after(() => rmSync(home, { recursive: true, force: true }));
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, "c"), XDG_DATA_HOME: join(home, "d"),
  XDG_CACHE_HOME: join(home, "k"), DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, "no-bus")}` };
function invoke(name, args) {
  try {
    return { ok: JSON.parse(execFileSync(process.env.SORVEL_PROGRAM, ["invoke", name, "-"], { env, input: JSON.stringify(args),
      stdio: ["pipe", "pipe", "pipe"] }).toString()) };
  } catch (e) {
    return { error: e.stderr.toString().trim() };
  }
}

test("a large-print edition is saved with its book and read back", () => {
  const created = invoke("create_project", { name: "Tides", parentDir: home }).ok;
  const design = JSON.parse(readFileSync(join(process.env.SORVEL_SOURCE_DIR, "resources/designs/designs.json")))[0].profile;
  const book = { ...created.book, styleProfiles: [design], activeStyleProfileId: design.id };
  assert.deepEqual(invoke("save_book", { path: created.path, book }).ok, null);
  const opened = invoke("open_project", { path: created.path }).ok.book;

  const large = variantProfile(design, "large-print", "Large print");
  assert.equal(large.id, `${design.id}:large-print`);
  assert.ok(large.typography.baseFontSizePt >= 16);
  const record = { variantId: large.id, baseProfileId: design.id, kind: "large-print", name: "Large print",
    isbn: "978-0-306-40615-7", meetsStandard: true };
  const next = bookWithEdition(opened, record, design);
  const saved = invoke("derived_editions_save", { projectPath: created.path, record, expectedBook: opened, book: next });
  assert.ok(saved.ok, saved.error);
  assert.deepEqual(Object.keys(saved.ok), ["version", "editions", "book"]);
  assert.equal(saved.ok.book.activeStyleProfileId, large.id);
  assert.equal(saved.ok.book.metadata.editionIsbns.largePrint, "978-0-306-40615-7");
  assert.deepEqual(invoke("derived_editions_load", { projectPath: created.path }).ok,
    { version: 1, editions: [record] });
  assert.equal(invoke("open_project", { path: created.path }).ok.book.activeStyleProfileId, large.id);
  assert.ok(!existsSync(join(created.path, ".derived-editions-transaction.json")));

  // The book on disk moved on: the same save, prepared from the old book, is refused.
  const again = invoke("derived_editions_save", { projectPath: created.path, record, expectedBook: opened, book: next });
  assert.equal(again.error, "The book was edited after the derived edition was prepared. Nothing was saved.");
  // A record of five elements never reaches the book.
  const short = invoke("derived_editions_save", { projectPath: created.path, record: ["a", "b", "c", "d", null],
    expectedBook: opened, book: next });
  assert.match(short.error, /invalid length 5, expected struct DerivedEditionRecord with 6 elements/);
});
