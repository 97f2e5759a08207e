// The World's events.
import { el } from "./dom.js";

export function mountTimeline(container, { session }) {
  const list = session.world.events;
  container.replaceChildren(el("p", { class: "world-empty" }, Array.isArray(list) && list.length
    ? `${list.length} events` : "Nothing here yet."));
  return { unmount() {} };
}
