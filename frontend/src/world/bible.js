// The World's series bible.
import { el } from "./dom.js";

export function mountBible(container, { session }) {
  const list = session.world.bible;
  container.replaceChildren(el("p", { class: "world-empty" }, Array.isArray(list) && list.length
    ? `${list.length} ` : "Nothing here yet."));
  return { unmount() {} };
}
