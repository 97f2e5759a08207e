// The room's application bar: a row of menus, each a button that opens a list of commands, so
// that every command of the room fits one row at any window width. Keys as desktop menus take
// them: F10 reaches the bar, ← and → go between menus, ↓, Enter or Space open one, ↑ and ↓ go
// through its commands, Enter runs one, Escape closes it and Tab leaves the bar.
import { el } from "../form.js";

// `menus`: [{ name, items: [{ label, run, shortcut?, id?, title?, separator? }] }], in the bar's
// order. Menus without commands are left out.
// `afterCommand` is called when a command leaves the focus nowhere (in its closed menu).
// When the input of an event happened, on the clock of performance.now() (the time it was handled
// when the event's own time cannot be on that clock).
function clickedAt(event) {
  const now = performance.now();
  return event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
}

export class AppBar {
  constructor(menus, { afterCommand } = {}) {
    this.menus = menus;
    this.afterCommand = afterCommand;
    this.element = el("div", { class: "app-bar", role: "menubar", "aria-label": "Commands" });
    this.open = null;  // { button, list } of the menu shown
    this.outside = (e) => { if (this.open && !this.element.contains(e.target)) this.close(false); };
    document.addEventListener("pointerdown", this.outside, true);
    this.draw();
  }

  destroy() { document.removeEventListener("pointerdown", this.outside, true); }

  draw() {
    this.buttons = [];
    this.element.replaceChildren();
    for (const menu of this.menus) {
      if (!menu.items.some((item) => !item.separator)) continue;
      const button = el("button", { type: "button", class: "menu-button", role: "menuitem", "aria-haspopup": "menu",
        "aria-expanded": "false", tabindex: this.buttons.length ? "-1" : "0", "data-menu": menu.name }, menu.name);
      const list = el("div", { class: "menu", role: "menu", "aria-label": menu.name, hidden: true });
      for (const item of menu.items) {
        if (item.separator) { list.append(el("hr", { role: "separator" })); continue; }
        const entry = el("button", { type: "button", role: "menuitem", tabindex: "-1", id: item.id, title: item.title },
          el("span", { class: "menu-label" }, item.label),
          item.shortcut ? el("kbd", { class: "menu-key" }, item.shortcut) : "");
        entry.addEventListener("click", () => {
          this.close(false);
          item.run();
          const at = document.activeElement;
          if (!at || at === document.body || list.contains(at)) this.afterCommand?.();
        });
        list.append(entry);
      }
      button.addEventListener("click", (e) => {
        if (this.open?.button !== button) return this.show(button, list, 0);
        // A click made before the menu could be seen is a second try at opening it, not a wish to
        // close it: while the page is busy (as right after docking a panel) both clicks arrive
        // together, and the second would take away the menu the first opened.
        if (clickedAt(e) >= (this.open.seenAt ?? Infinity)) this.close(true);
      });
      button.addEventListener("keydown", (e) => this.buttonKey(e, button, list));
      list.addEventListener("keydown", (e) => this.menuKey(e, button, list));
      this.buttons.push(button);
      this.element.append(el("div", { class: "menu-holder" }, button, list));
    }
  }

  // F10: the first menu (or the one last used), ready for the arrow keys.
  focus() { (this.buttons.find((b) => b.tabIndex === 0) || this.buttons[0])?.focus(); }

  entries(list) { return [...list.querySelectorAll("button[role=menuitem]")]; }

  show(button, list, at) {
    if (this.open && this.open.button !== button) this.close(false);
    const open = (this.open = { button, list, seenAt: undefined });
    requestAnimationFrame(() => setTimeout(() => { open.seenAt = performance.now(); }, 0));
    this.rove(button);
    button.setAttribute("aria-expanded", "true");
    list.hidden = false;
    // A menu near the window's right edge opens leftwards, so that all of it is in the window.
    list.style.left = "0";
    list.style.right = "auto";
    if (list.getBoundingClientRect().right > window.innerWidth - 4) {
      list.style.left = "auto";
      list.style.right = "0";
    }
    const entries = this.entries(list);
    entries[(at + entries.length) % entries.length]?.focus();
  }

  close(refocus) {
    if (!this.open) return;
    const { button, list } = this.open;
    this.open = null;
    list.hidden = true;
    button.setAttribute("aria-expanded", "false");
    if (refocus) button.focus();
  }

  // One stop of the Tab order: the menu last reached.
  rove(button) { for (const b of this.buttons) b.tabIndex = b === button ? 0 : -1; }

  neighbour(button, step) {
    const i = this.buttons.indexOf(button);
    return this.buttons[(i + step + this.buttons.length) % this.buttons.length];
  }

  buttonKey(e, button, list) {
    if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
      e.preventDefault();
      const next = this.neighbour(button, e.key === "ArrowRight" ? 1 : -1);
      this.rove(next);
      next.focus();
    } else if (e.key === "ArrowDown" || e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      this.show(button, list, 0);
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      this.show(button, list, -1);
    } else if (e.key === "Home" || e.key === "End") {
      e.preventDefault();
      const to = this.buttons[e.key === "Home" ? 0 : this.buttons.length - 1];
      this.rove(to);
      to.focus();
    }
  }

  menuKey(e, button, list) {
    const entries = this.entries(list);
    const at = entries.indexOf(document.activeElement);
    const go = (i) => { e.preventDefault(); entries[(i + entries.length) % entries.length].focus(); };
    if (e.key === "ArrowDown") go(at + 1);
    else if (e.key === "ArrowUp") go(at - 1);
    else if (e.key === "Home") go(0);
    else if (e.key === "End") go(-1);
    else if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
      e.preventDefault();
      const next = this.buttons.length > 1 ? this.neighbour(button, e.key === "ArrowRight" ? 1 : -1) : button;
      const holder = next.parentElement;
      this.show(next, holder.querySelector(".menu"), 0);
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      this.close(true);
    } else if (e.key === "Tab") this.close(false);
  }
}
