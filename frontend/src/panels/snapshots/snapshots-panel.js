// The snapshots of the open book: take one now, read one, and put the book back to one after a
// review that says what will happen. The current book is saved first and kept as a snapshot
// before it is replaced, so a restore can itself be undone.
import { bookDateTime } from "../../ui/book-dates.js";
import { el, statusLine } from "../../ui/panel-kit.js";
import { numberChapters, sectionTitle } from "../../room/outline/outline.js";

export const title = "Snapshots";
export const key = "KeyH";

// "3 March 2025, 10:15" in the author's own clock, as the book's language writes it.
export function when(text, language) {
  return bookDateTime(text, language);
}

const reasonWords = {
  "pre-restore": "Before a restore", "draft-create": "Before a new draft", "draft-switch": "Before opening another draft",
  "draft-delete": "A deleted draft", "pre-import": "Before an import", reimport: "Before a re-import",
  "series-rename": "Before a series rename", "style-push": "Before a style change from the series",
  "gutter-fix": "Before the margin fix", "shared-sync": "Before a shared passage was updated",
  "pre-cloud-update": "Before a cloud version came in", "pre-cloud-update-conflict": "Before a cloud version came in",
  "pre-cloud-restore": "Before a kept cloud version was put back",
  "shared-promote": "Before the page was shared with the series", "shared-detach": "Before the page stopped being shared",
  "also-by-sync": "Before the “Also by” page was brought up to date",
};
export const reasonText = (reason) => reasonWords[reason] ?? reason;

