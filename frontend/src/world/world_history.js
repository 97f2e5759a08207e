// The World's snapshots: take one now, and put the World back to one after a review. The
// restore sends back the review the author saw; if the World or the snapshot changed since, the
// back end refuses and the author reviews again.
import { el } from "./dom.js";
import { errorText } from "./session.js";

const when = (text) => {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? "an unknown time" : date.toLocaleString(undefined, { dateStyle: "long", timeStyle: "short" });
};
const reasonWords = { "pre-restore": "Before a restore", "pre-identity-repair": "Before an identity repair",
  "pre-markdown-import": "Before a Markdown import", "pre-import": "Before an import", "series-rename": "Before a series rename" };

// `screen` is the World screen: its session, `invoke`, `save()` and `restored(world)`.
export function openWorldHistory(screen) {
  const { session, invoke } = screen;
  const worldFile = session.worldFile;
  const dialog = el("dialog", { class: "panel world-history", "aria-label": "Snapshots of the World" });
  const list = el("ul", { class: "snapshot-list", "aria-label": "Snapshots, newest first" });
  const line = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  const say = (text, kind = "info") => { line.textContent = text; line.className = `status ${kind}`; };
  const reason = el("input", { id: "world-snapshot-reason", "aria-label": "What this snapshot is for", placeholder: "What is it for? (optional)" });

  async function refresh() {
    try {
      const snapshots = await invoke("list_world_snapshots", { worldFile });
      list.replaceChildren(...(snapshots.length ? snapshots.map((s) => el("li", { class: "snapshot" },
        el("span", { class: "snapshot-when" }, when(s.createdAt)),
        el("span", { class: "snapshot-why" }, reasonWords[s.reason] ?? s.reason),
        el("span", { class: "snapshot-words" }, `${Number(s.wordCount).toLocaleString()} words`),
        el("button", { type: "button", class: "snapshot-restore", onclick: () => review(s) }, "Restore…")))
        : [el("li", { class: "empty" }, "No snapshots of this World yet.")]));
    } catch (error) {
      say(errorText(error), "bad");
    }
  }

  async function take(event) {
    event.preventDefault();
    if (!(await screen.save())) return say("The World could not be saved, so no snapshot was taken.", "bad");
    try {
      const taken = await invoke("snapshot_world", { worldFile, reason: reason.value.trim() || "By hand" });
      reason.value = "";
      document.body.dataset.worldSnapshot = taken.file;
      say(`Snapshot kept: ${when(taken.createdAt)}.`, "ok");
      await refresh();
    } catch (error) {
      say(errorText(error), "bad");
    }
  }

  async function review(snapshot) {
    if (!(await screen.save())) return say("The World could not be saved, so nothing was restored.", "bad");
    let seen;
    try {
      seen = await invoke("review_world_snapshot_restore", { worldFile, file: snapshot.file });
    } catch (error) {
      return say(errorText(error), "bad");
    }
    const box = el("div", { class: "snapshot-review", role: "group", "aria-label": "Review the restore" },
      el("h3", {}, "Put the World back to this snapshot?"),
      el("p", {}, `The World goes back to how it was on ${when(snapshot.createdAt)}.`),
      el("p", {}, "The World as it is now is kept as a snapshot first."),
      el("details", { class: "hint" }, el("summary", {}, "Details"),
        el("p", {}, `World file: ${seen.worldFile}`),
        el("p", {}, `Fingerprint now ${seen.worldSha256.slice(0, 12)}…, in the snapshot ${seen.snapshotSha256.slice(0, 12)}…`)));
    const confirm = el("button", { type: "button", class: "primary", id: "confirm-world-restore" }, "Restore this snapshot");
    const cancel = el("button", { type: "button", onclick: () => box.remove() }, "Cancel");
    confirm.addEventListener("click", async () => {
      try {
        const world = await invoke("restore_world_snapshot", { worldFile, file: snapshot.file, expected: seen });
        box.remove();
        screen.restored(world);
        document.body.dataset.worldRestored = snapshot.file;
        say(`The World is back as it was on ${when(snapshot.createdAt)}.`, "ok");
        await refresh();
      } catch (error) {
        box.remove();
        say(errorText(error), "bad");
      }
    });
    box.append(el("div", { class: "review-actions" }, confirm, cancel));
    list.before(box);
    confirm.focus();
  }

  const form = el("form", { class: "snapshot-new" }, reason, el("button", { type: "submit" }, "Take a snapshot now"));
  form.addEventListener("submit", take);
  dialog.append(el("div", { class: "panel-body" }, el("h2", {}, "Snapshots of the World"), form, list, line),
    el("button", { type: "button", onclick: () => dialog.close() }, "Close"));
  dialog.addEventListener("close", () => dialog.remove());
  document.body.append(dialog);
  dialog.showModal();
  reason.focus();
  refresh();
}
