// What the room's bar holds: the room's own commands and the panels, grouped the way an author
// looks for them, and the sheet of every keyboard shortcut (F1), drawn from the same lists.
import { el } from "../form.js";
import { kindLabel } from "../editor/blocks.js";
import { blockKeys, markKeys } from "../editor/editor.js";

// The bar's menus, in order. A panel names its menu with `menu`; one that names none goes where
// this table puts its title, or under Tools. A menu named by a panel and not listed here goes
// before Help.
export const kMenus = ["Book", "Edit", "Design", "View", "Export", "Tools", "Help"];
const kPanelMenus = {
  Drafts: "Book", Snapshots: "Book", Backups: "Book", Branches: "Book", Templates: "Book", Import: "Book", "Launch plan": "Book",
  Preview: "View", Print: "Export", Export: "Export", Sources: "Tools", Fonts: "Tools", "Ambient sound": "Tools",
};

export const shortcut = (key) => key.replace("Mod", "Ctrl").replaceAll("-", "+").replace(/\+([a-z])$/, (_, c) => `+${c.toUpperCase()}`);

// A panel's key: Ctrl+Alt+ its own key, or its place in the list (1 to 9).
export function panelKey(panel, index) {
  if (panel.key) return `Ctrl+Alt+${panel.key.replace(/^(Key|Digit)/, "")}`;
  return index < 9 ? `Ctrl+Alt+${index + 1}` : "";
}

// The panel that Ctrl+Alt and a key opens: the panel at that place in the list (1 to 9), or the
// panel whose own key it is.
export function panelForKey(panels, e) {
  if (!(e.ctrlKey || e.metaKey) || !e.altKey) return null;
  if (/^Digit[1-9]$/.test(e.code) && panels[e.code.slice(5) - 1]) return panels[e.code.slice(5) - 1];
  return panels.find((panel) => panel.key === e.code) || null;
}

// `room` gives the commands: close, save, showDetails, toggleFind, addSection, insertFootnote,
// insertEndnote, undo, redo, exportPrintPdf, showPanel, showShortcuts, focusBinder.
export function roomMenus(room, panels) {
  const menus = new Map(kMenus.map((name) => [name, []]));
  const add = (name, item) => {
    if (!menus.has(name)) {
      const help = [...menus.entries()].filter(([key]) => key === "Help");
      menus.delete("Help");
      menus.set(name, []);
      for (const [key, value] of help) menus.set(key, value);
    }
    menus.get(name).push(item);
  };
  add("Book", { label: "Book details…", id: "book-details", run: () => room.showDetails() });
  add("Book", { label: "Save", shortcut: "Ctrl+S", id: "save-book", run: () => room.save(true) });
  if (room.openWorld) add("Book", { label: "The World…", id: "world-menu", title: "The book’s World: its encyclopedia, calendar and maps",
    run: () => room.showWorld() });
  if (room.openWorld) {
    add("Book", { label: "The World beside the text", id: "world-beside-menu",
      title: "A second window with the World’s entries, to read while you write", run: () => room.worldBeside.open() });
    add("Book", { label: "Close the World beside the text", id: "world-beside-close", run: () => room.worldBeside.close() });
  }
  add("Book", { separator: true });
  add("Edit", { label: "Undo", shortcut: "Ctrl+Z", run: () => room.undo() });
  add("Edit", { label: "Redo", shortcut: "Ctrl+Y", run: () => room.redo() });
  add("Edit", { separator: true });
  add("Edit", { label: "Find and replace…", shortcut: "Ctrl+F", id: "find-open", run: () => room.toggleFind(true) });
  add("Edit", { label: "Find in the whole book…", shortcut: "Ctrl+Shift+F", run: () => room.toggleFind(true, "book") });
  add("Edit", { separator: true });
  add("Edit", { label: "Add a chapter", shortcut: "Ctrl+Shift+N", run: () => room.addSection("chapter") });
  add("Edit", { label: "Insert a footnote at the cursor", shortcut: "Ctrl+Alt+F", id: "insert-footnote",
    run: () => room.insertFootnote() });
  add("Edit", { label: "Insert an endnote at the cursor", shortcut: "Ctrl+Alt+Shift+F", id: "insert-endnote",
    run: () => room.insertEndnote() });
  add("Edit", { label: "Go to the outline", shortcut: "F6", run: () => room.focusBinder() });
  add("Export", { label: "Print PDF…", id: "export-print-pdf", title: "Typeset the book for print and save it as a PDF",
    run: () => room.exportPrintPdf() });
  panels.forEach((panel, i) => {
    const name = panel.menu || kPanelMenus[panel.title] || "Tools";
    add(name, { label: panel.docked ? panel.title : `${panel.title}…`, shortcut: panelKey(panel, i),
      run: () => room.showPanel(panel) });
  });
  add("Book", { separator: true });
  add("Book", { label: "Back to the shelf", title: "Saves first", id: "back-to-shelf", run: () => room.close() });
  add("Help", { label: "Keyboard shortcuts", shortcut: "F1", id: "show-shortcuts", run: () => room.showShortcuts() });
  return [...menus.entries()].map(([name, items]) => ({ name, items: trimSeparators(items) }));
}

