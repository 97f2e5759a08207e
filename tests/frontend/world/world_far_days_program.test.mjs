// An imported World's days past 2^53 - 1 either way through the window's own road: the answer of
// `sorvel invoke world_for_book` read as the bridge reads it (JSON.parse), changed and saved by
// the World session through `sorvel invoke world_save`. The file keeps every day exactly, the
// commands that check the window's World against the saved one take it, and the timeline says
// such a day's date is near.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createWorldSession } from "../../../frontend/src/world/session.js";
import { prepareCalendar, shownDate, starterCalendar } from "../../../frontend/src/world/timeline/calendar.js";

const home = mkdtempSync(join(tmpdir(), "sorvel-far-days-"));
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, "c"), XDG_DATA_HOME: join(home, "d"),
  XDG_CACHE_HOME: join(home, "k"), DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, "no-bus")}` };
const invoke = async (name, args) => {
  try {
    return JSON.parse(execFileSync(process.env.SORVEL_PROGRAM, ["invoke", name, "-"],
      { env, input: JSON.stringify(args), stdio: ["pipe", "pipe", "pipe"], maxBuffer: 64 << 20 }).toString());
  } catch (error) {
    throw new Error(error.stderr ? error.stderr.toString() : String(error));
  }
};
after(() => rmSync(home, { recursive: true, force: true }));

// A book whose world.json holds `members` after the created World's own keys, as an import writes them.
async function bookWithWorld(name, members) {
  await invoke("create_project", { name, parentDir: home });
  const projectPath = join(home, `${name}.bookproj`);
  const created = await invoke("world_create_for_book", { projectPath, name });
  writeFileSync(join(projectPath, "world.json"), JSON.stringify(created).slice(0, -1) + `,${members}}`);
  return invoke("world_for_book", { projectPath });
}

test("a save from the window keeps an imported World's far days exactly and the timeline says they are near", async () => {
  await invoke("create_project", { name: "Fen", parentDir: home });
  const projectPath = join(home, "Fen.bookproj");
  const created = await invoke("world_create_for_book", { projectPath, name: "Fenland" });
  // As an import writes them: exact digits no JavaScript number holds.
  const calendar = JSON.stringify({ ...starterCalendar("Fen reckoning"),
    eras: [{ name: "Long Age", startsOnDay: 0 }] }).replace('"startsOnDay":0', '"startsOnDay":-9007199254740999');
  writeFileSync(join(projectPath, "world.json"), JSON.stringify(created).slice(0, -1) +
    `,"calendar":${calendar},"entities":[{"id":"ada","kind":"person","name":"Ada","bornDay":-9007199254740995}],` +
    '"events":[{"id":"flood","title":"The long flood","day":9007199254740993},{"id":"fair","title":"Fair","day":40},' +
    '{"id":"moved","title":"Moved","day":9007199254740995}]}');

  const lookup = await invoke("world_for_book", { projectPath });
  const session = createWorldSession({ worldFile: lookup.worldFile, world: lookup.world, invoke });
  session.change((w) => {
    w.name = "Fen marsh";
    w.events.find((e) => e.id === "fair").day = 41;
    w.events.find((e) => e.id === "moved").day = 12;  // a far day moved into reach is the author's
  });
  await session.save();

  const saved = readFileSync(lookup.worldFile, "utf8");
  for (const kept of ['"name": "Fen marsh"', '"day": 9007199254740993', '"day": 41', '"day": 12',
    '"bornDay": -9007199254740995', '"startsOnDay": -9007199254740999'])
    assert.ok(saved.includes(kept), `${kept} in ${saved}`);

  const math = prepareCalendar(lookup.world.calendar);
  assert.match(shownDate(math, lookup.world.events[0].day), / or near it \(too far from the calendar's start to show to the day; saving keeps it as it was imported\)$/);
  assert.equal(shownDate(null, 41), "day 41");
});

test("days within 512 of the 64-bit limit, which the window gives back past it, save exactly; an unknown one is refused in words", async () => {
  const lookup = await bookWithWorld("Rim", '"entities":[{"id":"eld","kind":"person","name":"Eld","diedDay":-9223372036854775807}],' +
    '"events":[{"id":"end","title":"The last dawn","day":9223372036854775807}]');
  const session = createWorldSession({ worldFile: lookup.worldFile, world: lookup.world, invoke });
  session.change((w) => { w.name = "Rim of days"; });
  await session.save();
  const saved = readFileSync(lookup.worldFile, "utf8");
  for (const kept of ['"name": "Rim of days"', '"day": 9223372036854775807', '"diedDay": -9223372036854775807'])
    assert.ok(saved.includes(kept), `${kept} in ${saved}`);

  // A far day the file never held is no day the window was given: refused, the file kept.
  session.change((w) => { w.events.push({ ...w.events[0], id: "new", title: "The new dawn" }); });
  await assert.rejects(session.save(), (text) => {
    assert.match(text, /^The event "The new dawn" is dated day 9223372036854776000, too far from the calendar's start for a World to keep\./);
    assert.doesNotMatch(text, /invalid|expected i64|integer `/);
    return true;
  });
  assert.equal(readFileSync(lookup.worldFile, "utf8"), saved);
});

test("a saved World with far days is the saved one to the commands that check it; a real change is still refused", async () => {
  const lookup = await bookWithWorld("Tide", '"entities":[{"id":"ada","kind":"person","name":"Ada","bornDay":-9007199254740995}],' +
    '"events":[{"id":"flood","title":"The long flood","day":9007199254740993},{"id":"fair","title":"Fair","day":40},' +
    '{"id":"end","title":"The last dawn","day":9223372036854775807}]');
  const session = createWorldSession({ worldFile: lookup.worldFile, world: lookup.world, invoke });
  session.change((w) => { w.name = "Tidewater"; });
  await session.save();
  const exported = (path, expected) => invoke("world_markdown_export", { worldFile: lookup.worldFile, expected, path });
  assert.equal(await exported(join(home, "tide.zip"), session.world), 1);

  const moved = structuredClone(session.world);
  moved.events[0].day = 9007199254740996;
  await assert.rejects(exported(join(home, "tide-moved.zip"), moved), /The World changed\. Save before exporting\./);
});
