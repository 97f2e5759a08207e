// The World screen under node: free texts of a World reach the page only as text, however they
// are written; the session's changes and saves; the calendar's dates against the JavaScript
// engine's own Gregorian calendar; the encyclopedia's search and relations read both ways.
import { test } from "node:test";
import assert from "node:assert/strict";
import { elements, installDocument } from "../fake_dom.mjs";
import { createWorldSession } from "../../../frontend/src/world/session.js";
import { openWorld } from "../../../frontend/src/world/main.js";
import { kSections } from "../../../frontend/src/world/world_screen.js";
import { dayOfDate, formatDay, prepareCalendar } from "../../../frontend/src/world/timeline/calendar.js";
import { entryRelations, groupEntries } from "../../../frontend/src/world/entries/entries.js";
import { entryChoices, entryNamed } from "../../../frontend/src/world/entries/entry_picker.js";

const hostile = [
  `<img src=x onerror="globalThis.pwned=1">`,
  `</textarea><script>globalThis.pwned=2</script>`,
  `" autofocus onfocus="globalThis.pwned=3`,
  `<b>&amp;</b>`,
];

function hostileWorld() {
  const [a, b, c, d] = hostile;
  return {
    schemaVersion: 37, id: "w", name: a, createdAt: "2026-01-01T00:00:00Z", updatedAt: "2026-01-01T00:00:00Z",
    entities: [
      { id: "e1", kind: b, name: a, aliases: [c], summary: d, body: b, tags: [d], fields: { [a]: c } },
      { id: "e2", kind: "place", name: c, seriesPresence: { firstBook: 2 },
        mediaReferences: [{ id: "m", title: a, url: "https://example.com/a", note: b }],
        voiceMemos: [{ id: "v", title: a, asset: "memo.ogg", durationMs: 1000, transcript: [{ id: "s", startMs: 0, endMs: 10, text: b }], note: c }],
        referenceModel: { asset: "model-x.glb", name: d } },
    ],
    relations: [{ id: "r", from: "e1", to: "e2", kind: "custom", label: b, inverseLabel: d }],
    calendar: { name: a, months: [{ name: b, days: 30 }], eras: [{ name: c, startsOnDay: 0, yearSuffix: d }], epochYear: 1 },
    events: [{ id: "ev", title: a, day: 3, durationDays: 2, entities: ["e1"], note: b }],
    systems: [{ id: "s", name: a, rules: [{ id: "q", name: b, statement: c, limit: { metric: d, max: 2 } }] }],
    wikiPages: [{ entryId: null, blocks: [{ id: "k", kind: "text", title: a, text: b }] }],
    bible: { sections: [{ id: "b1", title: a, body: b, origin: "generated" }, { id: "b2", title: c, body: d, origin: "author" }],
      horizonLabel: a },
    propertyTemplates: [{ id: "t", kind: b, name: "k", fields: [{ id: "p", label: c, type: "select", options: [a, d] }] }],
  };
}

// Every text node and attribute value on the page, and the elements there.
function pageTexts(root) {
  const all = elements(root);
  return { all, text: root.textContent, attributes: all.flatMap((n) => [...n.attributes.values()]) };
}

