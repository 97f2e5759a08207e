// The World's maps: the list of its atlas maps and drawn maps on the left, the chosen one drawn
// beside it (the atlas for a map over a picture, the sheet or studio map for a drawn one).
import { html, say, fill } from "../draw.js";
import { newId } from "../../room/ids.js";
import { mountAtlas } from "./atlas_view.js";
import { mountDrawnMap } from "./drawn_view.js";
import { newDrawnMap } from "./drawn_model.js";
import { makeDrawingPlate, makeMapPlate, platePanel } from "../plates.js";

// `context` (the World screen's, when it gives one) lets a map be made into a plate for the book.
export function mountMaps(container, session, _target, context = null) {
  let open = null;       // { kind, id }
  let mounted = null;
  const list = html("nav", { class: "map-picker", "aria-label": "The World's maps" });
  const place = html("div", { class: "map-place" });
  const status = html("p", { class: "status info", role: "status" });
  container.replaceChildren(html("div", { class: "maps-screen" }, list, place));

  function maps() {
    const w = session.world;
    return [...(w.maps ?? []).map((m) => ({ kind: "atlas", id: m.id, name: m.name || "Untitled map", what: "Atlas map" })),
      ...(w.drawnMaps ?? []).map((d) => ({ kind: "drawn", id: d.id, name: d.name || "Untitled map", what: d.studio ? "Studio map" : "Drawn map" }))];
  }

  function drawList() {
    const all = maps();
    const name = html("input", { type: "text", id: "new-map-name", placeholder: "New map's name", "aria-label": "New map's name" });
    const size = (id, value, label) => html("input", { type: "number", id, value, min: 1, step: 0.5, "aria-label": label });
    const width = size("new-map-width", "11", "A new drawn map's width in inches");
    const height = size("new-map-height", "8.5", "A new drawn map's height in inches");
    fill(list, html("h2", {}, "Maps"),
      all.length ? html("ul", { class: "map-list" }, ...all.map((m, i) => html("li", {},
        html("button", { type: "button", id: `map-item-${i}`, class: open?.id === m.id && open?.kind === m.kind ? "link chosen" : "link", "data-map": m.kind,
          onclick: () => show(m) }, m.name), html("span", { class: "hint" }, ` ${m.what}`))))
        : html("p", { class: "hint" }, "This World has no maps yet."),
      html("div", { class: "map-row" }, name, html("button", { type: "button", id: "new-map", onclick: () => {
        const title = name.value.trim();
        if (!title) { say(status, "Give the new map a name first."); return; }
        const map = { id: newId(), name: title, image: "" };
        session.change((w) => { (w.maps ??= []).push(map); });
        show({ kind: "atlas", id: map.id });
      } }, "New atlas map")),
      html("div", { class: "map-row map-sheet-size", role: "group", "aria-label": "A new drawn map's size" },
        html("label", {}, "Wide ", width, " in"), html("label", {}, "Tall ", height, " in")),
      html("div", { class: "map-row" }, html("button", { type: "button", id: "new-drawn-map", onclick: () => {
        const made = newDrawnMap(newId(), name.value, Number(width.value), Number(height.value));
        if (made.problem) { say(status, made.problem); return; }
        session.change((w) => { (w.drawnMaps ??= []).push(made.doc); });
        show({ kind: "drawn", id: made.doc.id });
      } }, "New drawn map")), platePart(), status);
  }

  // A plate of the map shown (an atlas map over its picture, a drawn or studio map as it is
  // drawn), for the book the World was opened from.
  function platePart() {
    if (!open || !context?.projectPath) return null;
    const plateContext = { ...context, session };
    if (open.kind === "atlas") {
      const map = (session.world.maps ?? []).find((m) => m.id === open.id);
      if (!map) return null;
      return platePanel("map", map.name || "Untitled map", (size, keep) => makeMapPlate(plateContext, map, size, keep));
    }
    const drawn = (session.world.drawnMaps ?? []).find((d) => d.id === open.id);
    if (!drawn || !mounted?.picture) return null;
    return platePanel("map", drawn.name || "Untitled map",
      (size, keep) => makeDrawingPlate(plateContext, drawn.name || "Untitled map", () => mounted.picture(), size, keep));
  }

  function show(m) {
    mounted?.unmount();
    open = { kind: m.kind, id: m.id };
    const host = html("div", { class: "map-host" });
    place.replaceChildren(host);
    mounted = m.kind === "atlas" ? mountAtlas(host, session, m.id) : mountDrawnMap(host, session, m.id, context);
    drawList();
    document.body.dataset.mapOpen = m.kind;
    host.querySelector(".atlas-stage")?.focus();
  }

  const unlisten = session.onChange(() => {
    if (open && !maps().some((m) => m.kind === open.kind && m.id === open.id)) { mounted?.unmount(); mounted = null; open = null; place.replaceChildren(); }
    drawList();
  });
  drawList();
  const first = maps()[0];
  if (first) show(first);
  else place.replaceChildren(html("p", { class: "world-empty" }, "Make an atlas map or a drawn map on the left; it is drawn here."));
  return {
    unmount() { unlisten(); mounted?.unmount(); container.replaceChildren(); delete document.body.dataset.mapOpen; },
  };
}
