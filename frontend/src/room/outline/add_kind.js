// The outline's choice of the kind of section "Add" makes. A list the page draws itself, not a
// <select>: the web view's own pop-up list opens below the control whatever room the screen has,
// and the control sits at the foot of the outline, so at the foot of the screen once a long
// outline is scrolled. This one opens upwards when there is no room below.
import { el } from "../form.js";
import { sectionKinds, sectionLabel } from "./outline.js";
import { placeList } from "../place_list.js";

export function addKindControl() {
  let chosen = 0;
  const button = el("button", { type: "button", class: "kind-button add-kind", "aria-haspopup": "listbox",
    "aria-expanded": "false", "aria-label": "Kind of section to add", title: "Kind of section to add" });
  const list = el("ul", { id: "add-kinds", role: "listbox", tabindex: "-1", class: "kind-list", hidden: true,
    "aria-label": "Kind of section to add" },
    ...sectionKinds.map((kind, i) => el("li", { id: `add-kind-${i}`, role: "option", "data-kind": kind }, sectionLabel({ kind }))));
  const options = [...list.children];
  const show = (i) => {
    chosen = Math.max(0, Math.min(options.length - 1, i));
    button.textContent = options[chosen].textContent;
    options.forEach((option, n) => option.setAttribute("aria-selected", String(n === chosen)));
    list.setAttribute("aria-activedescendant", options[chosen].id);
  };
  show(0);
  const isOpen = () => !list.hidden;
  const close = (refocus = true) => {
    list.hidden = true;
    button.setAttribute("aria-expanded", "false");
    if (refocus) button.focus();
  };
  const open = () => {
    list.hidden = false;
    button.setAttribute("aria-expanded", "true");
    placeList(list);
    list.focus();
  };
  const step = (key) => ({ ArrowDown: chosen + 1, ArrowUp: chosen - 1, Home: 0, End: options.length - 1 })[key];

  button.addEventListener("click", () => (isOpen() ? close() : open()));
  button.addEventListener("keydown", (event) => {
    if (event.altKey && (event.key === "ArrowDown" || event.key === "ArrowUp")) {
      event.preventDefault();
      open();
    } else if (step(event.key) !== undefined && !event.ctrlKey && !event.altKey) {
      event.preventDefault();
      show(step(event.key));
    }
  });
  list.addEventListener("keydown", (event) => {
    if (event.key === "Enter" || event.key === " " || event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      close();
    } else if (event.key === "Tab") {
      close(false);
    } else if (step(event.key) !== undefined) {
      event.preventDefault();
      show(step(event.key));
    }
  });
  list.addEventListener("mousedown", (event) => event.preventDefault());
  list.addEventListener("click", (event) => {
    const option = event.target.closest?.('[role="option"]');
    if (!option) return;
    show(options.indexOf(option));
    close();
  });
  const place = el("div", { class: "section-kind add-kind-choice" }, button, list);
  place.addEventListener("focusout", (event) => { if (!place.contains(event.relatedTarget)) close(false); });
  return { element: place, get value() { return sectionKinds[chosen]; } };
}
