// The World's page layouts.
import { el } from "./dom.js";

export function mountLayouts(container, { session }) {
  const list = session.world.wikiPages;
  container.replaceChildren(el("p", { class: "world-empty" }, Array.isArray(list) && list.length
    ? `${list.length} page layouts` : "Nothing here yet."));
  return { unmount() {} };
}
