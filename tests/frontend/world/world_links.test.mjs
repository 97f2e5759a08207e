// Links between entries as a text box shows them and as the World file keeps them: by name on
// screen, by id in the file, and a rename read into the links that showed the old name.
import { test } from "node:test";
import assert from "node:assert/strict";
import { findLinks, relabelLinks, shownText, storedText, wordCount, worldWords } from "../../../frontend/src/world/entries/wiki_links.js";
import { chaptersNaming } from "../../../frontend/src/world/entries/chapter_mentions.js";

const world = () => ({ entities: [
  { id: "e-mara", name: "Mara Vell", aliases: ["the Grey Lady"] },
  { id: "e-keep", name: "Ashford Keep", aliases: ["Quorlane"] },
  { id: "e-twin1", name: "Ash" }, { id: "e-twin2", name: "Ash" },
  { id: "e-bar", name: "Odd|Name" }] });

test("the file's links read by name, and what the author types is kept by id", () => {
  const cases = [
    // stored, shown
    ["See [[e-mara|Mara Vell]].", "See [[Mara Vell]]."],
    ["See [[e-mara|the warden]].", "See [[Mara Vell|the warden]]."],
    ["See [[e-mara]].", "See [[Mara Vell]]."],
    // an entry whose name names another too, or cannot be written in a link, keeps its id
    ["[[e-twin1|Ash]] and [[e-bar|Odd]]", "[[e-twin1|Ash]] and [[e-bar|Odd]]"],
    // no entry of that id: as written; an escaped link and an inclusion are no links
    ["[[e-gone|Nobody]] \\[[e-mara|x]] ![[e-mara|y]]", "[[e-gone|Nobody]] \\[[e-mara|x]] ![[e-mara|y]]"],
    ["[[e-mara|Mara Vell", "[[e-mara|Mara Vell"],
  ];
  for (const [stored, shown] of cases) {
    assert.equal(shownText(world(), stored), shown, stored);
    assert.equal(storedText(world(), shown), stored.replace("[[e-mara]]", "[[e-mara|Mara Vell]]"), shown);
  }
  // Typed by a name, another name, any case: kept by the id, the written words as the label.
  assert.equal(storedText(world(), "[[quorlane]], [[Mara  Vell|her]], [[The Grey Lady]], [[Ash]], [[Nobody]]"),
    "[[e-keep|quorlane]], [[e-mara|her]], [[e-mara|The Grey Lady]], [[Ash]], [[Nobody]]");
  assert.deepEqual(findLinks("[[a|b]] [[]] [[c\nd]] [[e]]").map((l) => [l.target, l.label]), [["a", "b"], ["e", null]]);
});

test("a rename reads into every link that showed the old name, and leaves the author's own words", () => {
  const w = { entities: [{ id: "e-mara", name: "Mara Vell", body: "x" }, { id: "e-keep", name: "Keep",
    body: "[[e-mara|Mara Vell]], [[e-mara|the warden]], [[e-other|Mara Vell]]", fields: { Ruler: "[[e-mara|Mara Vell]]" } }],
  events: [{ id: "ev", notes: "[[e-mara|Mara Vell]] rode" }] };
  assert.equal(relabelLinks(w, "e-mara", "Mara Vell", "Mara Quell"), 3);
  assert.equal(w.entities[1].body, "[[e-mara|Mara Quell]], [[e-mara|the warden]], [[e-other|Mara Vell]]");
  assert.equal(w.entities[1].fields.Ruler, "[[e-mara|Mara Quell]]");
  assert.equal(w.events[0].notes, "[[e-mara|Mara Quell]] rode");
  // A name that cannot stand in a link leaves the links as they are.
  assert.equal(relabelLinks(w, "e-mara", "Mara Quell", "Mara]] x"), 0);
});

test("chapters naming an entry are found by whole words of its names, and its names are the speller's", () => {
  const book = { sections: [
    { id: "c1", title: "North", nodes: [{ kind: "paragraph", runs: [{ text: "Mara Vell met Mara Vellington." }] }] },
    { id: "v", kind: "Volume", sections: [{ id: "c2", title: "", chapterNumber: 2, nodes: [
      { kind: "List", items: [{ runs: [{ text: "the Grey Lady, the Grey Lady" }] }] }] }] },
    { id: "c3", title: "South", nodes: [{ kind: "paragraph", runs: [{ text: "Nobody here." }] }] }] };
  assert.deepEqual(chaptersNaming(book, world().entities[0]), [
    { title: "North", names: [["Mara Vell", 1]] }, { title: "Chapter 2", names: [["the Grey Lady", 2]] }]);
  assert.equal(wordCount("Ash, ash and Ashford", "Ash"), 1);
  assert.deepEqual(worldWords({ entities: [{ name: "Mara O’Vell", aliases: ["the Grey-Lady", "—"] }] }),
    ["Mara", "O’Vell", "the", "Grey-Lady"]);
});
