// Pan and zoom of a drawing: d3-zoom on the SVG, its transform on the group that holds the marks.
// The wheel zooms, a drag on the ground pans; the keys (arrows, + and -, 0) do the same for the
// keyboard. `toDrawing` turns a pointer's place into the drawing's own units. `onEnd` hears of a
// view the author moved to (a drag, the wheel, a key or a button), once the move ends; what the
// screen does itself inside `quietly` (fitting the drawing, showing a kept view) is not told.
import { select } from "d3-selection";
import { zoom, zoomIdentity } from "d3-zoom";

export function attachZoom(svgNode, group, { min = 0.2, max = 12, onZoom = () => {}, onEnd = () => {} } = {}) {
  let transform = zoomIdentity;
  let quiet = 0;       // inside `quietly`: moves the screen makes, not the author
  let moved = false;   // the author moved the view since the last end
  const behaviour = zoom()
    .scaleExtent([min, max])
    .touchable(function touchable() { return "ontouchstart" in this; })
    .extent(() => {
      const r = svgNode.getBoundingClientRect?.() ?? { width: 0, height: 0 };
      return [[0, 0], [r.width || 800, r.height || 500]];
    })
    .filter((event) => (!event.ctrlKey || event.type === "wheel") && !event.button && !event.target.closest?.("[data-mark]"))
    .on("zoom", (event) => {
      transform = event.transform;
      group.setAttribute("transform", `translate(${transform.x},${transform.y}) scale(${transform.k})`);
      if (!quiet) moved = true;
      onZoom(transform);
    })
    .on("end", () => {
      if (!moved || quiet) return;
      moved = false;
      onEnd(transform);
    });
  const selection = select(svgNode);
  selection.call(behaviour).on("dblclick.zoom", null);

  const api = {
    get scale() { return transform.k; },
    get transform() { return { x: transform.x, y: transform.y, k: transform.k }; },
    // Runs `fn` without telling `onEnd` of the moves it makes.
    quietly(fn) {
      quiet += 1;
      try { return fn(); } finally { quiet -= 1; }
    },
    // Shows the view offset by (x, y) screen pixels at zoom k (k within the zoom's limits).
    set(x, y, k) {
      const scale = Math.min(max, Math.max(min, k));
      behaviour.transform(selection, zoomIdentity.translate(x, y).scale(scale));
    },
    by(factor) { behaviour.scaleBy(selection, factor); },
    pan(dx, dy) { behaviour.translateBy(selection, dx / transform.k, dy / transform.k); },
    // Shows the whole drawing of size w × h in the view.
    fit(w, h) {
      const r = svgNode.getBoundingClientRect?.() ?? { width: 0, height: 0 };
      const vw = r.width || 800, vh = r.height || 500;
      const k = Math.min(vw / w, vh / h) * 0.95;
      behaviour.transform(selection, zoomIdentity.translate((vw - w * k) / 2, (vh - h * k) / 2).scale(k));
    },
    // A client (pointer) place in drawing units.
    toDrawing(clientX, clientY) {
      const r = svgNode.getBoundingClientRect?.() ?? { left: 0, top: 0 };
      return { x: (clientX - r.left - transform.x) / transform.k, y: (clientY - r.top - transform.y) / transform.k };
    },
    // The middle of the view in drawing units (where the keyboard adds things).
    centre() {
      const r = svgNode.getBoundingClientRect?.() ?? { left: 0, top: 0, width: 800, height: 500 };
      return api.toDrawing(r.left + (r.width || 800) / 2, r.top + (r.height || 500) / 2);
    },
    // The view keys: true when the key was one of them.
    key(event) {
      const step = 60;
      const keys = { ArrowLeft: [step, 0], ArrowRight: [-step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] };
      if (keys[event.key] && !event.altKey && !event.shiftKey) { api.pan(...keys[event.key]); return true; }
      if (event.key === "+" || event.key === "=") { api.by(1.25); return true; }
      if (event.key === "-") { api.by(0.8); return true; }
      return false;
    },
    destroy() { selection.on(".zoom", null); },
  };
  return api;
}
