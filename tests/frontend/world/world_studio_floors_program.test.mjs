// A studio map made in the window and given its first floor, saved through `sorvel invoke
// world_save`: the World takes the floors' heights, and the map read back keeps its ground floor.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createWorldSession } from "../../../frontend/src/world/session.js";
import { newDrawnMap } from "../../../frontend/src/world/maps/drawn_model.js";
import { studioFromRecipe } from "../../../frontend/src/world/maps/studio_recipe.js";
import { addFloor, removeFloor } from "../../../frontend/src/world/maps/studio_floors.js";

const home = mkdtempSync(join(tmpdir(), "sorvel-studio-floors-"));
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

test("a floorless studio map given a floor saves, and its ground floor still holds up the new one when read back", async () => {
  await invoke("create_project", { name: "Keep", parentDir: home });
  const projectPath = join(home, "Keep.bookproj");
  await invoke("world_create_for_book", { projectPath, name: "Keep" });
  const lookup = await invoke("world_for_book", { projectPath });
  const session = createWorldSession({ worldFile: lookup.worldFile, world: lookup.world, invoke });
  const { doc } = newDrawnMap("keep-map", "The keep", 11, 8.5);
  doc.studio = studioFromRecipe({ kind: "dwelling", seed: "Keep" });
  assert.equal(doc.studio.floors, undefined);
  session.change((w) => {
    (w.drawnMaps ??= []).push(doc);
    assert.equal(addFloor(w.drawnMaps.at(-1).studio, "Tower room").floor, 1);
  });
  await session.save();

  const studio = (await invoke("world_for_book", { projectPath })).world.drawnMaps[0].studio;
  assert.deepEqual(studio.floors, ["Ground floor", "Tower room"]);
  assert.deepEqual(studio.floorDetails, [{ elevation: 0, kind: "ground" }, { elevation: 1, kind: "upper" }]);
  assert.equal(removeFloor(studio, 0).problem,
    "The ground floor holds up the others: take away the floors above or below it first.");
});
