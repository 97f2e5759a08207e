// The World's entries.
import { el } from "./dom.js";

export function mountEncyclopedia(container, { session }) {
  const list = session.world.entities;
  container.replaceChildren(el("p", { class: "world-empty" }, Array.isArray(list) && list.length
    ? `${list.length} entries` : "Nothing here yet."));
  return { unmount() {} };
}
