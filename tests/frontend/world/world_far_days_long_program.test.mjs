// Far days of 18 and 19 digits, which JSON.stringify writes as the shortest decimal of the
// window's double and not as that double's exact value, through the real program as the window
// sends them. Each is the stored day to every command; a day really moved is still a change.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createWorldSession } from "../../../frontend/src/world/session.js";

const home = mkdtempSync(join(tmpdir(), "sorvel-far-days-long-"));
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, "c"), XDG_DATA_HOME: join(home, "d"),
  XDG_CACHE_HOME: join(home, "k"), DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, "no-bus")}` };
// `input` is the call's JSON text, so a test can send digits no JavaScript number holds.
const invokeText = (name, input) => {
  try {
    return JSON.parse(execFileSync(process.env.SORVEL_PROGRAM, ["invoke", name, "-"],
      { env, input, stdio: ["pipe", "pipe", "pipe"], maxBuffer: 64 << 20 }).toString());
  } catch (error) {
    throw new Error(error.stderr ? error.stderr.toString() : String(error));
  }
};
const invoke = async (name, args) => invokeText(name, JSON.stringify(args));
after(() => rmSync(home, { recursive: true, force: true }));

// As an import writes them; the window holds 1234567890123456768 and sends 1234567890123456800.
const farDays = '"calendar":{"name":"C","months":[{"name":"M","days":30}],' +
  '"eras":[{"name":"Old","startsOnDay":-288230376151711745}]},' +
  '"entities":[{"id":"ada","kind":"person","name":"Ada","bornDay":-1234567890123456789}],' +
  '"events":[{"id":"dawn","title":"Dawn","day":1234567890123456789},' +
  '{"id":"dusk","title":"Dusk","day":4611686018427387905}]';
const kept = ['"day": 1234567890123456789', '"day": 4611686018427387905', '"bornDay": -1234567890123456789',
  '"startsOnDay": -288230376151711745'];

async function bookWithWorld(name, members) {
  await invoke("create_project", { name, parentDir: home });
  const projectPath = join(home, `${name}.bookproj`);
  const created = await invoke("world_create_for_book", { projectPath, name });
  writeFileSync(join(projectPath, "world.json"), JSON.stringify(created).slice(0, -1) + `,${members}}`);
  return { projectPath, ...(await invoke("world_for_book", { projectPath })) };
}

test("a World with 18- and 19-digit days exports before any save, saves them exactly, and a moved day is a change", async () => {
  const lookup = await bookWithWorld("Long", farDays);
  const exported = (path, expected) => invoke("world_markdown_export", { worldFile: lookup.worldFile, expected, path });
  assert.equal(await exported(join(home, "long.zip"), lookup.world), 1);

  const session = createWorldSession({ worldFile: lookup.worldFile, world: lookup.world, invoke });
  session.change((w) => { w.name = "Long ago"; });
  await session.save();
  const saved = readFileSync(lookup.worldFile, "utf8");
  for (const day of ['"name": "Long ago"', ...kept]) assert.ok(saved.includes(day), `${day} in ${saved}`);

  const moved = structuredClone(session.world);
  moved.events[0].day = 1234567890123457000;  // the next shortest decimal: another double
  await assert.rejects(exported(join(home, "long-moved.zip"), moved), /The World changed\. Save before exporting\./);
});

test("near the 64-bit limit only the numbers the window sends count as the stored day", async () => {
  const lookup = await bookWithWorld("Edge", '"events":[{"id":"end","title":"The last dawn","day":9223372036854775807}]');
  const save = (day) => invokeText("world_save",
    `{"worldFile":${JSON.stringify(lookup.worldFile)},"world":${JSON.stringify(lookup.world).replace(/"day":\d+/, `"day":${day}`)}}`);
  // 2^63, the double's exact value, and its shortest decimal, which JSON.stringify writes.
  for (const day of ["9223372036854775808", "9223372036854776000"]) {
    save(day);
    assert.ok(readFileSync(lookup.worldFile, "utf8").includes('"day": 9223372036854775807'), day);
  }
  // The same double, but no number the window can send: not taken for the stored day.
  const saved = readFileSync(lookup.worldFile, "utf8");
  assert.throws(() => save("9223372036854775809"), /The event "The last dawn" is dated day 9223372036854775809, too far/);
  assert.equal(readFileSync(lookup.worldFile, "utf8"), saved);
});

test("a day near the 64-bit limit changed outside the window is named a change, never a date to move", async () => {
  const members = '"calendar":{"name":"C","months":[{"name":"M","days":30}],' +
    '"eras":[{"name":"Dawn","startsOnDay":-9223372036854775807}]},' +
    '"entities":[{"id":"eld","kind":"person","name":"Eld","bornDay":-9223372036854775807}],' +
    '"events":[{"id":"end","title":"The last dawn","day":9223372036854775807}]';
  for (const [field, outside] of [['"day":9223372036854775807', '"day":9223372036854774807'],
    ['"bornDay":-9223372036854775807', '"bornDay":-9223372036854774807'],
    ['"startsOnDay":-9223372036854775807', '"startsOnDay":-9223372036854774807']]) {
    const lookup = await bookWithWorld(`Rim ${field.slice(1, 4)}`, members);
    const changed = readFileSync(lookup.worldFile, "utf8").replace(field, outside);
    assert.notEqual(changed, readFileSync(lookup.worldFile, "utf8"), field);
    writeFileSync(lookup.worldFile, changed);
    await assert.rejects(invoke("world_markdown_export",
      { worldFile: lookup.worldFile, expected: lookup.world, path: join(home, "rim.zip") }),
    /The World changed\. Save before exporting\./, field);
    await assert.rejects(invoke("world_save", { worldFile: lookup.worldFile, world: { ...lookup.world, name: "Rim" } }),
      /The World changed outside Sorvel since it was opened/, field);
    assert.equal(readFileSync(lookup.worldFile, "utf8"), changed, field);
  }
});

test("a calendar's week offset past 2^53 counts as the saved one and is kept on a save from the window", async () => {
  // 2^53 + 1, and the largest offset, which the window holds as 2^64, past the limit.
  for (const offset of ["9007199254740993", "18446744073709551615"]) {
    const lookup = await bookWithWorld(`Weeks ${offset.length}`,
      `"calendar":{"name":"C","months":[{"name":"M","days":30}],"dayNames":["Sun","Moon"],"weekOffset":${offset}}`);
    await invoke("world_markdown_export", { worldFile: lookup.worldFile, expected: lookup.world,
      path: join(home, `weeks-${offset.length}.zip`) });
    const session = createWorldSession({ worldFile: lookup.worldFile, world: lookup.world, invoke });
    session.change((w) => { w.name = "Weeks"; });
    await session.save();
    const saved = readFileSync(lookup.worldFile, "utf8");
    for (const kept of ['"name": "Weeks"', `"weekOffset": ${offset}`]) assert.ok(saved.includes(kept), `${kept} in ${saved}`);
  }
});

test("a series rename from the window's copy keeps the World's far days as stored", async () => {
  const lookup = await bookWithWorld("Harbour", farDays);
  const series = await invoke("series_create", { name: "Saga" });
  await invoke("series_add_book", { seriesId: series.id, projectPath: lookup.projectPath });
  const seen = JSON.parse(readFileSync(lookup.worldFile, "utf8"));
  await invoke("series_apply_book_updates", { seriesId: series.id, updates: [],
    worlds: [{ worldFile: lookup.worldFile, expectedWorld: seen, world: { ...structuredClone(seen), name: "Saga world" } }] });
  const written = readFileSync(lookup.worldFile, "utf8");
  for (const day of ['"name": "Saga world"', ...kept]) assert.ok(written.includes(day), `${day} in ${written}`);
});

test("an era added before far eras leaves their starts as stored", async () => {
  const lookup = await bookWithWorld("Ages", '"calendar":{"name":"C","months":[{"name":"M","days":30}],' +
    '"eras":[{"name":"Old","startsOnDay":-9007199254740999},{"name":"Dawn","startsOnDay":-9223372036854775807}]}');
  const session = createWorldSession({ worldFile: lookup.worldFile, world: lookup.world, invoke });
  session.change((w) => { w.calendar.eras.unshift({ name: "First", startsOnDay: -20000000000000000 }); });
  await session.save();
  const saved = readFileSync(lookup.worldFile, "utf8");
  for (const start of ['"startsOnDay": -20000000000000000', '"startsOnDay": -9007199254740999',
    '"startsOnDay": -9223372036854775807']) assert.ok(saved.includes(start), `${start} in ${saved}`);
});

test("far eras keep their starts on a save from the window: two of one name in one double, eras renamed, moved or both", async () => {
  const cases = [
    // Both reach the window as 9007199254740992.
    ['{"name":"Dark","startsOnDay":9007199254740993},{"name":"Dark","startsOnDay":9007199254740992}', () => {},
      ["9007199254740993", "9007199254740992"]],
    ['{"name":"Old","startsOnDay":-9007199254740999},{"name":"Far","startsOnDay":1234567890123456789},' +
      '{"name":"Rim","startsOnDay":9223372036854775807}',
    (eras) => { eras[0].name = "Elder"; eras[1].name = "Farther"; eras[2].name = "Edge"; },
    ["-9007199254740999", "1234567890123456789", "9223372036854775807"]],
    // Renamed and moved at once: no longer at the same place nor of the same name.
    ['{"name":"Far","startsOnDay":1234567890123456789},{"name":"Rim","startsOnDay":9223372036854775807}',
      (eras) => { eras[0].name = "Farther"; eras[1].name = "Edge"; eras.unshift({ name: "New", startsOnDay: 5 }); },
      ["5", "1234567890123456789", "9223372036854775807"]],
    ['{"name":"Near","startsOnDay":3},{"name":"Old","startsOnDay":-1234567890123456789}',
      (eras) => { eras.shift(); eras[0].name = "Older"; }, ["-1234567890123456789"]],
    // Of two in one double, the first renamed, and both moved by an era added before them.
    ['{"name":"Dim","startsOnDay":9007199254740993},{"name":"Dim","startsOnDay":9007199254740992}',
      (eras) => { eras[0].name = "Dusk"; }, ["9007199254740993", "9007199254740992"]],
    ['{"name":"Dun","startsOnDay":9007199254740993},{"name":"Dun","startsOnDay":9007199254740992}',
      (eras) => { eras.unshift({ name: "New", startsOnDay: 5 }); }, ["5", "9007199254740993", "9007199254740992"]],
  ];
  const saved = [];
  for (const [k, [stored, edit]] of cases.entries()) {
    const lookup = await bookWithWorld(`Eras ${k}`, `"calendar":{"name":"C","months":[{"name":"M","days":30}],"eras":[${stored}]}`);
    const session = createWorldSession({ worldFile: lookup.worldFile, world: lookup.world, invoke });
    session.change((w) => { edit(w.calendar.eras); w.name = "Ages"; });
    await session.save().catch((error) => saved.push(String(error)));
    saved.push([...readFileSync(lookup.worldFile, "utf8").matchAll(/"startsOnDay": (-?\d+)/g)].map((m) => m[1]));
  }
  assert.deepEqual(saved, cases.map(([, , starts]) => starts));
});
