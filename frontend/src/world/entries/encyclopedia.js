// The encyclopedia: the World's entries by kind with a search on the left, the page of the chosen
// entry on the right (its names, texts, facts, properties, relations both ways, pictures, links,
// voice memos, 3-D model and series presence), and a new entry made from a name and a kind. Every
// edit goes into the World through the session; the page is drawn again only when its shape
// changes, so typing never loses the cursor.
import { el, field } from "../dom.js";
import { entryById, groupEntries, newEntry, worldKinds } from "./entries.js";
import { kSuggestedKinds } from "./words.js";
import { entryPage } from "./entry_page.js";

export function mountEncyclopedia(container, context, target) {
  const { session } = context;
  const memory = context.memory ?? {};
  let selected = target ?? memory.entry ?? null;
  let query = "";
  let kind = "";

  const search = el("input", { type: "search", id: "world-search", placeholder: "A name, a word of its text…",
    autocomplete: "off", "aria-label": "Search the entries" });
  const kindFilter = el("select", { id: "world-kind-filter", "aria-label": "Kind of entry" });
  const list = el("nav", { class: "world-entries", "aria-label": "Entries" });
  const count = el("p", { class: "hint", role: "status" });
  const page = el("article", { class: "world-page", id: "world-page", "aria-live": "polite" });
  const addForm = newEntryForm();
  const pagePlace = el("div", { class: "world-page-place", onfocusin: (event) => revealWhole(event.target) }, addForm.node, page);
  container.replaceChildren(el("div", { class: "encyclopedia" },
    el("aside", { class: "world-index" },
      el("div", { class: "world-index-head" }, field("Search", search), field("Kind", kindFilter),
        el("button", { type: "button", id: "world-new-entry", class: "primary", title: "A new entry (Ctrl+Shift+N)",
          onclick: () => showNewEntry() }, "New entry…")),
      count, list),
    pagePlace));

  function drawKinds() {
    const kinds = worldKinds(session.world);
    if (kind && !kinds.includes(kind)) kind = "";
    kindFilter.replaceChildren(el("option", { value: "" }, "Every kind"),
      ...kinds.map((k) => el("option", { value: k }, k)));
    kindFilter.value = kind;
  }

  function drawList() {
    const groups = groupEntries(session.world, query, kind);
    const shown = groups.reduce((n, g) => n + g.entries.length, 0);
    const all = session.world.entities?.length ?? 0;
    count.textContent = all === 0 ? "No entries yet: start with a person or a place of the book."
      : shown === all ? `${all} ${all === 1 ? "entry" : "entries"}` : `${shown} of ${all} entries`;
    list.replaceChildren(...groups.map((g) => el("section", { class: "world-kind" },
      el("h3", {}, g.heading),
      el("ul", {}, ...g.entries.map((entry) => el("li", {},
        el("button", { type: "button", class: entry.id === selected ? "entry-link selected" : "entry-link",
          "data-entry": entry.id, "aria-current": entry.id === selected ? "page" : null,
          onclick: () => select(entry.id) }, entry.name || "Unnamed entry")))))));
    document.body.dataset.worldEntries = String(all);
  }

  function drawPage(focusId) {
    const entry = selected ? entryById(session.world, selected) : null;
    if (!entry) {
      page.replaceChildren(el("p", { class: "world-empty" }, session.world.entities?.length
        ? "Choose an entry on the left, or make a new one." : "This World has no entries yet. “New entry…” makes the first."));
      delete document.body.dataset.worldPage;
      return;
    }
    page.replaceChildren(...entryPage(entry, { ...context, redraw: drawPage, select }));
    document.body.dataset.worldPage = entry.name;
    if (focusId) document.getElementById(focusId)?.focus();
  }

  function select(id, focusId) {
    // Another entry's page starts at its top, under no line that speaks of the one before.
    if (id !== selected) {
      context.status("");
      pagePlace.scrollTop = 0;
    }
    selected = id;
    memory.entry = id;
    addForm.node.hidden = true;
    drawList();
    drawPage(focusId);
    if (!focusId) list.querySelector(`button[data-entry="${CSS.escape(id)}"]`)?.focus();
  }

  // The form of a new entry: a name and a kind (suggested from the World's own kinds).
  function newEntryForm() {
    const name = el("input", { id: "new-entry-name", autocomplete: "off", required: "" });
    const kindInput = el("input", { id: "new-entry-kind", autocomplete: "off", placeholder: "character, place, thing…" });
    const kinds = el("p", { class: "hint" });
    const said = el("p", { class: "status bad", role: "status" });
    const form = el("form", { class: "new-entry", "aria-label": "A new entry", hidden: true },
      el("h2", {}, "A new entry"), field("Name", name), field("Kind", kindInput), kinds, said,
      el("div", { class: "form-actions" },
        el("button", { type: "submit", class: "primary", id: "new-entry-add" }, "Add the entry"),
        el("button", { type: "button", onclick: () => { form.hidden = true; drawPage(); } }, "Cancel")));
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      if (!name.value.trim()) { said.textContent = "Give the entry a name."; name.focus(); return; }
      const entry = newEntry(kindInput.value, name.value);
      session.change((world) => { world.entities = [...(world.entities ?? []), entry]; });
      select(entry.id, "entry-summary");
      context.status(`“${entry.name}” is in the encyclopedia.`, "ok");
    });
    form.addEventListener("keydown", (e) => { if (e.key === "Escape") { e.preventDefault(); form.hidden = true; drawPage(); } });
    return {
      node: form,
      show() {
        kinds.textContent = `Kinds: ${[...new Set([...worldKinds(session.world), ...kSuggestedKinds])].join(", ")}, or any of your own.`;
        name.value = "";
        kindInput.value = kind;
        said.textContent = "";
        form.hidden = false;
        page.replaceChildren();
        name.focus();
      },
    };
  }

  function showNewEntry() { addForm.show(); }

  search.addEventListener("input", () => { query = search.value; drawList(); });
  kindFilter.addEventListener("change", () => { kind = kindFilter.value; drawList(); });
  // ↑ and ↓ go through the list of entries.
  list.addEventListener("keydown", (e) => {
    if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
    const buttons = [...list.querySelectorAll("button.entry-link")];
    const at = buttons.indexOf(document.activeElement);
    const next = buttons[at + (e.key === "ArrowDown" ? 1 : -1)];
    if (next) { e.preventDefault(); next.focus(); }
  });
  const keys = (e) => {
    if (!container.isConnected || container.closest("[hidden]")) return;
    const mod = e.ctrlKey || e.metaKey;
    if (mod && e.shiftKey && e.key.toLowerCase() === "n") { e.preventDefault(); showNewEntry(); }
    else if (mod && !e.shiftKey && e.key.toLowerCase() === "f") { e.preventDefault(); search.focus(); search.select(); }
  };
  document.addEventListener("keydown", keys, true);

  // Another part of the screen changed the World: the list follows (the page is its own).
  let pending = null;
  const unlisten = session.onChange(() => {
    if (pending) return;
    pending = setTimeout(() => { pending = null; drawKinds(); drawList(); }, 120);
  });

  drawKinds();
  drawList();
  drawPage();
  return {
    unmount() {
      clearTimeout(pending);
      unlisten();
      document.removeEventListener("keydown", keys, true);
    },
  };
}

// A field reached by the keyboard is shown whole, not only its first line: the entry's page
// scrolls just enough (a tall text box would otherwise stop at its caret).
function revealWhole(target) {
  if (target && typeof target.scrollIntoView === "function") target.scrollIntoView({ block: "nearest" });
}