test("every free text of a World reaches every section of the page as text, never as markup", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const session = createWorldSession({ worldFile: "/b/world.json", world: hostileWorld(), invoke: async () => { throw "unbuilt"; } });
  const screen = openWorld(host, { session, invoke: session.invoke ?? (async () => null), title: hostile[1], scope: "book" });
  const seen = new Set();
  for (const { name } of kSections) {
    if (name === "Maps" || name === "Boards") continue;
    screen.show(name);
    if (name === "Encyclopedia") {
      for (const id of ["e1", "e2"]) {
        host.querySelector(`button[data-entry="${id}"]`).click();
        const { all, text, attributes } = pageTexts(host);
        for (const node of all) {
          assert.ok(!["SCRIPT", "IMG", "B", "IFRAME"].includes(node.tagName), `a <${node.tagName}> came from a World's text`);
          for (const attribute of node.attributes.keys()) assert.ok(!attribute.startsWith("on"), `an ${attribute} attribute on the page`);
        }
        for (const h of hostile) if (text.includes(h) || attributes.includes(h)) seen.add(h);
      }
    } else {
      const { all, text } = pageTexts(host);
      assert.ok(all.every((n) => !["SCRIPT", "IMG", "B"].includes(n.tagName)), name);
      for (const h of hostile) if (text.includes(h)) seen.add(h);
    }
  }
  assert.equal(globalThis.pwned, undefined);
  assert.deepEqual([...seen].sort(), [...hostile].sort(), "each hostile text was shown, as it is written");
  // The entry's texts are in its fields' values, word for word.
  screen.show("Encyclopedia");
  host.querySelector(`button[data-entry="e1"]`).click();
  assert.equal(doc.getElementById("entry-name").value, hostile[0]);
  assert.equal(doc.getElementById("entry-body").value, hostile[1]);
  screen.destroy();
});

test("an entry made and typed into by the page is the World the session saves", async () => {
  const doc = installDocument();
  const host = doc.createElement("section");
  doc.body.append(host);
  const saved = [];
  const invoke = async (command, args) => { saved.push([command, structuredClone(args)]); return null; };
  const session = createWorldSession({ worldFile: "/b/world.json", invoke,
    world: { id: "w", name: "Coast", createdAt: "c", updatedAt: "u", entities: [{ id: "a", kind: "character", name: "Ann" }] } });
  const screen = openWorld(host, { session, invoke });
  doc.getElementById("world-new-entry").click();
  doc.getElementById("new-entry-name").value = hostile[0];
  doc.getElementById("new-entry-kind").value = " place ";
  doc.getElementById("new-entry-add").click();
  assert.equal(session.world.entities.length, 2);
  const made = session.world.entities[1];
  assert.deepEqual([made.name, made.kind], [hostile[0], "place"]);
  assert.equal(doc.body.dataset.worldPage, hostile[0]);
  const summary = doc.getElementById("entry-summary");
  summary.value = "Where the ferry comes in.";
  summary.dispatch("input");
  // Related to Ann, who then reads it from her side.
  doc.getElementById("relation-other").value = "a";
  doc.getElementById("relation-kind").value = "located_in";
  doc.getElementById("relation-add").click();
  assert.deepEqual(session.world.relations.map((r) => [r.from, r.to, r.kind]), [[made.id, "a", "located_in"]]);
  host.querySelector(`button[data-entry="a"]`).click();
  assert.match(host.textContent, /contains/);
  assert.ok(await screen.save());
  // Beside the one save, each entry page shown only read: its saved voice takes, whether local
  // transcription is on and the speech pack's state.
  const saves = saved.filter(([command]) => command === "world_save");
  assert.equal(saves.length, 1);
  assert.deepEqual([...new Set(saved.map(([command]) => command))].sort(), [
    "get_app_settings",
    "world_save",
    "world_speech_pack_status",
    "world_voice_drafts",
  ]);
  const [command, args] = saves[0];
  assert.equal(command, "world_save");
  assert.equal(args.worldFile, "/b/world.json");
  assert.equal(args.world.entities[1].summary, "Where the ferry comes in.");
  assert.equal(session.unsaved, false);
  screen.destroy();
});

