// The World's systems.
import { el } from "./dom.js";

export function mountSystems(container, { session }) {
  const list = session.world.systems;
  container.replaceChildren(el("p", { class: "world-empty" }, Array.isArray(list) && list.length
    ? `${list.length} systems` : "Nothing here yet."));
  return { unmount() {} };
}
