import { findLinks, linkedEntry } from "../../world/entries/wiki_links.js";

// The World's entries as the second window shows them beside the chapter: a search, the entries
// by name, and the chosen one whole. The window is a blank page of ours, so everything is drawn
// here, into its document, as text (never as markup).

const kLook = `
body { margin: 0; font: 15px/1.45 system-ui, sans-serif; color: #222; background: #fbfaf7; display: grid;
  grid-template-rows: auto 1fr; height: 100vh; }
header { padding: 10px 14px; border-bottom: 1px solid #ddd; }
h1 { font-size: 17px; margin: 0 0 8px; }
input { width: 100%; box-sizing: border-box; font: inherit; padding: 5px 8px; }
main { display: grid; grid-template-columns: minmax(130px, 36%) 1fr; min-height: 0; }
ul { list-style: none; margin: 0; padding: 6px; overflow: auto; border-right: 1px solid #ddd; }
li button { all: unset; display: block; width: 100%; box-sizing: border-box; padding: 4px 8px; border-radius: 4px;
  cursor: pointer; }
li button:focus-visible, li button[aria-current="true"] { background: #e7e1d4; outline: none; }
li small { color: #666; margin-left: 4px; }
article { padding: 10px 16px; overflow: auto; }
article h2 { margin: 0; font-size: 20px; }
.kind, .aliases, .empty { color: #666; margin: 2px 0 8px; }
dl { display: grid; grid-template-columns: auto 1fr; gap: 2px 12px; }
dt { font-weight: 600; }
dd { margin: 0; white-space: pre-wrap; }
.text { white-space: pre-wrap; }
.text button { all: unset; color: #2c5d8a; text-decoration: underline; cursor: pointer; }
`;

const byName = (a, b) => String(a.name ?? "").localeCompare(String(b.name ?? ""), undefined, { sensitivity: "base" });

// Whether the entry answers the words searched for, by name, other names or kind.
function matches(entry, words) {
  if (!words) return true;
  const hay = [entry.name, ...(entry.aliases ?? []), entry.kind].map((s) => String(s ?? "").toLowerCase());
  return hay.some((s) => s.includes(words));
}

// Draws the World `world` into the document `doc`, on the entry `chosenId` if it has one;
// `shown` hears of each entry brought forward, and of how many the World holds.
export function drawWorldBeside(doc, world, chosenId = null, shown = () => {}) {
  const make = (tag, props = {}, ...children) => {
    const node = doc.createElement(tag);
    for (const [key, value] of Object.entries(props)) {
      if (key === "text") node.textContent = value;
      else node.setAttribute(key, value);
    }
    node.append(...children.filter((c) => c !== null && c !== undefined));
    return node;
  };
  const entries = [...(world?.entities ?? [])].sort(byName);
  const worldName = String(world?.name ?? "").trim() || "The World";
  doc.head.replaceChildren(make("meta", { charset: "utf-8" }), make("style", { text: kLook }));

  const search = make("input", { type: "search", id: "beside-search", placeholder: "Find an entry by name",
    "aria-label": "Find an entry by name" });
  const list = make("ul", { id: "beside-entries", "aria-label": "Entries" });
  const page = make("article", { id: "beside-entry", "aria-live": "polite" });
  let chosen = entries.find((e) => e.id === chosenId) ?? entries[0] ?? null;

  // A text of the entry, its links shown by their words and each one going to the entry it names.
  const reading = (stored) => {
    const text = String(stored ?? "");
    const parts = [];
    let at = 0;
    for (const link of findLinks(text)) {
      const entry = linkedEntry(world, link.target);
      parts.push(text.slice(at, link.start));
      const words = link.label ?? entry?.name ?? link.target;
      if (entry) {
        const go = make("button", { type: "button", title: `Show “${entry.name}”`, text: words });
        go.addEventListener("click", () => { chosen = entry; showList(); showEntry(); });
        parts.push(go);
      } else parts.push(words);
      at = link.end;
    }
    parts.push(text.slice(at));
    return make("p", { class: "text" }, ...parts);
  };

  const showEntry = () => {
    if (!chosen) {
      shown({ id: null, name: "" }, 0);
      page.replaceChildren(make("p", { class: "empty", text: entries.length
        ? "Choose an entry on the left." : "This World has no entries yet. Add them in the World screen." }));
      return;
    }
    const aliases = (chosen.aliases ?? []).filter(Boolean);
    const facts = Object.entries(chosen.fields ?? {}).filter(([, v]) => String(v ?? "").trim());
    page.replaceChildren(...[
      make("h2", { text: chosen.name || "Unnamed entry" }),
      chosen.kind ? make("p", { class: "kind", text: chosen.kind }) : null,
      aliases.length ? make("p", { class: "aliases", text: `Also called ${aliases.join(", ")}` }) : null,
      String(chosen.summary ?? "").trim() ? reading(chosen.summary) : null,
      String(chosen.body ?? "").trim() ? reading(chosen.body) : null,
      facts.length ? make("dl", {}, ...facts.flatMap(([k, v]) => [make("dt", { text: k }), make("dd", {}, reading(v))])) : null,
    ].filter(Boolean));
    shown(chosen, entries.length);
  };
  const showList = () => {
    const words = search.value.trim().toLowerCase();
    const shown = entries.filter((e) => matches(e, words));
    list.replaceChildren(...shown.map((entry) => {
      const button = make("button", { type: "button", "aria-current": String(entry === chosen) },
        entry.name || "Unnamed entry", entry.kind ? make("small", { text: entry.kind }) : null);
      button.addEventListener("click", () => { chosen = entry; showList(); showEntry(); });
      return make("li", {}, button);
    }));
    if (!shown.length) list.append(make("li", { class: "empty", text: `No entry is called “${search.value.trim()}”.` }));
  };
  search.addEventListener("input", showList);
  search.addEventListener("keydown", (e) => {
    if (e.key !== "Enter") return;
    const first = entries.find((entry) => matches(entry, search.value.trim().toLowerCase()));
    if (first) { chosen = first; showList(); showEntry(); }
  });

  doc.body.replaceChildren(make("header", {}, make("h1", { text: worldName }), search), make("main", {}, list, page));
  showList();
  showEntry();
  search.focus();
}