test("the session marks changes, saves the whole World and keeps the back end's refusal", async () => {
  let answer = async () => null;
  const calls = [];
  const world = { id: "w", name: "Coast", createdAt: "c", updatedAt: "u" };
  const session = createWorldSession({ worldFile: "/b/world.json", world, invoke: (c, a) => { calls.push([c, a]); return answer(); } });
  const heard = [];
  const stop = session.onChange((w) => heard.push(w.name));
  assert.equal(session.unsaved, false);
  // A mutator that answers something else (here a new entry) does not take the World's place.
  session.change((w) => { w.name = "North"; return { id: "e", name: "an entry" }; });
  assert.equal(session.world, world);
  assert.deepEqual(heard, ["North"]);
  assert.equal(session.unsaved, true);
  answer = async () => { throw "Your world could not be saved: No space left on device (os error 28)"; };
  await assert.rejects(session.save(), (e) => e === "Your world could not be saved: No space left on device (os error 28)");
  assert.equal(session.unsaved, true);
  // A change made while a save runs is not taken for saved.
  let release;
  answer = () => new Promise((resolve) => { release = resolve; });
  const saving = session.save();
  session.change((w) => { w.name = "Further North"; });
  release(null);
  await saving;
  assert.equal(session.unsaved, true);
  answer = async () => null;
  await session.save();
  assert.equal(session.unsaved, false);
  assert.deepEqual(calls.at(-1), ["world_save", { worldFile: "/b/world.json", world }]);
  stop();
  session.change((w) => { w.name = "Coast"; });
  assert.deepEqual(heard, ["North", "Further North"]);
});

// A World the back end wrote (an identity repair, a Markdown import or its undo) is the one both
// shown and on file: nothing is unsaved and no older copy stands for the file any more.
test("a World the back end wrote is taken as shown and saved", () => {
  const world = { id: "w", name: "Coast", createdAt: "c" };
  const session = createWorldSession({ worldFile: "/b/world.json", world, invoke: async () => null });
  const heard = [];
  session.onChange((w) => heard.push(w.name));
  session.change((w) => { w.name = "North"; });
  assert.equal(session.unsaved, true);
  const written = { id: "w", name: "Written", createdAt: "c" };
  assert.equal(session.adopt(written), written);
  assert.equal(session.world, written);
  assert.equal(session.unsaved, false);
  assert.equal(session.savedWorld, null);
  assert.deepEqual(heard, ["North", "Written"]);
});

test("dates on a Gregorian World calendar agree with the JavaScript engine's calendar", () => {
  const names = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];
  const lengths = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  const math = prepareCalendar({ name: "Gregorian", epochYear: 1970, months: names.map((name, i) => ({ name, days: lengths[i] })),
    leap: { every: 4, exceptEvery: 100, unlessEvery: 400, month: 1, days: 1 } });
  const ordinal = (n) => n + (n % 100 >= 11 && n % 100 <= 13 ? "th" : ["th", "st", "nd", "rd"][n % 10] ?? "th");
  for (let day = -800000; day <= 800000; day += 997) {
    const date = new Date(Date.UTC(1970, 0, 1) + day * 86400000);
    const y = date.getUTCFullYear(), m = date.getUTCMonth(), d = date.getUTCDate();
    assert.equal(formatDay(math, day), `the ${ordinal(d)} of ${names[m]}, ${y}`, `day ${day}`);
    assert.equal(dayOfDate(math, BigInt(y), m, d), BigInt(day), `${y}-${m + 1}-${d}`);
  }
  assert.equal(formatDay(math, 59 + 365 * 2), "the 29th of February, 1972");
  assert.equal(dayOfDate(math, 1900n, 1, 29), null);  // no leap day in 1900
  assert.equal(prepareCalendar({ name: "none", months: [] }), null);
  assert.equal(prepareCalendar({ name: "zero", months: [{ name: "Void", days: 0 }] }), null);
});

