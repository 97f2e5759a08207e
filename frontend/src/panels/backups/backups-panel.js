// Backups of the open book into a folder the author chooses: the folder and the schedule, "Back
// up now", the book's backups, and a backup restored as a new book beside the others (restoring
// never writes over a book).
import { ago, backUpNow, backupSettings, kSchedules, saveBackupSettings } from "./backup-kit.js";
import { el, statusLine } from "../../ui/panel-kit.js";
import { fileName, refusalWords } from "../../ui/refusal-words.js";
import { askText } from "../../ui/ask.js";
import { bookDate } from "../../ui/book-dates.js";
import { restoredName } from "../../shelf/card-title.js";
import { when } from "../snapshots/snapshots-panel.js";

export const title = "Backups";
export const key = "KeyB";

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const settings = backupSettings();
  const folder = el("input", { id: "backup-folder", "aria-label": "Backup folder", placeholder: "A folder on another disk or a synced drive",
    autocomplete: "off" });
  folder.value = settings.folder;
  const schedule = el("select", { id: "backup-schedule", "aria-label": "How often" },
    ...Object.entries(kSchedules).map(([value, words]) => el("option", { value }, words)));
  schedule.value = settings.schedule;
  const summary = el("p", { class: "backup-summary" });
  const list = el("ul", { class: "backup-list", "aria-label": "Backups of this book, newest first" });

  const keep = () => {
    const next = backupSettings();
    next.folder = folder.value.trim();
    next.schedule = schedule.value;
    saveBackupSettings(next);
  };
  folder.addEventListener("change", () => { keep(); refresh(); });
  schedule.addEventListener("change", () => { keep(); say(`Backups: ${kSchedules[schedule.value].toLowerCase()}.`, "ok"); });

  async function choose() {
    const picked = await invoke("plugin:dialog|open", { options: { title: "Choose the backup folder", directory: true } }).catch(() => null);
    if (!picked) return;
    folder.value = picked;
    keep();
    await refresh();
  }

  function bookName() { return context.book?.metadata?.title?.trim() || ""; }

  function draw(entries) {
    list.replaceChildren(...entries.map((entry) => el("li", { class: "backup" },
      el("span", { class: "backup-when" }, when(entry.takenAt, context.book?.metadata?.language)),
      el("span", { class: "backup-size" }, entry.bytes < 1e6 ? `${Math.max(1, Math.round(entry.bytes / 1e3))} KB` : `${(entry.bytes / 1e6).toFixed(1)} MB`),
      el("button", { type: "button", class: "backup-restore", onclick: () => restoreCopy(entry) }, "Restore as a copy…"))));
  }

  async function refresh() {
    const target = folder.value.trim();
    if (!target) {
      summary.textContent = "No backup folder chosen yet.";
      list.replaceChildren();
      return;
    }
    // The folder is looked in without the status line: a look that ends after "Back up now" (the
    // folder field's change, as the button takes the focus) must not clear what the backup said.
    const look = (command, args) => invoke(command, args).catch((error) => { summary.textContent = refusalWords(error); return null; });
    summary.textContent = "Looking in the backup folder…";
    const status = await look("backup_status", { target, bookName: bookName(), projectPath, now: new Date().toISOString() });
    if (!status) return;
    if (status.unreachableSince) {
      summary.textContent = "The backup folder cannot be reached. Connect its disk, or choose another folder.";
      list.replaceChildren();
      return;
    }
    summary.textContent = status.lastBackupAt
      ? `Last backup ${ago(status.lastBackupAt)}; ${status.count} kept (the newest ${status.keepPerBook} are kept).`
      : "This book has no backup in this folder yet.";
    const entries = await look("backup_list", { target, bookName: bookName(), projectPath });
    if (entries) draw(entries);
  }

  async function now() {
    keep();
    if (!folder.value.trim()) return say("Choose a backup folder first.", "bad");
    if (!(await context.save())) return say("The book could not be saved, so no backup was made.", "bad");
    const made = await step("Backing up the book…", () => backUpNow(invoke, projectPath));
    if (!made) return;
    const result = typeof made === "string" ? JSON.parse(made) : made;
    const words = `Backed up “${result.bookName}”: ${result.entries?.length === 1 ? "its first backup" : `${result.entries?.length ?? 1} backups`} in the folder “${fileName(folder.value.trim())}”.`;
    say(words, "ok");
    document.body.dataset.backupSaid = words;  // for the window's tests
    await refresh();
  }

  async function restoreCopy(entry) {
    const parent = projectPath.slice(0, projectPath.lastIndexOf("/"));
    const name = await askText({ title: "Restore as a copy", label: "Name of the restored book",
      value: restoredName(bookName(), bookDate(entry.takenAt, context.book?.metadata?.language)), okLabel: "Restore" });
    if (name === null) return;
    const folderName = `${name.trim().replace(/[\/\\:]/g, "-") || "Restored book"}.bookproj`;
    const restored = await step("Restoring the backup as a new book…", () => invoke("backup_restore_copy",
      { target: folder.value.trim(), folder: entry.folder, destination: `${parent}/${folderName}`, name }));
    if (restored) say(`The backup is now a book of its own, on the shelf as “${restored.manifest?.name || name.trim()}”. This book was not changed.`, "ok");
  }

  container.append(el("h2", {}, "Backups"),
    el("p", { class: "hint" }, "A complete copy of the book's folder, kept in a folder you choose. Ten are kept for each book."),
    el("div", { class: "backup-settings" },
      el("label", { for: "backup-folder" }, "Backup folder"), folder,
      el("button", { type: "button", onclick: choose }, "Choose…"),
      el("label", { for: "backup-schedule" }, "Back up"), schedule),
    el("div", { class: "review-actions" }, el("button", { type: "button", class: "primary", id: "backup-now", onclick: now }, "Back up now"),
      el("button", { type: "button", id: "backup-open", onclick: () => folder.value.trim() && step("Opening the folder…",
        () => invoke("plugin:shell|open", { path: folder.value.trim() })) }, "Open the backup folder")),
    summary, list, line);
  folder.focus();
  await refresh();
}