function trimSeparators(items) {
  const out = [];
  for (const item of items) if (!item.separator || (out.length && !out[out.length - 1].separator)) out.push(item);
  while (out.length && out[out.length - 1].separator) out.pop();
  return out;
}

// Every shortcut of the room, in groups; the panels' from the list the bar is built from.
export function shortcutGroups(panels) {
  return [
    ["The room", [["F10", "The menu bar"], ["F6 / Shift+F6", "Next / previous area: outline, text, inspector, docked panel"],
      ["Ctrl+S", "Save now"], ["Ctrl+F", "Find and replace in this chapter"], ["Ctrl+Shift+F", "Find and replace in the whole book"],
      ["F1 or Ctrl+/", "This list"], ["Escape", "Close the find bar, a menu or a dialog"]]],
    ["Outline", [["Ctrl+Shift+N", "Add a chapter after the selected section"], ["↑ / ↓", "Previous / next section"],
      ["Alt+↑ / Alt+↓", "Move the section up / down"], ["F2", "Rename"], ["Delete", "Delete (asks first)"],
      ["Enter", "Go to the text"]]],
    ["Text", [["Ctrl+Z", "Undo"], ["Ctrl+Y or Ctrl+Shift+Z", "Redo"],
      ...Object.entries(markKeys).map(([mark, key]) => [shortcut(key), kindLabel(mark)]),
      ...Object.entries(blockKeys).map(([kind, list]) => [list.map(([key]) => shortcut(key)).join(" / "), kindLabel(kind)]),
      ["Ctrl+Home / Ctrl+End", "Start / end of the chapter"]]],
    ["Find", [["Enter", "Next match"], ["Shift+Enter", "Previous match"]]],
    ["Panels", panels.map((panel, i) => [panelKey(panel, i), panel.title]).filter(([key]) => key)],
  ];
}

// "Ctrl+Shift+2 / Ctrl+Shift+3" as one key each, so that a long pair of keys goes on two lines
// instead of taking the width its description needs.
function chords(keys) {
  return keys.split(/( \/ | or )/).map((part, i) => (i % 2 ? part : el("kbd", {}, part)));
}

export function shortcutSheet(panels) {
  const dialog = el("dialog", { class: "shortcuts", "aria-label": "Keyboard shortcuts" });
  const groups = shortcutGroups(panels).map(([name, rows]) => el("section", {}, el("h3", {}, name),
    el("dl", {}, ...rows.flatMap(([key, what]) => [el("dt", {}, ...chords(key)), el("dd", {}, what)]))));
  const list = el("div", { class: "shortcut-list" }, el("div", { class: "shortcut-groups" }, ...groups));
  dialog.append(el("h2", {}, "Keyboard shortcuts"), list,
    el("button", { type: "button", class: "close", onclick: () => dialog.close() }, "Close"));
  dialog.addEventListener("close", () => dialog.remove());
  return dialog;
}
