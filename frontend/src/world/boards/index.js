// The World's boards. (Drawn by the boards screen; until it lands, a line saying so.)
export function mountBoards(container, session) {
  const note = document.createElement("p");
  note.className = "world-empty";
  const count = session.world.boards?.length ?? 0;
  note.textContent = count ? `This World has ${count} board(s).` : "This World has no boards yet.";
  container.replaceChildren(note);
  return { unmount() { note.remove(); } };
}
