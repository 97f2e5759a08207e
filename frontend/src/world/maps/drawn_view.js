// A drawn map: the hand-drawn sheet (strokes, stamps, labels) or, when it holds one, the studio
// map (features on its floors, seen from one of its story views). On the sheet the author places
// stamps and labels and draws lines where they click (or at the cross, by Enter); labels, stamps
// and features are chosen by a click or from the list, dragged or moved with Alt and the arrows,
// and renamed on the right. Ctrl+Z takes back the last change made here. The sheet's tools are in
// sheet_tools.js, the studio map's in studio_tools.js and a map story's staging in story_view.js;
// this view holds what they share.
import { html, svg, num, say, afterLayout, fill, keepChildren, reportBox } from "../draw.js";
import { attachZoom } from "../zoom.js";
import * as drawn from "./drawn_model.js";
import { kSheetTools, sheetTools, placeOnSheet, finishLine, deleteChosen, drawSheet, drawSheetDraft, turnChosen } from "./sheet_tools.js";
import { kStudioTools, studioTools, placeInStudio, finishFeature, drawStudio, drawStudioDraft } from "./studio_tools.js";
import { storyStage } from "./story/story_view.js";

const kUndoDepth = 100;

// `context` (the World screen's, when it gives one) lets the sheet be saved as a picture.
export function mountDrawnMap(container, session, mapId, context = null) {
  const state = { chosen: null, show: null, floor: null, plate: "", tool: "move", draft: [], stamp: "castle", line: "coast", feature: "settlement",
    story: { scene: null, beat: 0, actor: null, at: null } };
  const doc = () => (session.world.drawnMaps ?? []).find((d) => d.id === mapId);
  const undo = [];  // the map as it was before each change made here, the last on top
  // Every change made here can be taken back: the map is kept as it was before it. A step that
  // refuses (answers false, having changed nothing) is no change: no undo step, the World not
  // marked changed. True when the change was made.
  const change = (fn) => {
    const d = doc();
    if (!d) return false;
    const before = JSON.stringify(d);
    if (fn(d) === false) return false;
    undo.push(before);
    if (undo.length > kUndoDepth) undo.shift();
    session.change(() => {});
    return true;
  };
  function undoLast() {
    const last = undo.pop();
    if (!last) { say(status, "Nothing here to undo."); return; }
    const restored = JSON.parse(last);
    // A studio feature still on the map stays chosen, so that its story's changes can be undone one
    // by one where they were made.
    const [kind, id] = (state.chosen ?? ":").split(/:(.*)/);
    if (!(kind === "feature" && restored.studio?.features?.some((f) => f.id === id))) state.chosen = null;
    session.change((world) => {
      const i = (world.drawnMaps ?? []).findIndex((x) => x.id === mapId);
      if (i < 0) return;
      // The picture saved since stays the map's picture; its fingerprint tells it from the marks.
      if (world.drawnMaps[i].flattened) restored.flattened = world.drawnMaps[i].flattened;
      else delete restored.flattened;
      world.drawnMaps[i] = restored;
    });
    say(status, "Undone.");
  }

  // Two lines kept for the status, so that a longer hint never shrinks the sheet under the pointer.
  const status = html("p", { class: "status info drawn-status", role: "status", "aria-live": "polite" });
  const marks = svg("g", {});
  // The line being drawn lies over the map on a layer of its own: a click adds its point there
  // without drawing the whole map again, so on a large map the clicks are taken as fast as they
  // come and never fall behind the F that finishes them.
  const draftLayer = svg("g", { class: "drawn-draft-layer" });
  const surface = svg("svg", { class: "atlas-surface", role: "img", "aria-label": "The drawn map" });
  surface.append(marks, draftLayer);
  const stage = html("div", { class: "atlas-stage", tabindex: "0", id: "drawn-stage",
    "aria-label": "The drawn map: arrows pan, + and − zoom, Alt and the arrows move the chosen mark" }, surface);
  const bar = html("div", { class: "map-toolbar drawn-toolbar", role: "toolbar", "aria-label": "Map view" });
  const side = html("aside", { class: "map-side", "aria-label": "Marks of the map" });
  container.replaceChildren(html("div", { class: "atlas" }, bar, html("div", { class: "map-body" }, stage, side), status));
  const view = attachZoom(surface, marks, { onZoom: () => draftLayer.setAttribute("transform", marks.getAttribute("transform")) });

  const showing = (d) => (d.studio ? state.show ?? "studio" : "sheet");
  function size(d) {
    return showing(d) === "studio" ? { w: num(d.studio.width, 1000) || 1000, h: num(d.studio.height, 1000) || 1000 } : drawn.sheetSize(d);
  }
  function currentFloor(d) {
    const floors = d.studio.floors ?? [];
    const f = state.floor ?? d.studio.activeFloor ?? 0;
    return Math.min(Math.max(0, f), Math.max(0, floors.length - 1));
  }

  // What the sheet's, the studio map's and the story's parts see of this view.
  const m = { state, session, mapId, context, doc, change, undo, undoLast, status, side, stage, marks, view,
    redraw, drawDraft, fitAll, size, currentFloor, setTool, markButton, markList, keep, drag, fillSide: (...parts) => fill(side, ...parts) };
  m.storyStage = storyStage(m);

  // Nodes kept from one drawing of the map to the next, each with the words of what it shows: a
  // large map drawn again after one change (a line finished) touches only what changed, and so
  // is quick to take the author's next click.
  let kept = new Map(), keeping = new Map();
  function keep(key, looks, build) {
    if (keeping.has(key)) return build();  // a second mark of the same id (a file made elsewhere)
    const old = kept.get(key);
    const node = old && old.looks === looks ? old.node : build();
    keeping.set(key, { looks, node });
    return node;
  }

  function redraw() {
    const d = doc();
    if (!d) { container.replaceChildren(html("p", {}, "This map is no longer in the World.")); return; }
    keeping = new Map();
    drawBar(d);
    if (showing(d) === "studio") drawStudio(m, d); else drawSheet(m, d);
    drawDraft();
    kept = keeping;
  }

  // The line being drawn, and the buttons that finish it; the map itself is left as it is.
  function drawDraft() {
    const d = doc();
    if (!d) return;
    draftLayer.replaceChildren(...(showing(d) === "studio" ? drawStudioDraft(m, d) : drawSheetDraft(m)));
    const dots = draftLayer.querySelectorAll(".drawn-draft-point");
    if (dots.length) reportBox("drawnDraftLast", dots[dots.length - 1]);
    const finish = bar.querySelector("#drawn-finish"), close = bar.querySelector("#drawn-close");
    if (finish) finish.disabled = !state.draft.length;
    if (close) close.disabled = state.draft.length < 3;
  }

  function drawBar(d) {
    const buttons = [];
    if (d.studio) {
      for (const [id, name] of [["studio", "Studio map"], ["sheet", "Sheet"]])
        buttons.push(html("button", { type: "button", "aria-pressed": String(showing(d) === id), onclick: () => { state.show = id; state.chosen = null; state.tool = "move"; state.draft = []; redraw(); fitAll(); } }, name));
    }
    if (showing(d) === "sheet") buttons.push(...sheetTools(m));
    else buttons.push(...studioTools(m));
    fill(bar, ...buttons, html("span", { class: "map-gap" }),
      html("button", { type: "button", title: "Zoom in (+)", "aria-label": "Zoom in", onclick: () => view.by(1.25) }, "+"),
      html("button", { type: "button", title: "Zoom out (−)", "aria-label": "Zoom out", onclick: () => view.by(0.8) }, "−"),
      html("button", { type: "button", onclick: () => fitAll() }, "Whole map"));
  }

  function setTool(id) {
    state.tool = id;
    state.draft = [];
    document.body.dataset.drawnTool = id;
    say(status, [...kSheetTools, ...kStudioTools].find((t) => t.id === id)?.hint ?? "");
    redraw();
  }

  // Puts what the tool places at `at` (drawing units).
  function placeAt(at) {
    const d = doc();
    if (!d) return;
    if (showing(d) === "studio") placeInStudio(m, at); else placeOnSheet(m, at);
  }

  // The side's list `name` of marks, each [key, words]; the same list and items as before where
  // they have not changed.
  function markList(name, marks) {
    const list = keep(`list:${name}`, "", () => html("ul", { class: "map-list" }));
    keepChildren(list, marks.map(([key, text]) => keep(`item:${key}`, JSON.stringify([text, state.chosen === key]), () => markButton(key, text))));
    return list;
  }

  function markButton(key, text) {
    return html("li", {}, html("button", { type: "button", id: `mark-item-${key.replace(/[^A-Za-z0-9_-]/g, "_")}`, class: state.chosen === key ? "link chosen" : "link",
      onclick: () => { state.chosen = key; redraw(); stage.focus(); } }, text));
  }

  // Drags a mark; one change when it is let go.
  function drag(event, key, node) {
    if (event.button || state.tool !== "move") return;
    event.preventDefault();
    event.stopPropagation();
    state.chosen = key;
    const from = view.toDrawing(event.clientX, event.clientY);
    const placed = node.getAttribute("transform");  // put back when the mark stays where it was
    let last = from;
    const onMove = (e) => {
      last = view.toDrawing(e.clientX, e.clientY);
      node.setAttribute("transform", `translate(${last.x - from.x},${last.y - from.y})`);
    };
    const onUp = () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      const dx = last.x - from.x, dy = last.y - from.y;
      if (placed === null) node.removeAttribute("transform"); else node.setAttribute("transform", placed);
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
      const mark = d[list]?.find((x) => x.id === id);
      if (mark) change((dd) => drawn.moveMark(dd, list, id, { x: num(mark.x) + dx / drawn.kInch, y: num(mark.y) + dy / drawn.kInch }));
    }
    say(status, "Moved.");
    redraw();
  }

  // A placing tool places wherever it is clicked, over a mark too (the studio map's land covers it all).
  surface.addEventListener("click", (e) => {
    if (state.tool === "move") return;
    placeAt(view.toDrawing(e.clientX, e.clientY));
  });
  surface.addEventListener("dblclick", (e) => {
    if (!(state.tool === "line" || state.tool === "feature") || !state.draft.length) return;
    e.preventDefault();
    // The two clicks of the double click each placed the same point: it counts once.
    const n = state.draft.length;
    const unit = state.tool === "line" ? drawn.kInch : 1;
    if (n >= 2 && Math.hypot(state.draft[n - 1].x - state.draft[n - 2].x, state.draft[n - 1].y - state.draft[n - 2].y) * unit * view.scale < 4) state.draft.pop();
    if (state.tool === "line") finishLine(m); else finishFeature(m);
  });

  stage.addEventListener("keydown", (e) => {
    if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === "z") { e.preventDefault(); undoLast(); return; }
    if (e.ctrlKey || e.metaKey) return;
    const d = doc();
    const sheet = d && showing(d) === "sheet";
    if (sheet && !e.altKey && e.key === "Enter" && state.tool !== "move") { e.preventDefault(); placeAt(view.centre()); return; }
    if (!e.altKey && (e.key === "f" || e.key === "F") && state.draft.length) { e.preventDefault(); if (sheet) finishLine(m); else finishFeature(m); return; }
    if (sheet && !e.altKey && (e.key === "c" || e.key === "C") && state.draft.length) { e.preventDefault(); finishLine(m, true); return; }
    if (d && !sheet && !e.altKey && e.key === "Enter" && state.tool === "feature") { e.preventDefault(); placeAt(view.centre()); return; }
    if (e.key === "Escape" && state.draft.length) { e.preventDefault(); state.draft = []; drawDraft(); return; }
    if ((e.key === "Delete" || e.key === "Backspace") && state.chosen) { e.preventDefault(); deleteChosen(m); return; }
    if (sheet && !e.altKey && (e.key === "[" || e.key === "]") && turnChosen(m, e.key === "]" ? 15 : -15)) { e.preventDefault(); return; }
    const tool = d && !e.altKey && !e.shiftKey && (sheet ? kSheetTools : kStudioTools).find((t) => t.key === e.key);
    if (tool) { e.preventDefault(); setTool(tool.id); return; }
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
  let alive = true;
  // The window's tests click the sheet only once it is fitted to its laid-out stage.
  afterLayout(() => { if (!alive) return; fitAll(); redraw(); document.body.dataset.drawnFitted = "yes"; });
  document.body.dataset.drawnTool = state.tool;
  say(status, doc()?.studio ? "Choose a tool above to add features or stage a scene, or a feature to rename or move it."
    : "Choose a tool above to place stamps, labels and lines, or a mark to rename or move it.");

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
    unmount() { alive = false; m.storyStage.stop(); unlisten(); view.destroy(); container.replaceChildren(); delete document.body.dataset.drawnFitted; },
  };
}
