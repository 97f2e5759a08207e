// The import screens' merge, under node: a book without a design takes the one its manuscript
// was read with; a book with its own keeps it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appendedToBook, withDesignOf } from "../../frontend/src/panels/import/import-merge.js";

const design = [{ id: "p1", name: "Imported" }];
const prepared = { sections: [{ id: "c2" }], assets: [{ id: "a2" }], styleProfiles: design, activeStyleProfileId: "p1" };

test("a book without a design takes the prepared book's", () => {
  for (const empty of [{ styleProfiles: [], activeStyleProfileId: "" }, {}]) {
    const merged = appendedToBook({ sections: [{ id: "c1" }], assets: [{ id: "a1" }], ...empty }, prepared);
    assert.deepEqual(merged.sections.map((s) => s.id), ["c1", "c2"]);
    assert.deepEqual(merged.assets.map((a) => a.id), ["a1", "a2"]);
    assert.deepEqual(merged.styleProfiles, design);
    assert.equal(merged.activeStyleProfileId, "p1");
  }
});

test("a book with a design keeps it, and a prepared book without one changes nothing", () => {
  const own = { sections: [], assets: [], styleProfiles: [{ id: "mine" }], activeStyleProfileId: "mine" };
  assert.deepEqual(withDesignOf(own, prepared), own);
  const bare = { sections: [], assets: [], styleProfiles: [] };
  assert.equal(withDesignOf(bare, { ...prepared, styleProfiles: [] }), bare);
});
