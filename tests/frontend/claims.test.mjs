// The claims of the sources panel under node: each claim judged by the first case that applies
// against a small book and its sources, and what the panel says of each in words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { judgeClaim, verdictWords } from "../../frontend/src/panels/sources/claims.js";

const para = (id, ...texts) => ({ kind: "paragraph", id, runs: texts.map((text) => ({ text })) });
const book = {
  sections: [
    { kind: "chapter", id: "c1", nodes: [para("p1", "The light", "house was lit in 1848."), para("blank", "  ", "\t"),
      { kind: "scene_break", id: "break" }, para("twice", "First of two.")] },
    { kind: "Volume", id: "v1", sections: [{ kind: "chapter", id: "c2", nodes: [para("p2", "A storm took the tower."),
      para("twice", "Second of two.")] }] },
    { kind: "Part", id: "part" },
  ],
};
const sources = [{ id: "s1", title: "Harbour Records" }, { id: "s2", title: "", citekey: "keeper" }, { id: "s3", title: "Storm Reports" }];
const claim = (nodeId, text, sourceIds) => ({ id: "k", nodeId, text, sourceIds });

test("each claim takes the first case that applies", () => {
  const cases = [
    // the block gone, blank, or without text: gone, whatever else is wrong
    [claim("nowhere", "lit", ["s1"]), "gone"],
    [claim("", "", []), "gone"],
    [claim("blank", "", ["gone-source"]), "gone"],
    [claim("break", "", []), "gone"],
    [claim("part", "", []), "gone"],
    // the words not in the block exactly, runs joined without separator, letter case counting
    [claim("p1", "The lighthouse was lit", ["s1"]), "backed"],
    [claim("p1", "the lighthouse", ["s1"]), "changed"],
    [claim("p1", "lit in 1849", []), "changed"],
    [claim("p1", "lit  in", ["gone-source"]), "changed"],
    // a source named that the apparatus no longer has, even beside one it has, or twice
    [claim("p1", "1848", ["s1", "gone-source"]), "sourceDeleted"],
    [claim("p1", "1848", ["gone-source", "gone-source"]), "sourceDeleted"],
    [claim("p1", "1848", []), "unbacked"],
    [claim("p2", "storm", ["s3"]), "backed"],  // inside a volume
    [claim("p1", "1848", ["s2", "s2"]), "backed"],
    // the first block of that id in reading order
    [claim("twice", "First of two.", ["s1"]), "backed"],
    [claim("twice", "Second of two.", ["s1"]), "changed"],
  ];
  for (const [c, outcome] of cases) assert.equal(judgeClaim(c, book, sources).outcome, outcome, JSON.stringify(c));
});

test("a claim without words stands while its paragraph has text", () => {
  assert.equal(judgeClaim(claim("p2", "", ["s1"]), book, sources).outcome, "backed");
  assert.equal(judgeClaim(claim("p2", "", []), book, sources).outcome, "unbacked");
  assert.equal(judgeClaim({ id: "k" }, book, sources).outcome, "gone");
});

test("the verdicts are said in words, naming the backing sources", () => {
  const words = (c) => {
    const { outcome } = judgeClaim(c, book, sources);
    const { label, sentence } = verdictWords(outcome, c, sources);
    return `${label}: ${sentence}`;
  };
  assert.equal(words(claim("nowhere", "x", [])),
    "Passage gone: The paragraph that held this statement is no longer in the book, or is empty.");
  assert.equal(words(claim("p1", "Lighthouse", [])),
    "Prose changed: The paragraph no longer reads these words: it has been rewritten since the claim was made.");
  assert.equal(words(claim("p1", "1848", ["s1", "x"])),
    "Source deleted: A source that backed this statement has been removed from the sources.");
  assert.equal(words(claim("p1", "1848", ["x", "y", "x", "s1"])),
    "Source deleted: 2 sources that backed this statement have been removed from the sources.");
  assert.equal(words(claim("p1", "1848", [])), "Not backed yet: No source backs this statement yet.");
  assert.equal(words(claim("p1", "1848", ["s3"])), "Backed: “Storm Reports” backs this statement.");
  assert.equal(words(claim("p1", "1848", ["s1", "s2", "s1"])), "Backed: “Harbour Records” and “keeper” back this statement.");
  assert.equal(words(claim("p1", "1848", ["s3", "s2", "s1"])),
    "Backed: “Storm Reports”, “keeper” and “Harbour Records” back this statement.");
});
