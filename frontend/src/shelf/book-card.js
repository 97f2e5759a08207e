// A book's card on the shelf: its title, author, counts and state, the spans the shelf fills in
// afterwards (backup, cloud, series), and the author's buttons, whose clicks the shelf gives.
import { el } from "../ui/panel-kit.js";
import { slowStorageWords } from "../ui/refusal-words.js";
import { cardTitle } from "./card-title.js";

const stateWords = {
  current: "Exported since the last edit",
  stale: "Edited since the last export",
  draft: "Not exported yet",
  unreadable: "Could not be read",
};

// "12,345 words · 9 chapters · Not exported yet"; the counts are left out when they cannot be read.
function facts(status, counts) {
  const parts = [];
  if (counts) parts.push(`${counts.words.toLocaleString()} words`, `${counts.chapters} ${counts.chapters === 1 ? "chapter" : "chapters"}`);
  if (status) {
    const detail = status.state === "unreadable" && status.detail ? slowStorageWords(status.detail) ?? status.detail : "";
    parts.push(stateWords[status.state] + (detail ? `: ${detail}` : ""));
  }
  return parts.join(" · ");
}

// `invoke` asks the back end; `world` draws the card's World button.
export async function bookCard(entry, status, { invoke, open, world, rename, trash, forget }) {
  let title = entry.name, shown = entry.name, author = "", missing = false, counts = null, slow = null;
  try {
    const meta = await invoke("load_book_meta_for_shelf", { projectPath: entry.path });
    title = meta.metadata.title || entry.name;
    shown = cardTitle(meta.metadata.title, entry.name);
    author = meta.metadata.authorName;
    counts = await invoke("book_counts_for_shelf", { projectPath: entry.path }).catch(() => null);
  } catch (error) {
    // A book whose folder is only slow for the moment is still there: its card keeps the
    // author's own buttons.
    slow = slowStorageWords(error);
    missing = !slow;
    if (missing) author = String(error);
  }
  // A slow folder is read under the process's storage lock: the lines the shelf fills in later
  // (backup, cloud, series) and the World lookup would each wait on it, holding every other read.
  const path = missing || slow ? "" : entry.path;
  return el("li", { class: missing ? "book missing" : "book" },
    el("div", { class: "card-text" },
      el("strong", { class: "card-title" }, shown),
      el("span", { class: "card-author" }, author),
      el("span", { class: `card-facts state-${status?.state ?? "unknown"}` }, missing ? "" : slow ? `${stateWords.unreadable}: ${slow}` : facts(status, counts)),
      el("span", { class: "card-backup", "data-title": path ? title : "", "data-path": path }),
      el("span", { class: "card-cloud", "data-path": path }),
      el("span", { class: "card-series", "data-path": path }),
      el("details", { class: "where" }, el("summary", {}, "Where it is"), el("span", {}, entry.path))),
    el("div", { class: "card-actions" },
      missing ? "" : el("button", { type: "button", onclick: () => open(entry.path) }, "Open"),
      path ? world(entry, title) : "",
      missing ? "" : el("button", { type: "button", onclick: () => rename(entry) }, "Rename"),
      missing ? "" : el("button", { type: "button", onclick: () => trash(entry) }, "Delete"),
      el("button", { type: "button", onclick: () => forget(entry) }, "Remove from shelf")));
}
