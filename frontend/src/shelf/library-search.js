// Searching across every book: the entries the book view stores as the author opens books,
// and those the back end derives from the books' Worlds.
import { el } from "../ui/panel-kit.js";

const kMaxHits = 50;
const kindLabels = { front_matter: "Front matter", back_matter: "Back matter", chapter: "Chapter", Part: "Part", Volume: "Volume" };

// The searchable texts of an open book: its title, each section's title and each block's text.
export function indexEntries(path, book) {
  const base = { projectId: path, projectPath: path, bookTitle: book.metadata.title ?? "", language: book.metadata.language ?? "",
    bookId: book.id };
  const entries = [];
  const push = (kind, targetId, targetLabel, text, extra = {}) => {
    if (typeof text === "string" && text.trim()) entries.push({ ...base, kind, targetId, targetLabel, text, ...extra });
  };
  push("metadata", book.id, "Book details", book.metadata.title, { metadataField: "title" });
  push("metadata", book.id, "Book details", book.metadata.subtitle, { metadataField: "subtitle" });
  const walk = (sections) => {
    for (const section of sections ?? []) {
      const label = section.title || kindLabels[section.kind] || "Section";
      push("section", section.id, label, section.title);
      for (const node of section.nodes ?? []) {
        const text = Array.isArray(node.runs) ? node.runs.map((r) => r.text ?? "").join("") : node.text;
        push("block", section.id, label, text, { nodeId: node.id });
      }
      walk(section.sections);
    }
  };
  walk(book.sections);
  return entries;
}

function snippet(text, at, length) {
  const start = Math.max(0, at - 40);
  return (start > 0 ? "…" : "") + text.slice(start, at + length + 60) + (at + length + 60 < text.length ? "…" : "");
}

export function searchLibrary(form, { invoke, open }) {
  const input = form.querySelector("input");
  const results = form.querySelector("ul");
  const note = form.querySelector("p");
  let index = null;
  let latest = 0;  // a search whose index arrives after a newer search started shows nothing

  async function search() {
    const mine = ++latest;
    const query = input.value.trim().toLocaleLowerCase();
    if (!query) {
      results.replaceChildren();
      note.textContent = "";
      index = null;
      return;
    }
    if (!index) {
      note.textContent = "Searching your books…";
      try {
        const loaded = await invoke("library_index_load", {});
        if (mine !== latest) return;
        index = loaded;
      } catch (error) {
        if (mine === latest) note.textContent = String(error);
        return;
      }
    }
    const hits = index.entries.filter((entry) => entry.text.toLocaleLowerCase().includes(query));
    results.replaceChildren(...hits.slice(0, kMaxHits).map((entry) => {
      const at = entry.text.toLocaleLowerCase().indexOf(query);
      return el("li", { class: "hit" },
        el("button", { type: "button", onclick: () => open(entry.projectPath) }, "Open"),
        el("strong", {}, entry.bookTitle || entry.projectPath), ` — ${entry.targetLabel}: `,
        el("span", { class: "hit-text" }, snippet(entry.text, at, query.length)));
    }));
    const missing = index.unavailableProjects ?? [];
    note.textContent = [
      hits.length ? `${hits.length} ${hits.length === 1 ? "place" : "places"} found${hits.length > kMaxHits ? `; the first ${kMaxHits} are shown` : ""}.`
        : "Nothing found.",
      missing.length ? `${missing.length} ${missing.length === 1 ? "book" : "books"} could not be searched: ${missing.join(", ")}.` : "",
    ].filter(Boolean).join(" ");
    document.body.dataset.search = query;  // the results of this query are shown
  }

  let timer = 0;
  input.addEventListener("input", () => { clearTimeout(timer); timer = setTimeout(search, 250); });
  form.addEventListener("submit", (event) => { event.preventDefault(); clearTimeout(timer); index = null; search(); });
}
