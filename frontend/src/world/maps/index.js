// The World's maps. (Drawn by the maps screen; until it lands, a line saying so.)
export function mountMaps(container, session) {
  const note = document.createElement("p");
  note.className = "world-empty";
  const count = session.world.maps?.length ?? 0;
  note.textContent = count ? `This World has ${count} map(s).` : "This World has no maps yet.";
  container.replaceChildren(note);
  return { unmount() { note.remove(); } };
}
