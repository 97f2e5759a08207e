// The book's World as the chapter meets it: the names and other names of its entries are never
// marked as misspelt, and where the text names an entry, the text's context menu (or Ctrl+Enter)
// goes to that entry in the World.
import { el } from "../form.js";
import { spelling } from "../spelling/spelling.js";
import { wordIndex, worldWords } from "../../world/entries/wiki_links.js";

const sorvel = window.__SORVEL__;

export class WorldNames {
  constructor(room) {
    this.room = room;
    this.entries = [];
  }

  // Reads the book's World again (at the start, and back from the World screen).
  async load() {
    try {
      const lookup = await sorvel.invoke("world_for_book", { projectPath: this.room.path });
      this.entries = lookup?.world?.entities ?? [];
      await spelling.setWorldWords(worldWords(lookup?.world));
    } catch {
      this.entries = [];
    }
  }

  // The entry the text names where the cursor stands (or at `pos`, where the pointer is), or by the
  // words selected: { entry, name }.
  at(state, pos = null) {
    const selection = state.selection;
    const inside = pos === null || (!selection.empty && selection.from <= pos && pos <= selection.to);
    const $from = inside ? selection.$from : state.doc.resolve(pos);
    const $to = inside ? selection.$to : $from;
    const empty = inside ? selection.empty : true;
    if (!$from.parent.isTextblock || $from.parent !== $to.parent) return null;
    const block = $from.parent;
    const text = block.textBetween(0, block.content.size, undefined, "\ufffc");
    const from = $from.parentOffset, to = $to.parentOffset;
    const names = this.entries.flatMap((entry) => [entry.name, ...(entry.aliases ?? [])]
      .map((n) => String(n ?? "").trim()).filter(Boolean).map((name) => ({ entry, name })))
      .sort((a, b) => b.name.length - a.name.length);
    for (const found of names) {
      if (!empty) {
        if (text.slice(from, to).trim() === found.name) return found;
        continue;
      }
      for (let at = wordIndex(text, found.name); at >= 0; at = wordIndex(text, found.name, at + 1))
        if (at <= from && from <= at + found.name.length) return found;
    }
    return null;
  }

  // Ctrl+Enter in the text: the entry named at the cursor, in the World. False when none is.
  goFromKeys() {
    const found = this.room.view ? this.at(this.room.view.state) : null;
    if (!found) return false;
    this.go(found);
    return true;
  }

  // The words say what is under way only while it is.
  async go(found) {
    const words = `Opening “${found.entry.name}” in the World…`;
    this.room.status(words);
    await this.room.showWorld(found.entry.id);
    if (this.room.statusSaved.textContent === words) this.room.status("");
  }

  // The text's context menu where it names an entry: "Go to … in the World" (with "Add to the
  // index" for selected words, as the index's own menu offers). Answers whether it was shown.
  menu(event, addToIndex) {
    const view = this.room.view;
    if (event.defaultPrevented || !view || !this.room.openWorld) return false;
    const pointed = event.clientX || event.clientY ? view.posAtCoords({ left: event.clientX, top: event.clientY })?.pos ?? null : null;
    const found = this.at(view.state, pointed);
    if (!found) return false;
    event.preventDefault();
    document.querySelector(".world-name-menu")?.remove();
    const menu = el("div", { class: "spelling-menu world-name-menu", role: "menu", "aria-label": `“${found.name}”` });
    const close = () => { menu.remove(); document.body.dataset.worldNameMenu = "closed"; };
    const items = [el("button", { type: "button", role: "menuitem", id: "go-to-world-entry", onclick: () => { close(); this.go(found); } },
      `Go to “${found.entry.name}” in the World`)];
    if (!view.state.selection.empty)
      items.push(el("button", { type: "button", role: "menuitem", onclick: () => { close(); addToIndex(this.room); } }, "Add to the index"));
    menu.append(...items);
    const head = view.coordsAtPos(view.state.selection.head);
    menu.style.left = `${Math.min(event.clientX || head.left, window.innerWidth - 280)}px`;
    menu.style.top = `${Math.min((event.clientY || head.bottom) + 4, window.innerHeight - 80)}px`;
    menu.addEventListener("keydown", (e) => {
      const at = items.indexOf(document.activeElement);
      if (e.key === "Escape") { e.preventDefault(); e.stopPropagation(); close(); view.focus(); }
      else if (e.key === "ArrowDown" || e.key === "ArrowUp") {
        e.preventDefault();
        items[(at + (e.key === "ArrowDown" ? 1 : items.length - 1)) % items.length].focus();
      }
    });
    menu.addEventListener("focusout", (e) => { if (!menu.contains(e.relatedTarget)) setTimeout(() => { if (!menu.contains(document.activeElement)) close(); }, 0); });
    document.body.append(menu);
    document.body.dataset.worldNameMenu = "open";
    items[0].focus();
    return true;
  }
}
