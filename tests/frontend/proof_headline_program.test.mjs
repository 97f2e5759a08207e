// The proofing panel's headline on the real program's answer: a chapter drawing more scene breaks
// with characters than a rule lists is swept by `sorvel invoke proof_sweep`, and the headline
// says the rest are counted, with no words of the answer read.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { proofHeadline } from "../../frontend/src/room/spelling/proof_headline.js";

const home = mkdtempSync(join(tmpdir(), "sorvel-proofing-"));
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, "c"), XDG_DATA_HOME: join(home, "d"),
  XDG_CACHE_HOME: join(home, "k"), DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, "no-bus")}` };
const invoke = (name, args) => JSON.parse(execFileSync(process.env.SORVEL_PROGRAM, ["invoke", name, "-"],
  { env, input: JSON.stringify(args), stdio: ["pipe", "pipe", "pipe"], maxBuffer: 64 << 20 }).toString());

test("the headline of a sweep that counts the rest of its scene breaks", (t) => {
  t.after(() => rmSync(home, { recursive: true, force: true }));
  const { book } = invoke("create_project", { name: "Tides", parentDir: home });
  const paragraph = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const nodes = [paragraph("q", "It's late."), ...Array.from({ length: 1003 }, (_, i) => paragraph(`s${i}`, "* * *"))];
  const swept = invoke("proof_sweep", { book: { ...book, sections: [{ kind: "chapter", id: "c1", title: "One", nodes }] } });
  assert.equal(swept.length, 1002);
  assert.equal(swept.at(-1).unlisted, 3);
  assert.equal(proofHeadline(swept), "1001 things to look at are listed, and more are counted at the end of the list.");
  assert.equal(proofHeadline(swept.slice(0, 2)), "2 things to look at.");
});