test("eras give their suffix from their first day, and an empty suffix falls back to none", () => {
  const calendar = { name: "C", epochYear: 0, months: [{ name: "Frost", days: 10 }],
    eras: [{ name: "Old", startsOnDay: -100, yearSuffix: "OE" }, { name: "Quiet", startsOnDay: 50, yearSuffix: "" },
      { name: "New", startsOnDay: 50, yearSuffix: "NE" }] };
  const math = prepareCalendar(calendar);
  assert.equal(formatDay(math, -101), "the 10th of Frost, -11");
  assert.equal(formatDay(math, 0), "the 1st of Frost, 0 OE");
  assert.equal(formatDay(math, 60), "the 1st of Frost, 6 NE");  // the later of two eras on one day
  assert.equal(formatDay(math, 2 ** 62), "the 5th of Frost, 461168601842738790 NE");
  calendar.eras.pop();
  assert.equal(formatDay(prepareCalendar(calendar), 60), "the 1st of Frost, 6");
});

test("the encyclopedia finds entries by any of their words and reads relations from both ends", () => {
  const world = { entities: [
    { id: "a", kind: "character", name: "Ann", aliases: ["The Keeper"] },
    { id: "b", kind: "place", name: "Harbour", fields: { Founded: "by fishers" } },
    { id: "c", kind: "", name: "Lamp" }] ,
  relations: [{ id: "r1", from: "a", to: "b", kind: "located_in" }, { id: "r2", from: "c", to: "a", kind: "made_by", label: "forged by" }] };
  assert.deepEqual(groupEntries(world).map((g) => [g.heading, g.entries.map((e) => e.name)]),
    [["Character", ["Ann"]], ["Other", ["Lamp"]], ["Place", ["Harbour"]]]);
  assert.deepEqual(groupEntries(world, "keeper").flatMap((g) => g.entries.map((e) => e.id)), ["a"]);
  assert.deepEqual(groupEntries(world, "FISHERS").flatMap((g) => g.entries.map((e) => e.id)), ["b"]);
  assert.deepEqual(entryRelations(world, "a").map((r) => [r.words, r.otherId]), [["located in", "b"], ["made", "c"]]);
  assert.deepEqual(entryRelations(world, "c").map((r) => r.words), ["forged by"]);
});

test("the author's own kind of relation reads on the far side in their words, the way round they wrote it", () => {
  const world = { entities: [{ id: "a", name: "Ada" }, { id: "b", name: "Bram" }], relations: [
    { id: "r1", from: "a", to: "b", kind: "custom", label: "mentor of" },
    { id: "r2", from: "a", to: "b", kind: "apprentice_keeper" },
    { id: "r3", from: "a", to: "b", kind: "custom", label: "mentor of", inverseLabel: "taught by" },
    { id: "r4", from: "a", to: "b", kind: "custom" }] };
  assert.deepEqual(entryRelations(world, "b").map((r) => [r.words, r.reversed]),
    [["mentor of", true], ["apprentice keeper", true], ["taught by", false], ["related to", false]]);
});

test("an entry is chosen by any part of its names, spaces and letter case aside, names that begin with it first", () => {
  const entities = [{ id: "r", name: "Gull Rock" }, { id: "c", name: "Gull Cove", aliases: ["the Cove"] },
    { id: "w", name: "Rowan Marsh" }, { id: "a", name: "Ada Marrow" }];
  const names = (query, exclude) => entryChoices(entities, query, exclude).map((e) => e.name);
  for (const [query, expected] of [
    ["", ["Ada Marrow", "Gull Cove", "Gull Rock", "Rowan Marsh"]],
    ["gull c", ["Gull Cove"]],
    ["  GULL   cove ", ["Gull Cove"]],
    ["the cove", ["Gull Cove"]],
    ["ro", ["Rowan Marsh", "Ada Marrow", "Gull Rock"]],
    ["ma", ["Ada Marrow", "Rowan Marsh"]],
    ["gulls", []],
  ]) assert.deepEqual(names(query), expected, query);
  assert.deepEqual(names("gull", new Set(["c"])), ["Gull Rock"]);
  assert.equal(entryNamed(entities, "gull  COVE")?.id, "c");
  assert.equal(entryNamed([...entities, { id: "c2", name: "Gull Cove" }], "Gull Cove"), null);
});
