// A text box of the World whose "[[links]]" are shown as links: the box reads them by the entries'
// names, the line above it offers each as a link to its entry (a click, or Enter on it), and
// Ctrl+Enter in the box goes to the entry of the link at the cursor.
import { el } from "../dom.js";
import { linkAt, shownText, storedText, textLinks } from "./wiki_links.js";

// `world()` the World now, `value()` the stored text, `apply(stored)` keeps a new one,
// `follow(entry)` opens an entry; without `rows` the box is one line. Answers { node, area,
// stored(), refresh() }.
export function linkedText({ id, rows, world, value, apply = () => {}, follow, attrs = {} }) {
  const title = "Ctrl+Enter goes to the entry of the link at the cursor";
  const area = rows ? el("textarea", { id, rows: String(rows), title, ...attrs })
    : el("input", { id, autocomplete: "off", title, ...attrs });
  const line = el("p", { class: "text-links", id: `${id}-links`, "aria-label": "Links in this text" });
  const draw = () => {
    const links = textLinks(world(), area.value);
    line.hidden = links.length === 0;
    line.replaceChildren(links.length ? "Links: " : "", ...links.flatMap((link, i) => [i ? " · " : "",
      link.entry ? el("a", { href: "#", class: "entry-text-link", "data-entry": link.entry.id,
        title: `Go to “${link.entry.name}”`, onclick: (e) => { e.preventDefault(); follow(link.entry); } }, link.words)
        : el("span", { class: "missing", title: "No entry, or more than one, has this name" },
          `${link.words} (no entry of that name)`)]));
  };
  area.value = shownText(world(), value());
  area.addEventListener("input", () => {
    apply(storedText(world(), area.value));
    draw();
  });
  area.addEventListener("keydown", (e) => {
    if (e.key !== "Enter" || !(e.ctrlKey || e.metaKey)) return;
    const link = linkAt(world(), area.value, area.selectionStart);
    e.preventDefault();
    if (link?.entry) follow(link.entry);
  });
  draw();
  return {
    node: el("span", { class: "linked-text" }, line, area),
    area,
    stored: () => storedText(world(), area.value),
    // The World changed under the box (an entry renamed): it reads the links again, unless the
    // author is typing in it.
    refresh() {
      if (document.activeElement === area) return;
      area.value = shownText(world(), value());
      draw();
    },
  };
}

// A stored text as words to read, each link a link to its entry (a click, or Enter on it); a link
// to no entry stays as its words.
export function linkedWords(world, stored, follow) {
  const text = String(stored ?? "");
  const out = [];
  let at = 0;
  for (const link of textLinks(world, text)) {
    out.push(text.slice(at, link.start));
    const words = link.label ?? link.entry?.name ?? link.target;
    out.push(link.entry ? el("a", { href: "#", class: "entry-text-link", "data-entry": link.entry.id, title: `Go to “${link.entry.name}”`,
      onclick: (e) => { e.preventDefault(); follow(link.entry); } }, words) : words);
    at = link.end;
  }
  out.push(text.slice(at));
  return out.filter((part) => part !== "");
}