// The text of a book, read-only: its sections' titles and paragraphs, each section named as the
// binder names it (a chapter known by its number alone by that number).
export function bookText(book) {
  const out = [];
  numberChapters(book);
  const walk = (sections) => {
    for (const section of sections ?? []) {
      if (section.kind === "Volume" || section.sections) walk(section.sections);
      out.push(el("h3", {}, sectionTitle(section)));
      for (const node of section.nodes ?? []) {
        const text = (node.runs ?? []).map((run) => run.text).join("") || node.text || "";
        if (text) out.push(el(node.kind === "heading" ? "h4" : "p", {}, text));
      }
    }
  };
  walk(book.sections);
  return el("div", { class: "snapshot-text", tabindex: "0", "aria-label": "The snapshot's text" }, ...out);
}

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const list = el("ul", { class: "snapshot-list", "aria-label": "Snapshots, newest first" });
  const reader = el("section", { class: "snapshot-reader", hidden: true });
  const reason = el("input", { id: "snapshot-reason", "aria-label": "What this snapshot is for", placeholder: "What is it for? (optional)",
    autocomplete: "off" });
  const form = el("form", { class: "snapshot-new" }, reason, el("button", { type: "submit", id: "take-snapshot" }, "Take a snapshot now"));

  let newest = null;  // the file of the newest snapshot listed

  function draw(snapshots) {
    newest = snapshots[0]?.file ?? null;
    if (!snapshots.length) {
      list.replaceChildren(el("li", { class: "empty" }, "No snapshots yet. One is taken before every risky change, and you can take one now."));
      return;
    }
    list.replaceChildren(...snapshots.map((snapshot) => el("li", { class: "snapshot" },
      el("span", { class: "snapshot-when" }, when(snapshot.createdAt, context.book?.metadata?.language)),
      el("span", { class: "snapshot-why" }, reasonText(snapshot.reason)),
      el("span", { class: "snapshot-words" }, `${Number(snapshot.wordCount).toLocaleString()} words`),
      el("button", { type: "button", class: "snapshot-read", onclick: () => read(snapshot) }, "Read"),
      el("button", { type: "button", class: "snapshot-restore", onclick: () => review(snapshot) }, "Restore…"))));
  }

  async function refresh() {
    const snapshots = await step("Reading the snapshots…", () => invoke("list_snapshots", { projectPath }));
    if (snapshots) draw(snapshots);
  }

  async function take(event) {
    event.preventDefault();
    if (!(await context.save())) return say("The book could not be saved, so no snapshot was taken.", "bad");
    // A book unchanged since its newest snapshot gets no new one: that snapshot is answered. Whether
    // it was there before is asked of the store, as one the program took meanwhile is not listed here.
    const before = await invoke("list_snapshots", { projectPath }).catch(() => null);
    const taken = await step("Taking a snapshot…", () => invoke("snapshot_project", { projectPath, reason: reason.value.trim() || "By hand" }));
    if (!taken) return;
    const already = before ? before.some((snapshot) => snapshot.file === taken.file) : taken.file === newest;
    reason.value = "";
    await refresh();
    const takenWhen = when(taken.createdAt, context.book?.metadata?.language);
    say(already ? `No new snapshot: the book is unchanged since the last one (${takenWhen}), which already holds this text.`
      : `Snapshot kept: ${takenWhen}.`, "ok");
  }

  async function read(snapshot) {
    const book = await step("Opening the snapshot…", () => invoke("read_snapshot", { projectPath, file: snapshot.file }));
    if (!book) return;
    reader.hidden = false;
    reader.replaceChildren(el("h3", {}, `The book as it was on ${when(snapshot.createdAt, context.book?.metadata?.language)}`),
      el("p", { class: "hint" }, "Read only. Restore it to write in it again."), bookText(book),
      el("button", { type: "button", onclick: () => { reader.hidden = true; } }, "Close the snapshot"));
    reader.querySelector(".snapshot-text").focus();
  }

  // The review: what goes back, and what is kept.
  function review(snapshot) {
    const dialog = el("dialog", { class: "snapshot-review", "aria-label": "Restore this snapshot" });
    const confirm = el("button", { type: "button", class: "primary", id: "confirm-restore" }, "Restore this snapshot");
    dialog.append(el("h2", {}, "Put the book back to this snapshot?"),
      el("p", {}, `The book goes back to how it was on ${when(snapshot.createdAt, context.book?.metadata?.language)} (${reasonText(snapshot.reason)}, `
        + `${Number(snapshot.wordCount).toLocaleString()} words).`),
      el("p", {}, "Your book as it is now is saved and kept as a snapshot first, so you can return to it."),
      el("div", { class: "review-actions" }, confirm,
        el("button", { type: "button", onclick: () => dialog.close() }, "Cancel")));
    dialog.addEventListener("close", () => dialog.remove());
    confirm.addEventListener("click", async () => {
      dialog.close();
      await restore(snapshot);
    });
    container.append(dialog);
    dialog.showModal();
    confirm.focus();
  }

  async function restore(snapshot) {
    if (!(await context.save())) return say("The book could not be saved, so nothing was restored.", "bad");
    // A version a cloud update kept is a whole book folder: it goes back through the cloud's
    // safe replacement, which refuses when the book changed since it was last looked at.
    const whole = snapshot.file.startsWith("cloud-recovery:");
    // From the restore on, nothing the room still shows is saved over the book.
    const book = await context.readAnew(() => step("Restoring the snapshot…", async () => {
      if (!whole) return invoke("restore_snapshot", { projectPath, file: snapshot.file });
      const expectedFingerprint = await invoke("cloud_local_fingerprint", { projectPath });
      return invoke("cloud_restore_recovery", { projectPath, file: snapshot.file, expectedFingerprint }).catch((error) => {
        let detail = String(error);
        try { detail = JSON.parse(detail).detail || detail; } catch { /* a plain sentence */ }
        throw detail;  // shown as it stands
      });
    }));
    if (!book) return;
    context.status(`The book is back as it was on ${when(snapshot.createdAt, context.book?.metadata?.language)}. The version before is kept as a snapshot.`);
  }

  form.addEventListener("submit", take);
  container.append(el("h2", {}, "Snapshots of this book"),
    el("p", { class: "hint" }, "Earlier versions of the whole book. Every day of the last month keeps one, and older weeks one each."),
    form, list, reader, line);
  reason.focus();
  await refresh();
}
