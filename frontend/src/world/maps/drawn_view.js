// A drawn map: the hand-drawn sheet (strokes, stamps, labels) or, when it holds one, the studio
// map (features on its floors, seen from one of its story views). Labels, stamps and features are
// chosen by a click or from the list, dragged or moved with Alt and the arrows, and renamed on
// the right.
import { html, svg, safeColour, num, labelled, say, pointList, afterLayout, fill } from "../draw.js";
import { attachZoom } from "../zoom.js";
import * as drawn from "./drawn_model.js";

const kFeatureColours = {
  land: "#d9cfa5", water: "#8fb8d8", river: "#5b8fc0", road: "#8a6a44", wall: "#555555", region: "#c9b27c",
  forest: "#6f9a5a", mountain: "#9a8f80", settlement: "#b5452f", building: "#a7877a", room: "#e6ddc8",
  corridor: "#d8ccb0", door: "#6b4a2a", stairs: "#7d6a5a", landmark: "#7a2e2e", contour: "#b0a080", garden: "#88b06a",
};
const kLines = new Set(["river", "road", "wall", "corridor", "contour"]);

export function mountDrawnMap(container, session, mapId) {
  const state = { chosen: null, show: null, floor: null, plate: "" };
  const doc = () => (session.world.drawnMaps ?? []).find((d) => d.id === mapId);
  const change = (fn) => session.change((world) => { const d = (world.drawnMaps ?? []).find((x) => x.id === mapId); if (d) fn(d); });

  const status = html("p", { class: "status info", role: "status", "aria-live": "polite" });
  const marks = svg("g", {});
  const surface = svg("svg", { class: "atlas-surface", role: "img", "aria-label": "The drawn map" });
  surface.append(marks);
  const stage = html("div", { class: "atlas-stage", tabindex: "0", id: "drawn-stage",
    "aria-label": "The drawn map: arrows pan, + and − zoom, Alt and the arrows move the chosen mark" }, surface);
  const bar = html("div", { class: "map-toolbar", role: "toolbar", "aria-label": "Map view" });
  const side = html("aside", { class: "map-side", "aria-label": "Marks of the map" });
  container.replaceChildren(html("div", { class: "atlas" }, bar, html("div", { class: "map-body" }, stage, side), status));
  const view = attachZoom(surface, marks);

  const showing = (d) => state.show ?? (d.studio ? "studio" : "sheet");
  function size(d) {
    return showing(d) === "studio" ? { w: num(d.studio.width, 1000) || 1000, h: num(d.studio.height, 1000) || 1000 } : drawn.sheetSize(d);
  }

  function redraw() {
    const d = doc();
    if (!d) { container.replaceChildren(html("p", {}, "This map is no longer in the World.")); return; }
    drawBar(d);
    if (showing(d) === "studio") drawStudio(d); else drawSheet(d);
  }

  function drawBar(d) {
    const buttons = [];
    if (d.studio) {
      for (const [id, name] of [["studio", "Studio map"], ["sheet", "Hand-drawn sheet"]])
        buttons.push(html("button", { type: "button", "aria-pressed": String(showing(d) === id), onclick: () => { state.show = id; state.chosen = null; redraw(); fitAll(); } }, name));
      const floors = Array.isArray(d.studio.floors) ? d.studio.floors : [];
      if (showing(d) === "studio" && floors.length) {
        const floor = currentFloor(d);
        buttons.push(html("span", { class: "map-floors", role: "group", "aria-label": "Floors" }, ...floors.map((name, i) =>
          html("button", { type: "button", id: `studio-floor-${i}`, "aria-pressed": String(i === floor),
            onclick: () => { state.floor = i; state.chosen = null; redraw(); } }, name || `Floor ${i + 1}`))));
      }
      const plates = d.studio.story?.plates ?? [];
      if (showing(d) === "studio" && plates.length) {
        buttons.push(labelled("Story view", html("select", { id: "studio-plate", onchange: (e) => {
          state.plate = e.target.value;
          const plate = plates.find((p) => p.id === state.plate);
          if (plate && Number.isInteger(plate.view?.floor)) state.floor = plate.view.floor;
          redraw();
        } }, html("option", { value: "" }, "As the author sees it"),
          ...plates.map((p) => { const o = html("option", { value: p.id }, p.name || "Unnamed view"); if (p.id === state.plate) o.selected = true; return o; }))));
      }
    }
    fill(bar, ...buttons, html("span", { class: "map-gap" }),
      html("button", { type: "button", onclick: () => view.by(1.25) }, "Zoom in"),
      html("button", { type: "button", onclick: () => view.by(0.8) }, "Zoom out"),
      html("button", { type: "button", onclick: () => fitAll() }, "Whole map"));
  }

  function currentFloor(d) {
    const floors = d.studio.floors ?? [];
    const f = state.floor ?? d.studio.activeFloor ?? 0;
    return Math.min(Math.max(0, f), Math.max(0, floors.length - 1));
  }

  function drawSheet(d) {
    const { w, h } = drawn.sheetSize(d);
    const k = view.scale, inch = drawn.kInch;
    const items = [svg("rect", { x: 0, y: 0, width: w, height: h, fill: "#f6f0e1", stroke: "#8a7a5c" })];
    for (const s of d.strokes ?? []) {
      const pts = (s.points ?? []).map(([x, y]) => [num(x) * inch, num(y) * inch]);
      items.push(svg(s.closed ? "polygon" : "polyline", { points: pointList(pts), fill: s.closed ? "#d9cfa5" : "none", "fill-opacity": 0.5,
        stroke: "#5a4a3a", "stroke-width": Math.max(1, num(s.width, 2)) }));
    }
    for (const s of d.stamps ?? []) {
      const chosen = state.chosen === `stamp:${s.id}`;
      const g = svg("g", { "data-mark": "stamp", class: chosen ? "drawn-mark chosen" : "drawn-mark",
        transform: `translate(${num(s.x) * inch},${num(s.y) * inch}) rotate(${num(s.rotation)}) scale(${num(s.scale, 1) || 1})` });
      g.append(svg("circle", { r: 12, fill: chosen ? "#d1495b" : "#7a5c3a", stroke: "#fff", "stroke-width": 2 }),
        svg("text", { y: 28, "font-size": 13, "text-anchor": "middle", fill: "#5a4a3a" }, s.style), svg("title", {}, s.style || "A stamp"));
      g.addEventListener("pointerdown", (e) => drag(e, `stamp:${s.id}`, g));
      items.push(g);
    }
    for (const l of d.labels ?? []) {
      const chosen = state.chosen === `label:${l.id}`;
      const t = svg("text", { "data-mark": "label", class: chosen ? "drawn-mark chosen" : "drawn-mark", x: num(l.x) * inch, y: num(l.y) * inch,
        "font-size": num(l.size) > 0 ? num(l.size) : 20, "text-anchor": "middle", fill: chosen ? "#d1495b" : "#2b2118" }, l.text);
      t.addEventListener("pointerdown", (e) => drag(e, `label:${l.id}`, t));
      items.push(t);
    }
    marks.replaceChildren(...items);
    document.body.dataset.sheetLabels = (d.labels ?? []).map((l) => l.text).join(", ");
    drawSheetSide(d, k);
  }

  function drawStudio(d) {
    const st = d.studio;
    const { w, h } = size(d);
    const plate = (st.story?.plates ?? []).find((p) => p.id === state.plate);
    const features = drawn.shownFeatures(st, currentFloor(d), plate?.view?.perspective ?? "author");
    const line = Math.max(w, h) / 300;
    const items = [svg("rect", { x: 0, y: 0, width: w, height: h, fill: plate?.monochrome ? "#eeeeee" : "#f3ecd8", stroke: "#8a7a5c", "stroke-width": line / 2 })];
    for (const f of features) {
      const chosen = state.chosen === `feature:${f.id}`;
      const colour = chosen ? "#d1495b" : plate?.monochrome ? "#777777" : safeColour(kFeatureColours[f.kind], "#999999");
      const pts = drawn.featurePoints(f).map(([x, y]) => [num(x), num(y)]);
      let shape;
      if (f.geometry?.type === "point") shape = svg("circle", { cx: pts[0]?.[0] ?? 0, cy: pts[0]?.[1] ?? 0, r: line * 3, fill: colour, stroke: "#fff", "stroke-width": line / 2 });
      else if (f.geometry?.type === "line" || kLines.has(f.kind)) shape = svg("polyline", { points: pointList(pts), fill: "none", stroke: colour, "stroke-width": line * 1.5 });
      else shape = svg("polygon", { points: pointList(pts), fill: colour, "fill-opacity": 0.7, stroke: "#5a4a3a", "stroke-width": line / 2 });
      const g = svg("g", { "data-mark": "feature", class: "drawn-mark" }, undefined);
      g.append(shape);
      const name = nameIn(st, f, plate);
      if (name && !f.label?.hidden) {
        const [ax, ay] = f.label ? [num(f.label.x), num(f.label.y)] : drawn.featureAnchor(f);
        g.append(svg("text", { x: ax, y: ay, "font-size": line * 6, "text-anchor": "middle", fill: "#2b2118" }, name));
      }
      g.addEventListener("pointerdown", (e) => drag(e, `feature:${f.id}`, g));
      items.push(g);
    }
    marks.replaceChildren(...items);
    document.body.dataset.studioFeatures = String(features.length);
    document.body.dataset.studioNames = features.map((f) => f.name ?? "").join(", ");
    drawStudioSide(d, features, plate);
  }

  // A feature's name as a story view shows it: the last state's name for that feature, if any.
  function nameIn(st, f, plate) {
    if (!plate || plate.view?.perspective === "author") return f.name ?? "";
    const story = (st.story?.features ?? []).find((s) => s.featureId === f.id);
    return story?.whenTrue?.name ?? f.name ?? "";
  }

  function markButton(key, text) {
    return html("li", {}, html("button", { type: "button", id: `mark-item-${key.replace(/[^A-Za-z0-9_-]/g, "_")}`, class: state.chosen === key ? "link chosen" : "link",
      onclick: () => { state.chosen = key; redraw(); stage.focus(); } }, text));
  }

  function drawSheetSide(d) {
    const [kind, id] = (state.chosen ?? ":").split(/:(.*)/);
    let editor = null;
    if (kind === "label") {
      const l = d.labels?.find((x) => x.id === id);
      if (l) editor = labelled("The label's words", html("input", { type: "text", id: "mark-text", value: l.text ?? "",
        onchange: (e) => change((dd) => drawn.setLabelText(dd, id, e.target.value)) }));
    } else if (kind === "stamp") {
      const s = d.stamps?.find((x) => x.id === id);
      if (s) editor = labelled("The stamp's kind", html("input", { type: "text", id: "mark-text", value: s.style ?? "",
        onchange: (e) => change((dd) => drawn.setStampStyle(dd, id, e.target.value.trim())) }));
    }
    fill(side, 
      html("h3", {}, d.name || "Untitled map"),
      html("p", { class: "hint" }, `${num(d.widthIn)} × ${num(d.heightIn)} inches`),
      editor,
      html("h3", {}, `Labels (${d.labels?.length ?? 0})`), html("ul", { class: "map-list" }, ...(d.labels ?? []).map((l) => markButton(`label:${l.id}`, l.text || "An empty label"))),
      html("h3", {}, `Stamps (${d.stamps?.length ?? 0})`), html("ul", { class: "map-list" }, ...(d.stamps ?? []).map((s) => markButton(`stamp:${s.id}`, s.style || "A stamp"))),
      html("p", { class: "hint" }, (d.strokes?.length ?? 0) === 1 ? "1 drawn line" : `${d.strokes?.length ?? 0} drawn lines`));
  }

  function drawStudioSide(d, features, plate) {
    const [kind, id] = (state.chosen ?? ":").split(/:(.*)/);
    const f = kind === "feature" ? d.studio.features?.find((x) => x.id === id) : null;
    const editor = f ? labelled("The feature's name", html("input", { type: "text", id: "mark-text", value: f.name ?? "", maxlength: drawn.kMaxName,
      onchange: (e) => change((dd) => drawn.renameFeature(dd.studio, id, e.target.value)) })) : null;
    fill(side, 
      html("h3", {}, d.name || "Untitled map"),
      plate ? html("p", { class: "hint" }, `Seen as ${plate.view?.perspective === "reader" ? "a reader" : plate.view?.perspective === "character" ? "a character" : "the author"} sees it.`) : null,
      editor,
      html("h3", {}, `Features here (${features.length})`),
      html("ul", { class: "map-list" }, ...features.map((x) => markButton(`feature:${x.id}`, x.name || `A ${x.kind ?? "feature"}`))));
  }

  // Drags a mark; one change when it is let go.
  function drag(event, key, node) {
    if (event.button) return;
    event.preventDefault();
    event.stopPropagation();
    state.chosen = key;
    const from = view.toDrawing(event.clientX, event.clientY);
    let last = from;
    const onMove = (e) => {
      last = view.toDrawing(e.clientX, e.clientY);
      node.setAttribute("transform", `translate(${last.x - from.x},${last.y - from.y})`);
    };
    const onUp = () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      const dx = last.x - from.x, dy = last.y - from.y;
      if (Math.hypot(dx, dy) * view.scale > 2) moveChosen(dx, dy); else redraw();
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
  }

  // Moves the chosen mark by dx, dy drawing units.
  function moveChosen(dx, dy) {
    const [kind, id] = (state.chosen ?? ":").split(/:(.*)/);
    const d = doc();
    if (kind === "feature") change((dd) => drawn.moveFeature(dd.studio, id, dx, dy));
    else if (kind === "label" || kind === "stamp") {
      const list = kind === "label" ? "labels" : "stamps";
      const mark = d[list]?.find((m) => m.id === id);
      if (mark) change((dd) => drawn.moveMark(dd, list, id, { x: num(mark.x) + dx / drawn.kInch, y: num(mark.y) + dy / drawn.kInch }));
    }
    say(status, "Moved.");
    redraw();
  }

  stage.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.metaKey) return;
    if (e.altKey && state.chosen && e.key.startsWith("Arrow")) {
      e.preventDefault();
      const step = 10 / view.scale;
      const delta = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[e.key];
      if (delta) moveChosen(...delta);
      return;
    }
    if (e.key === "0") { e.preventDefault(); fitAll(); return; }
    if (view.key(e)) e.preventDefault();
  });

  function fitAll() { const d = doc(); if (!d) return; const { w, h } = size(d); view.fit(w, h); }
  const unlisten = session.onChange(() => redraw());
  redraw();
  fitAll();
  afterLayout(() => fitAll());
  say(status, "Choose a label, stamp or feature to rename or move it.");
  return {
    // The map as it is drawn now (the sheet or the studio map, on the floor and in the story view
    // shown), for a plate: its marks and their box in the map's own units.
    picture() {
      const d = doc();
      if (!d) return null;
      const { w, h } = size(d);
      const chosen = state.chosen;
      state.chosen = null;  // drawn as it is, without the mark chosen on screen
      redraw();
      const group = marks.cloneNode(true);
      state.chosen = chosen;
      redraw();
      return { group, box: { x: 0, y: 0, w, h }, ground: null };
    },
    unmount() { unlisten(); view.destroy(); container.replaceChildren(); },
  };
}
