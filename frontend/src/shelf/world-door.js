// The way into a book's World from the shelf and from the writing room: which World the book
// has (`world_for_book`: its own, its series' shared World, or none), a new World made for it
// (`world_create_for_book`), and the World screen (world.js, built from src/world) shown in the
// window's World view until the author goes back.
import { createWorldSession, openWorld } from "../world/main.js";
import { askYesNo } from "../ui/ask.js";
import { seriesOfBook } from "../world/series_world.js";

const sorvel = window.__SORVEL__;

let screen = null;  // the World screen shown, with what it hides

// The book's World as the back end finds it; rejects with its sentence.
export function worldOfBook(projectPath) {
  return sorvel.invoke("world_for_book", { projectPath });
}

// A new World for a book that has none; answers the book's World as the lookup then finds it.
export async function createBookWorld(projectPath, name) {
  await sorvel.invoke("world_create_for_book", { projectPath, name });
  return worldOfBook(projectPath);
}

// The series World was moved: the author shows its folder, the series remembers it, and the book's
// World is looked up again. Null when the author cancelled.
export async function findMovedSeriesWorld(projectPath) {
  const folder = await sorvel.invoke("plugin:dialog|open", { options: { title: "Find the series World’s folder", directory: true,
    defaultPath: String(projectPath).replace(/[/\\]+$/, "").replace(/[/\\][^/\\]*$/, "") } });
  if (!folder) return null;
  const series = await seriesOfBook(sorvel.invoke, projectPath);
  if (!series) throw new Error("This book is no longer in a series.");
  await sorvel.invoke("world_repair_path", { seriesId: series.id, worldDir: folder });
  return worldOfBook(projectPath);
}

// The words a lookup gives the author beside the World: a moved series World, a book World
// the series World hides, the branch it belongs to.
export function lookupNote(lookup) {
  const notes = [];
  if (lookup.missingWorld) notes.push(lookup.missingWorld);
  if (lookup.hasUnmergedBookWorld) notes.push("This book also has a World of its own; the series World is the one shown.");
  if (lookup.scope === "book-local") notes.push("This is the book’s own World; its series shares another, which the series’ books see.");
  if (lookup.branchLabel) notes.push(`This World belongs to the branch “${lookup.branchLabel}”.`);
  return notes.join(" ");
}

// Shows the World of `lookup` in place of `hide` (the shelf or the room); `onClose` runs when the
// author goes back.
export function showWorld(lookup, { hide, projectPath = "", onClose = () => {}, entryId = null }) {
  const view = document.getElementById("world-view");
  // The World on screen, saved, gives way to the one `find` answers.
  const switchTo = async (find) => {
    const closing = screen;
    if (!(await closing.save())) return;
    let next;
    try {
      next = await find();
    } catch (error) {
      return closing.status(String(error?.message ?? error), "bad");
    }
    if (!next?.world) return;
    closing.destroy();
    showWorld(next, { hide, projectPath, onClose });
  };
  // A series book that kept a World of its own reaches it, and comes back to the series World.
  const noteAction = !projectPath ? null
    : lookup.missingWorld ? { id: "world-find-series", label: "Find the series World…",
      run: () => switchTo(() => findMovedSeriesWorld(projectPath)) }
    : lookup.hasUnmergedBookWorld ? { id: "world-book-local", label: "Open the book’s own World",
      run: () => switchTo(() => sorvel.invoke("world_for_book_local", { projectPath })) }
      : lookup.scope === "book-local" ? { id: "world-series-shared", label: "Back to the series World",
        run: () => switchTo(() => worldOfBook(projectPath)) } : null;
  const session = createWorldSession({ worldFile: lookup.worldFile, world: lookup.world, invoke: sorvel.invoke });
  hide.hidden = true;
  view.hidden = false;
  document.body.classList.add("in-world");
  sorvel.invoke("set_app_exit_guard_ready", { ready: true }).catch(() => {});
  screen = openWorld(view, {
    session, invoke: sorvel.invoke, projectPath, scope: lookup.scope, title: lookup.bookTitle ?? "",
    seriesName: lookup.seriesName ?? "", note: lookupNote(lookup), noteAction, branchLabel: lookup.branchLabel ?? null, entryId,
    reopen: projectPath ? async () => {
      const next = await worldOfBook(projectPath);
      if (!next?.world) return;
      const closing = screen;
      closing.destroy();
      showWorld(next, { hide, projectPath, onClose });
    } : null,
    onClose: () => {
      screen = null;
      view.hidden = true;
      view.replaceChildren();
      document.body.classList.remove("in-world");
      hide.hidden = false;
      onClose();
    },
  });
  return screen;
}

export const worldOpen = () => screen !== null;

// The window is closing with a World on screen: it is saved first; when that is refused the
// author decides. Resolves true when the closing may go on.
export async function worldExitRequested() {
  if (!screen || (await screen.exitRequested())) return true;
  const question = `The World could not be saved: ${screen.lastError} Close Sorvel anyway and lose the changes?`;
  return sorvel.invoke("plugin:dialog|message", { title: "Unsaved changes", message: question,
    kind: "warning", okLabel: "Close without saving", cancelLabel: "Keep working" }).catch(() => askYesNo({
    title: "Unsaved changes", message: question, kind: "warning", okLabel: "Close without saving", cancelLabel: "Keep working" }));
}
