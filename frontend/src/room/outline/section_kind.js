// The inspector's choice of what a section is: a chapter, a part, front matter or back matter
// (an import may take a prologue for a chapter, or a part page for a chapter of its own).
//
// A list the page draws itself, not a <select>: a choice redraws the inspector, and the web
// view's own pop-up list can outlive the control it belongs to, which takes the page down with it.
import { el } from "../form.js";
import { placeList } from "../place_list.js";

const kKinds = [["chapter", "Chapter"], ["Part", "Part (a divider page)"], ["front_matter", "Front matter"], ["back_matter", "Back matter"]];

// The kind reached by a key from `at` (an index of kKinds), or -1 for a key that moves nothing:
// the arrows, Home and End, or a letter (the next kind whose words start with it).
function moved(at, key) {
  const last = kKinds.length - 1;
  if (key === "ArrowDown" || key === "ArrowRight") return Math.min(last, at + 1);
  if (key === "ArrowUp" || key === "ArrowLeft") return Math.max(0, at - 1);
  if (key === "Home" || key === "PageUp") return 0;
  if (key === "End" || key === "PageDown") return last;
  if (key.length !== 1 || key === " ") return -1;
  const letter = key.toLowerCase();
  for (let step = 1; step <= kKinds.length; ++step) {
    const i = (at + step) % kKinds.length;
    if (kKinds[i][1].toLowerCase().startsWith(letter)) return i;
  }
  return -1;
}

// `onKind(kind)` answers false when the book does not take the kind: the control shows the
// section's own again, keeping the keyboard.
export function kindControl(section, onKind) {
  if (section.kind === "Volume") return null;
  let shown = Math.max(0, kKinds.findIndex(([value]) => value === section.kind));
  let passing = false;  // moved by keys, not yet chosen
  const button = el("button", { type: "button", id: "section-kind", class: "kind-button", "aria-haspopup": "listbox", "aria-expanded": "false",
    "aria-labelledby": "section-kind-label section-kind" });
  const list = el("ul", { id: "section-kinds", role: "listbox", tabindex: "-1", class: "kind-list",
    "aria-labelledby": "section-kind-label", hidden: true },
    ...kKinds.map(([value, words], i) => el("li", { id: `section-kind-${i}`, role: "option", "data-kind": value }, words)));
  const options = [...list.children];
  const show = (i) => {
    shown = i;
    button.textContent = kKinds[i][1];
    options.forEach((option, n) => option.setAttribute("aria-selected", String(n === i)));
    list.setAttribute("aria-activedescendant", options[i].id);
  };
  show(shown);
  const isOpen = () => !list.hidden;
  const close = () => {
    list.hidden = true;
    button.setAttribute("aria-expanded", "false");
  };
  const open = () => {
    list.hidden = false;
    button.setAttribute("aria-expanded", "true");
    placeList(list);
    list.focus();
  };
  // A choice: applied once the list is closed and the keyboard is back on the button.
  const choose = (i) => {
    passing = false;
    show(i);
    if (isOpen()) {
      button.focus();
      close();
    }
    if (kKinds[i][0] !== section.kind && onKind(kKinds[i][0]) === false) putBack();
  };
  const putBack = () => {
    passing = false;
    show(Math.max(0, kKinds.findIndex(([value]) => value === section.kind)));
  };

  // An arrow, Home, End or a letter shows a kind without choosing it.
  const pass = (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const to = moved(shown, event.key);
    if (to < 0) return;
    event.preventDefault();
    passing = true;
    show(to);
  };

  // A click, or Space, opens the list or closes it.
  button.addEventListener("click", () => (isOpen() ? close() : open()));
  button.addEventListener("keydown", (event) => {
    if (event.altKey && (event.key === "ArrowDown" || event.key === "ArrowUp")) {
      event.preventDefault();
      open();
    } else if (event.key === "Enter") {
      event.preventDefault();
      if (passing) choose(shown);
      else open();
    } else if (event.key === "Escape" && passing) {
      event.preventDefault();
      event.stopPropagation();
      putBack();
    } else {
      pass(event);
    }
  });
  list.addEventListener("keydown", (event) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      choose(shown);
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      button.focus();
      close();
      putBack();
    } else if (event.key === "Tab") {
      close();  // the focus goes on; leaving applies what was passed
    } else {
      pass(event);
    }
  });
  // The list keeps the keyboard while it is clicked; a click on a kind chooses it.
  list.addEventListener("mousedown", (event) => event.preventDefault());
  list.addEventListener("click", (event) => {
    const option = event.target.closest?.('[role="option"]');
    if (option) choose(options.indexOf(option));
  });
  const field = el("div", { class: "field field-choice section-kind" },
    el("label", { id: "section-kind-label", for: "section-kind", title: "What this section is in the book" }, "Kind of section"), button, list);
  // Leaving the control (Tab, a click elsewhere) closes the list and applies a kind passed by keys.
  field.addEventListener("focusout", (event) => {
    if (field.contains(event.relatedTarget)) return;
    close();
    if (passing && field.isConnected) choose(shown);
  });
  return field;
}
