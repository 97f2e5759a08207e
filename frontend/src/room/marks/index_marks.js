// Index terms marked in the text: the selected words carry the new mark's id (the `indexRef` of
// their runs), and the book's apparatus gains the mark with its term and sub-entry, so the
// printed index lists the page the words fall on. From the toolbar's "Index" button or the
// text's context menu, "Add to the index".
import { schema } from "../editor/schema.js";
import { callsTwinned, cutAt } from "../editor/sign_calls.js";
import { newId } from "../ids.js";
import { el } from "../../ui/panel-kit.js";
import { refusalWords } from "../../ui/refusal-words.js";

// The term (the selected words to begin with) and an optional sub-entry; null when cancelled.
function askTerm(selected) {
  return new Promise((resolve) => {
    const before = document.activeElement;
    const term = el("input", { type: "text", class: "ask-answer", id: "index-term", autocomplete: "off" });
    const sub = el("input", { type: "text", class: "ask-answer", id: "index-subentry", autocomplete: "off" });
    term.value = selected;
    const dialog = el("dialog", { class: "ask", "aria-label": "Add to the index" });
    const form = el("form", { method: "dialog" },
      el("h2", {}, "Add to the index"),
      el("label", {}, el("span", {}, "Index term"), term),
      el("label", {}, el("span", {}, "Sub-entry (optional)"), sub),
      el("div", { class: "review-actions" },
        el("button", { type: "submit", class: "primary", value: "ok" }, "Add"),
        el("button", { type: "button", value: "cancel", onclick: () => dialog.close("cancel") }, "Cancel")));
    form.addEventListener("submit", () => { dialog.returnValue = "ok"; });
    dialog.append(form);
    dialog.addEventListener("close", () => {
      dialog.remove();
      if (before?.isConnected) before.focus();
      const entry = term.value.trim();
      resolve(dialog.returnValue === "ok" && entry ? { entry, subentry: sub.value.trim() } : null);
    });
    document.body.append(dialog);
    dialog.showModal();
    term.focus();
    term.select();
    document.body.dataset.indexDialog = "open";
  });
}

// Every run of the range gets the mark's id beside the keys it already carries (its notes,
// citations, style), which one extra mark holds together.
export function markRange(view, from, to, id) {
  const { tr } = view.state, cuts = [];
  view.state.doc.nodesBetween(from, to, (node, pos) => {
    if (node.type === schema.nodes.note_call) {
      tr.setNodeMarkup(pos, null, { ...node.attrs, keys: { ...node.attrs.keys, indexRef: id } });
      return;
    }
    if (!node.isText) return;
    const old = node.marks.find((m) => m.type === schema.marks.extra);
    const keys = { ...(old?.attrs.keys ?? {}), indexRef: id };
    const start = Math.max(from, pos), end = Math.min(to, pos + node.nodeSize);
    tr.addMark(start, end, schema.marks.extra.create({ keys }));
    // A call the mark covers whole keeps apart from one beside it; one it covers only some of reads
    // as the editor joins it, as it cannot be told whether its letters were one call or two.
    if (start === pos && end === pos + node.nodeSize) cuts.push(cutAt(tr, start, true), cutAt(tr, end, true));
  });
  // Two calls of one note side by side, now of the same keys, stay two.
  view.dispatch(callsTwinned(tr, cuts).scrollIntoView());
}

export async function addToIndex(room) {
  const view = room.view;
  if (!view || view.state.selection.empty) {
    room.status("Select the words to index, then choose Add to the index.");
    return;
  }
  const { from, to } = view.state.selection;
  const answer = await askTerm(view.state.doc.textBetween(from, to, " ").replace(/\s+/g, " ").trim());
  document.body.dataset.indexDialog = "closed";
  if (!answer) return view.focus();
  const mark = { id: newId(), entry: answer.entry, seeAlso: [], principal: false };
  if (answer.subentry) mark.subentry = answer.subentry;
  try {
    const { invoke } = window.__SORVEL__;
    const apparatus = await invoke("apparatus_get", { projectPath: room.path });
    apparatus.indexMarks = [...(apparatus.indexMarks ?? []), mark];
    await invoke("apparatus_save", { projectPath: room.path, apparatus });
  } catch (e) {
    room.status(`The index term could not be kept: ${refusalWords(e)}`, "bad");
    return view.focus();
  }
  // The dialog held the keys, so the words are where they were.
  if (room.view === view) {
    markRange(view, from, to, mark.id);
    (room.placedIndexMarks ??= new Map()).set(mark.id, { record: mark, section: room.current, inText: true });
  }
  view.focus();
  const shown = mark.subentry ? `${mark.entry}, ${mark.subentry}` : mark.entry;
  room.status(`\u201C${shown}\u201D is in the index.`);
  document.body.dataset.indexMarked = String(Number(document.body.dataset.indexMarked || 0) + 1);
}

// The text's context menu while words are selected: "Add to the index".
export function indexMenu(room, event) {
  const view = room.view;
  if (event.defaultPrevented || !view || view.state.selection.empty) return;
  event.preventDefault();
  document.querySelector(".index-menu")?.remove();
  const menu = el("div", { class: "spelling-menu index-menu", role: "menu", "aria-label": "Selected words" });
  const close = () => { menu.remove(); document.body.dataset.indexMenu = "closed"; };
  const add = el("button", { type: "button", role: "menuitem", onclick: () => { close(); addToIndex(room); } },
    "Add to the index");
  menu.append(add);
  const x = event.clientX || view.coordsAtPos(view.state.selection.head).left;
  const y = event.clientY || view.coordsAtPos(view.state.selection.head).bottom;
  menu.style.left = `${Math.min(x, window.innerWidth - 260)}px`;
  menu.style.top = `${Math.min(y + 4, window.innerHeight - 80)}px`;
  menu.addEventListener("keydown", (e) => {
    if (e.key === "Escape") { e.preventDefault(); e.stopPropagation(); close(); view.focus(); }
  });
  menu.addEventListener("focusout", (e) => { if (!menu.contains(e.relatedTarget)) setTimeout(() => { if (!menu.contains(document.activeElement)) close(); }, 0); });
  document.body.append(menu);
  document.body.dataset.indexMenu = "open";
  add.focus();
}
