// The boards an entry is on, and "Add to board…": a card that stands for the entry put on a board
// of the author's choice (or on a new one), which is then shown.
import { el, field } from "../dom.js";
import { addEntryCard, newBoard, placeAfterCards } from "../boards/board_model.js";

const kNewBoard = "";

export function boardsSection(entry, context) {
  const { session } = context;
  const boards = session.world.boards ?? [];
  const holding = boards.filter((b) => (b.nodes ?? []).some((n) => n.kind === "entity" && n.entityId === entry.id));
  const choice = el("select", { id: "entry-board-choice", "aria-label": "The board" },
    ...boards.map((b) => el("option", { value: b.id }, b.name || "Untitled board")), el("option", { value: kNewBoard }, "A new board"));
  const newName = el("input", { id: "entry-board-new-name", autocomplete: "off", value: "People and places", "aria-label": "The new board's name" });
  const newField = field("The new board's name", newName);
  const said = el("p", { class: "status bad", role: "status" });
  const showNewName = () => { newField.hidden = choice.value !== kNewBoard; };
  choice.addEventListener("change", showNewName);
  const add = el("button", { type: "button", id: "entry-board-add", class: "primary" }, "Add the card");
  const form = el("div", { class: "inline-form", hidden: true }, field("On the board", choice), newField, add, said);
  const open = el("button", { type: "button", id: "entry-add-to-board", onclick: () => {
    form.hidden = false;
    showNewName();
    choice.focus();
  } }, "Add to board…");
  add.addEventListener("click", () => {
    let boardId = choice.value;
    const name = newName.value.trim();
    if (boardId === kNewBoard && !name) { said.textContent = "Give the new board a name."; newName.focus(); return; }
    session.change((w) => {
      let board = (w.boards ?? []).find((b) => b.id === boardId);
      if (!board) {
        board = newBoard(name);
        (w.boards ??= []).push(board);
        boardId = board.id;
      }
      addEntryCard(board, placeAfterCards(board), entry.id);
    });
    const board = (session.world.boards ?? []).find((b) => b.id === boardId);
    context.status(`“${entry.name || "The entry"}” is on the board “${board?.name || "Untitled board"}”.`, "ok");
    context.open?.("Boards", boardId);
  });
  return el("section", { class: "entry-part", "aria-label": "On boards" }, el("h3", {}, "On boards"),
    holding.length
      ? el("ul", { class: "entry-boards" }, ...holding.map((b) => el("li", {},
        el("button", { type: "button", class: "link", onclick: () => context.open?.("Boards", b.id) }, b.name || "Untitled board"))))
      : el("p", { class: "hint" }, "Not on any board yet."),
    open, form);
}
