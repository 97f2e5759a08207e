// The World's boards: the list of boards on the left (rooms shown under the room they lie in),
// the chosen board beside it.
import { html, say, fill } from "../draw.js";
import { mountBoard } from "./board_view.js";
import { newBoard, roomsInside } from "./board_model.js";
import { makeDrawingPlate, platePanel } from "../plates.js";

// `context` (the World screen's, when it gives one) lets a board be made into a plate for the book.
// `target`, when it names a board of the World, is the board shown first.
export function mountBoards(container, session, target, context = null) {
  let open = null;
  let mounted = null;
  const list = html("nav", { class: "map-picker", "aria-label": "The World's boards" });
  const place = html("div", { class: "map-place" });
  const status = html("p", { class: "status info", role: "status" });
  container.replaceChildren(html("div", { class: "maps-screen" }, list, place));
  const boards = () => session.world.boards ?? [];

  function item(b, depth, seen) {
    if (seen.has(b.id) || depth > 64) return [];
    seen.add(b.id);
    const own = html("li", { style: depth ? `margin-left: ${Math.min(depth, 8)}em` : undefined },
      html("button", { type: "button", id: `board-item-${seen.size}`, class: b.id === open ? "link chosen" : "link", "data-board": "", onclick: () => show(b.id) },
        b.name || "Untitled board"), b.entityId ? html("span", { class: "hint" }, " an entry's canvas") : null);
    return [own, ...roomsInside(boards(), b.id).flatMap((r) => item(r, depth + 1, seen))];
  }

  function drawList() {
    const all = boards();
    const ids = new Set(all.map((b) => b.id));
    const tops = all.filter((b) => !b.experience?.parentBoardId || !ids.has(b.experience.parentBoardId));
    const seen = new Set();
    const rows = [...tops.flatMap((b) => item(b, 0, seen)), ...all.filter((b) => !seen.has(b.id)).flatMap((b) => item(b, 0, seen))];
    const name = html("input", { type: "text", id: "new-board-name", placeholder: "New board's name", "aria-label": "New board's name" });
    fill(list, html("h2", {}, "Boards"),
      rows.length ? html("ul", { class: "map-list" }, ...rows) : html("p", { class: "hint" }, "This World has no boards yet."),
      html("div", { class: "map-row" }, name, html("button", { type: "button", id: "new-board", onclick: () => {
        const title = name.value.trim();
        if (!title) { say(status, "Give the new board a name first."); return; }
        const board = newBoard(title);
        session.change((w) => { (w.boards ??= []).push(board); });
        show(board.id);
      } }, "New board")), platePart(), status);
  }

  // A plate of the board shown, for the book the World was opened from.
  function platePart() {
    const b = boards().find((x) => x.id === open);
    if (!b || !context?.projectPath || !mounted?.picture) return null;
    const name = b.name || "Untitled board";
    return platePanel("board", name, (size, keep) => makeDrawingPlate({ ...context, session }, name, () => mounted.picture(), size, keep));
  }

  function show(id) {
    mounted?.unmount();
    open = id;
    const host = html("div", { class: "map-host" });
    place.replaceChildren(host);
    mounted = mountBoard(host, session, id, { go: (to) => show(to) });
    drawList();
    document.body.dataset.boardOpen = id ? "1" : "";
    host.querySelector(".atlas-stage")?.focus();
  }

  const unlisten = session.onChange(() => {
    if (open && !boards().some((b) => b.id === open)) { mounted?.unmount(); mounted = null; open = null; place.replaceChildren(); }
    drawList();
  });
  drawList();
  const first = boards().find((b) => b.id === target) ?? boards()[0];
  if (first) show(first.id);
  else place.replaceChildren(html("p", { class: "world-empty" }, "Make a board on the left; it is shown here."));
  return { unmount() { unlisten(); mounted?.unmount(); container.replaceChildren(); delete document.body.dataset.boardOpen; } };
}
