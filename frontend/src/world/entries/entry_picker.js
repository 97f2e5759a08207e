// Choosing an entry by typing any part of its name (or of one of its other names): the entries
// that hold what is typed are listed under the field, those whose name begins with it first, then
// by name. ↓ and ↑ go through the list, Enter or a click takes one; a name typed whole is taken
// as it stands. At hundreds of entries a plain list cannot be gone through; this one is searched.
import { el } from "../dom.js";

const folded = (text) => String(text ?? "").normalize("NFC").toLocaleLowerCase().replace(/\s+/g, " ").trim();
const byName = (a, b) => String(a.name ?? "").localeCompare(String(b.name ?? "")) || String(a.id).localeCompare(String(b.id));

// The entries that answer `query`, in the order they are offered.
export function entryChoices(entities, query, exclude = new Set()) {
  const q = folded(query);
  const candidates = (entities ?? []).filter((e) => e?.id && !exclude.has(e.id));
  if (!q) return [...candidates].sort(byName);
  const scored = [];
  for (const entry of candidates) {
    const names = [entry.name, ...(entry.aliases ?? [])].map(folded);
    if (!names.some((n) => n.includes(q))) continue;
    scored.push({ entry, starts: names.some((n) => n.startsWith(q)) ? 0 : 1 });
  }
  return scored.sort((a, b) => a.starts - b.starts || byName(a.entry, b.entry)).map((s) => s.entry);
}

// The one entry whose name is `text` (letter case and spacing aside), or null.
export function entryNamed(entities, text, exclude = new Set()) {
  const q = folded(text);
  if (!q) return null;
  const found = (entities ?? []).filter((e) => e?.id && !exclude.has(e.id) && folded(e.name) === q);
  return found.length === 1 ? found[0] : null;
}

// `entities()` gives the entries to choose from (read each time, so the list follows the World);
// `onPick(entry)` hears of every choice. The picker's `value` is the chosen entry's id ("" when
// none is chosen).
export function entryPicker({ id, label, placeholder = "Type a name…", entities, exclude = () => new Set(), onPick = () => {},
  limit = 12 }) {
  const input = el("input", { type: "text", id, autocomplete: "off", role: "combobox", "aria-label": label,
    "aria-autocomplete": "list", "aria-expanded": "false", "aria-controls": `${id}-list`, placeholder });
  const list = el("ul", { class: "entry-choices", id: `${id}-list`, role: "listbox", "aria-label": label, hidden: true });
  let shown = [];
  let active = -1;
  let chosen = "";

  function pick(entry) {
    chosen = entry.id;
    input.value = entry.name || "Unnamed entry";
    close();
    onPick(entry);
  }
  function close() {
    list.hidden = true;
    input.setAttribute("aria-expanded", "false");
    input.removeAttribute("aria-activedescendant");
  }
  function draw() {
    const all = entryChoices(entities(), input.value, exclude());
    shown = all.slice(0, limit);
    active = shown.length ? Math.min(Math.max(active, 0), shown.length - 1) : -1;
    list.replaceChildren(...shown.map((entry, i) => el("li", { role: "option", id: `${id}-option-${i}`,
      class: i === active ? "active" : null, "aria-selected": String(i === active),
      onmousedown: (e) => { e.preventDefault(); pick(entry); } },
    entry.name || "Unnamed entry", entry.kind ? el("span", { class: "hint" }, ` ${entry.kind}`) : null)),
    all.length > shown.length ? el("li", { class: "hint", role: "presentation" }, `${all.length - shown.length} more: type more of the name.`) : null,
    shown.length ? null : el("li", { class: "hint", role: "presentation" }, "No entry has that name."));
    list.hidden = false;
    input.setAttribute("aria-expanded", "true");
    if (active >= 0) input.setAttribute("aria-activedescendant", `${id}-option-${active}`);
    document.body.dataset.entryChoices = shown.map((e) => e.name).join("|");
  }

  input.addEventListener("input", () => {
    const named = entryNamed(entities(), input.value, exclude());
    chosen = named?.id ?? "";
    active = 0;
    draw();
  });
  input.addEventListener("focus", () => { if (!chosen) draw(); });
  input.addEventListener("blur", () => close());
  input.addEventListener("keydown", (e) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      if (list.hidden) { draw(); return; }
      active = Math.min(shown.length - 1, Math.max(0, active + (e.key === "ArrowDown" ? 1 : -1)));
      draw();
    } else if (e.key === "Enter" && !list.hidden && shown[active]) {
      e.preventDefault();
      pick(shown[active]);
    } else if (e.key === "Escape" && !list.hidden) {
      e.preventDefault();
      e.stopPropagation();
      close();
    }
  });

  return {
    node: el("span", { class: "entry-picker" }, input, list),
    input,
    get value() { return chosen; },
    clear() { chosen = ""; input.value = ""; close(); },
    focus() { input.focus(); },
  };
}

// A search field that narrows a list of entries (`select`) to those whose names hold what is
// typed, the first of them chosen: a long list is searched by any part of a name, spaces and
// all, which the list's own type-ahead cannot do. `optionWords(entry)` gives an option's words;
// `blank`, when given, is the words of a first option that chooses none (kept while nothing is typed).
export function searchedSelect({ id, label: fieldLabel, select, entities, exclude = () => new Set(),
  optionWords = (e) => e.name || "Unnamed entry", blank = "" }) {
  const search = el("input", { type: "search", id, autocomplete: "off", "aria-label": fieldLabel, placeholder: "Find by name…",
    "aria-controls": select.id });
  const draw = () => {
    const query = search.value;
    const found = entryChoices(entities(), query, exclude());
    const before = select.value;
    select.replaceChildren(...(blank && !query.trim() ? [el("option", { value: "" }, blank)] : []),
      ...found.map((e) => el("option", { value: e.id }, optionWords(e))));
    if (query.trim()) select.value = found[0]?.id ?? "";
    else if ([...select.options].some((o) => o.value === before)) select.value = before;
    document.body.dataset.entryChoices = found.map((e) => e.name).join("|");
  };
  search.addEventListener("input", draw);
  // Enter in the field takes the first found, as if it had been chosen in the list.
  search.addEventListener("keydown", (e) => {
    if (e.key === "Enter" && search.value.trim()) { e.preventDefault(); select.focus(); }
  });
  return { node: search, redraw: draw };
}
