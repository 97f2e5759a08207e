// The suggestions for a misspelt word, on right-click or F7: a small menu beside the word with
// the checker's suggestions (`spelling_suggestions`), "Add to my words" and "Leave it". Arrow
// keys move, Enter takes, Escape closes; the text gets the keyboard back.
import { spelling } from "./spelling.js";

const sorvel = window.__SORVEL__;
let open = null;

function close(view) {
  open?.remove();
  open = null;
  document.body.dataset.spellingMenu = "closed";
  view.focus();
}

function item(label, run) {
  const button = document.createElement("button");
  button.type = "button";
  button.setAttribute("role", "menuitem");
  button.textContent = label;
  button.addEventListener("click", run);
  return button;
}

export async function openSuggestions(view, hit, at) {
  if (open) close(view);
  const menu = document.createElement("div");
  menu.className = "spelling-menu";
  menu.setAttribute("role", "menu");
  menu.setAttribute("aria-label", `Spelling of “${hit.word}”`);
  menu.style.left = `${Math.min(at.left, window.innerWidth - 260)}px`;
  menu.style.top = `${Math.min(at.top + 4, window.innerHeight - 320)}px`;
  open = menu;
  document.body.append(menu);
  const note = document.createElement("p");
  note.textContent = "Looking for suggestions…";
  menu.append(note);

  let words = [];
  try {
    words = await sorvel.invoke("spelling_suggestions", { word: hit.word, language: spelling.language });
  } catch (error) {
    note.textContent = String(error);
  }
  if (open !== menu) return;
  const replace = (word) => () => {
    const { state } = view;
    if (state.doc.textBetween(hit.from, hit.to) === hit.word) view.dispatch(state.tr.insertText(word, hit.from, hit.to));
    close(view);
  };
  note.textContent = words.length ? "" : "No suggestions.";
  if (!words.length) note.hidden = false; else note.hidden = true;
  const items = words.map((word) => item(word, replace(word)));
  items.push(item("Add to my words", async () => {
    close(view);
    await spelling.addWord(hit.word, spelling.book);
  }));
  items.push(item("Leave it", () => close(view)));
  menu.append(...items);
  document.body.dataset.spellingSuggestions = words.join("|");
  document.body.dataset.spellingMenu = "open";
  items[0].focus();
  menu.addEventListener("keydown", (event) => {
    const at = items.indexOf(document.activeElement);
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const next = (at + (event.key === "ArrowDown" ? 1 : items.length - 1)) % items.length;
      items[next].focus();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      close(view);
    }
  });
  menu.addEventListener("focusout", (event) => {
    if (open === menu && !menu.contains(event.relatedTarget)) setTimeout(() => { if (open === menu && !menu.contains(document.activeElement)) close(view); }, 0);
  });
}
