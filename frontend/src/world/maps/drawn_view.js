// A drawn map: the hand-drawn sheet (strokes, stamps, labels) or, when it holds one, the studio
// map (features on its floors, seen from one of its story views). On the sheet the author places
// stamps and labels and draws lines where they click (or at the cross, by Enter); labels, stamps
// and features are chosen by a click or from the list, dragged or moved with Alt and the arrows,
// and renamed on the right. Ctrl+Z takes back the last change made here.
import { errorText } from "../session.js";
import { html, svg, safeColour, num, labelled, say, pointList, afterLayout, fill, reportBox } from "../draw.js";
import { newId } from "../../room/ids.js";
import { attachZoom } from "../zoom.js";
import * as drawn from "./drawn_model.js";
import { saveMapPicture } from "./drawn_picture.js";
import * as recipe from "./studio_recipe.js";
import { studioOffer, styleForm } from "./studio_forms.js";
import * as story from "./map_story.js";
import { storyPanel } from "./story_panel.js";

const kSheetTools = [
  { id: "move", name: "Move", key: "v", hint: "Drag a mark to move it; click one to choose it" },
  { id: "stamp", name: "Stamp", key: "s", hint: "Click the sheet (or press Enter) to place the stamp chosen beside" },
  { id: "label", name: "Label", key: "l", hint: "Click the sheet (or press Enter) to place a label, then write its words" },
  { id: "line", name: "Line", key: "d", hint: "Click each point of the line (Enter adds one at the cross); double-click the last, or press F, to finish" },
];
const kStudioTools = [
  { id: "move", name: "Move", key: "v", hint: "Drag a feature to move it; click one to choose it" },
  { id: "feature", name: "Add a feature", key: "a", hint: "Click the map to add the feature chosen beside: a place by one click, a road or river by its points and F, an area by its corners and F" },
  { id: "actor", name: "Place the actor", key: "p", hint: "Click the map where the chosen actor stands at the beat shown" },
];
const kLineLooks = {
  coast: { colour: "#3b5b7a", width: 3 }, river: { colour: "#4f86c6", width: 2.5 },
  road: { colour: "#8a6a44", width: 2, dash: "10 6" }, border: { colour: "#7a2e2e", width: 2, dash: "3 6" },
};
const kUndoDepth = 100;

const kFeatureColours = {
  land: "#d9cfa5", water: "#8fb8d8", river: "#5b8fc0", road: "#8a6a44", wall: "#555555", region: "#c9b27c",
  forest: "#6f9a5a", mountain: "#9a8f80", settlement: "#b5452f", building: "#a7877a", room: "#e6ddc8",
  corridor: "#d8ccb0", door: "#6b4a2a", stairs: "#7d6a5a", landmark: "#7a2e2e", contour: "#b0a080", garden: "#88b06a",
};
const kLines = new Set(["river", "road", "wall", "corridor", "contour"]);

// `context` (the World screen's, when it gives one) lets the sheet be saved as a picture.
export function mountDrawnMap(container, session, mapId, context = null) {
  const state = { chosen: null, show: null, floor: null, plate: "", tool: "move", draft: [], stamp: "castle", line: "coast", feature: "settlement",
    story: { scene: null, beat: 0, actor: null } };
  let playing = null;  // the timer of a scene being played
  const doc = () => (session.world.drawnMaps ?? []).find((d) => d.id === mapId);
  const undo = [];  // the map as it was before each change made here, the last on top
  // Every change made here can be taken back: the map is kept as it was before it.
  const change = (fn) => {
    const before = doc();
    if (before) { undo.push(JSON.stringify(before)); if (undo.length > kUndoDepth) undo.shift(); }
    session.change((world) => { const d = (world.drawnMaps ?? []).find((x) => x.id === mapId); if (d) fn(d); });
  };
  function undoLast() {
    const last = undo.pop();
    if (!last) { say(status, "Nothing here to undo."); return; }
    state.chosen = null;
    session.change((world) => {
      const i = (world.drawnMaps ?? []).findIndex((x) => x.id === mapId);
      if (i < 0) return;
      // The picture saved since stays the map's picture; its fingerprint tells it from the marks.
      const restored = JSON.parse(last);
      if (world.drawnMaps[i].flattened) restored.flattened = world.drawnMaps[i].flattened;
      else delete restored.flattened;
      world.drawnMaps[i] = restored;
    });
    say(status, "Undone.");
  }

  // Two lines kept for the status, so that a longer hint never shrinks the sheet under the pointer.
  const status = html("p", { class: "status info drawn-status", role: "status", "aria-live": "polite" });
  const marks = svg("g", {});
  const surface = svg("svg", { class: "atlas-surface", role: "img", "aria-label": "The drawn map" });
  surface.append(marks);
  const stage = html("div", { class: "atlas-stage", tabindex: "0", id: "drawn-stage",
    "aria-label": "The drawn map: arrows pan, + and − zoom, Alt and the arrows move the chosen mark" }, surface);
  const bar = html("div", { class: "map-toolbar drawn-toolbar", role: "toolbar", "aria-label": "Map view" });
  const side = html("aside", { class: "map-side", "aria-label": "Marks of the map" });
  container.replaceChildren(html("div", { class: "atlas" }, bar, html("div", { class: "map-body" }, stage, side), status));
  const view = attachZoom(surface, marks);

  const showing = (d) => (d.studio ? state.show ?? "studio" : "sheet");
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
      for (const [id, name] of [["studio", "Studio map"], ["sheet", "Sheet"]])
        buttons.push(html("button", { type: "button", "aria-pressed": String(showing(d) === id), onclick: () => { state.show = id; state.chosen = null; state.tool = "move"; state.draft = []; redraw(); fitAll(); } }, name));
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
    if (showing(d) === "sheet") buttons.push(...sheetTools());
    else buttons.push(...studioTools());
    fill(bar, ...buttons, html("span", { class: "map-gap" }),
      html("button", { type: "button", title: "Zoom in (+)", "aria-label": "Zoom in", onclick: () => view.by(1.25) }, "+"),
      html("button", { type: "button", title: "Zoom out (−)", "aria-label": "Zoom out", onclick: () => view.by(0.8) }, "−"),
      html("button", { type: "button", onclick: () => fitAll() }, "Whole map"));
  }

  // The sheet's tools, the stamp and line kinds, Finish and Undo; all shown at once, so that the
  // bar keeps its height and the sheet does not move under the author's next click.
  function sheetTools() {
    const tools = kSheetTools.map((t) => html("button", { type: "button", class: "map-tool", "data-tool": t.id, id: `drawn-tool-${t.id}`,
      title: `${t.hint} (${t.key.toUpperCase()})`, "aria-pressed": String(state.tool === t.id), onclick: () => setTool(t.id) }, t.name));
    const choice = (id, label, kinds, key) => {
      const select = html("select", { id, "aria-label": label, onchange: (e) => { state[key] = e.target.value; } },
        ...kinds.map(([value, words]) => { const o = html("option", { value }, words); if (value === state[key]) o.selected = true; return o; }));
      return select;
    };
    return [...tools, choice("drawn-stamp-kind", "Stamp to place", drawn.kStampKinds, "stamp"),
      choice("drawn-line-kind", "Kind of line", drawn.kLineKinds, "line"),
      html("button", { type: "button", id: "drawn-finish", title: "Finish the line (F)", disabled: !state.draft.length, onclick: () => finishLine() }, "Finish"),
      html("button", { type: "button", id: "drawn-undo", title: "Undo the last change (Ctrl+Z)", disabled: !undo.length, onclick: () => undoLast() }, "Undo")];
  }

  // The studio map's tools: moving its features and adding new ones of the kind chosen.
  function studioTools() {
    const tools = kStudioTools.map((t) => html("button", { type: "button", class: "map-tool", "data-tool": t.id, id: `drawn-tool-${t.id}`,
      title: `${t.hint} (${t.key.toUpperCase()})`, "aria-pressed": String(state.tool === t.id), onclick: () => setTool(t.id) }, t.name));
    const kinds = html("select", { id: "studio-feature-kind", "aria-label": "Feature to add", onchange: (e) => { state.feature = e.target.value; state.draft = []; redraw(); } },
      ...recipe.kAddedKinds.map(([value, words]) => { const o = html("option", { value }, words); if (value === state.feature) o.selected = true; return o; }));
    return [...tools, kinds,
      html("button", { type: "button", id: "drawn-finish", title: "Finish the feature (F)", disabled: !state.draft.length, onclick: () => finishFeature() }, "Finish"),
      html("button", { type: "button", id: "drawn-undo", title: "Undo the last change (Ctrl+Z)", disabled: !undo.length, onclick: () => undoLast() }, "Undo")];
  }

  function setTool(id) {
    state.tool = id;
    state.draft = [];
    document.body.dataset.drawnTool = id;
    say(status, [...kSheetTools, ...kStudioTools].find((t) => t.id === id)?.hint ?? "");
    redraw();
  }

  // A feature of the kind chosen through `points` (map units): chosen, its name asked for at once.
  function addFeature(points) {
    const d = doc();
    const id = newId();
    const feature = d?.studio && recipe.addedFeature(d.studio, id, state.feature, points, "", currentFloor(d));
    if (!feature) { say(status, recipe.shapeOf(state.feature) === "line" ? "A road or river needs two points or more." : "An area needs three corners or more."); redraw(); return; }
    state.chosen = `feature:${id}`;
    change((dd) => { (dd.studio.features ??= []).push(feature); });
    say(status, `${recipe.kindWords(feature.kind)} added. Name it on the right, then press Enter.`);
    const words = side.querySelector("#mark-text");
    if (words) { words.focus(); words.select(); }
  }

  // The chosen actor put at `at` for the beat shown.
  function placeActor(at) {
    const d = doc();
    const scene = story.scenesOf(d?.studio).find((x) => x.id === state.story.scene);
    const beat = scene && story.beatsInTime(scene)[state.story.beat];
    const actor = scene?.actors.find((a) => a.id === state.story.actor);
    if (!beat || !actor) { say(status, "Choose a scene, one of its beats and an actor on the right first."); return; }
    const floor = currentFloor(d);
    const problem = editStudio((st) => story.changeScene(st, scene.id, (x) => story.placeActor(x.beats.find((b) => b.id === beat.id), actor.id, [at.x, at.y], floor)));
    say(status, problem || `${actor.name} stands here at “${beat.name}”.`);
  }

  // Changes the studio map when the checks would take the change; answers their refusal, or "".
  function editStudio(fn) {
    const d = doc();
    if (!d?.studio) return "This map has no studio map.";
    const problem = fn(structuredClone(d.studio));
    if (problem) return problem;
    change((dd) => fn(dd.studio));
    return "";
  }

  // What the story panel sees of the view and asks of it.
  const storyView = {
    get scene() { return state.story.scene; },
    get beat() { return state.story.beat; },
    get actor() { return state.story.actor; },
    choose(patch) { stopPlaying(); Object.assign(state.story, patch); redraw(); },
    // Shows the scene's beats one after another from the first.
    play(count, gap) {
      stopPlaying();
      state.story.beat = 0;
      document.body.dataset.storyPlaying = "yes";
      redraw();
      playing = setInterval(() => {
        if (state.story.beat >= count - 1) { stopPlaying(); redraw(); return; }
        state.story.beat += 1;
        redraw();
      }, gap);
    },
  };
  function stopPlaying() {
    if (playing) clearInterval(playing);
    playing = null;
    document.body.dataset.storyPlaying = "";
  }

  function finishFeature() {
    const points = state.draft.map((p) => [p.x, p.y]);
    state.draft = [];
    addFeature(points);
  }

  // Puts what the tool places at `at` (drawing units).
  function placeAt(at) {
    const d = doc();
    if (!d) return;
    if (showing(d) === "studio") {
      if (state.tool === "actor") { placeActor(at); return; }
      if (state.tool !== "feature") return;
      if (recipe.shapeOf(state.feature) === "point") addFeature([[at.x, at.y]]);
      else { state.draft.push({ x: at.x, y: at.y }); say(status, `${state.draft.length} points; F or a double click finishes it.`); redraw(); }
      return;
    }
    const inches = { x: at.x / drawn.kInch, y: at.y / drawn.kInch };
    if (state.tool === "stamp") {
      const id = newId();
      change((dd) => drawn.addStamp(dd, id, state.stamp, inches));
      say(status, `${drawn.stampWords(state.stamp)} placed.`);
    } else if (state.tool === "label") {
      const id = newId();
      state.chosen = `label:${id}`;
      change((dd) => drawn.addLabel(dd, id, "New label", inches));
      say(status, "Write the label's words on the right, then press Enter.");
      const words = side.querySelector("#mark-text");
      if (words) { words.focus(); words.select(); }
    } else if (state.tool === "line") {
      state.draft.push(inches);
      say(status, state.draft.length === 1 ? "Click the next point of the line." : `${state.draft.length} points; F or a double click finishes the line.`);
      redraw();
    }
  }

  function finishLine() {
    const points = state.draft;
    state.draft = [];
    if (points.length < 2) { say(status, "A line needs two points or more."); redraw(); return; }
    const id = newId(), kind = state.line;
    change((dd) => drawn.addStroke(dd, id, kind, points, kLineLooks[kind]?.width ?? 2));
    say(status, `${drawn.lineWords(kind)} drawn.`);
  }

  function deleteChosen() {
    const [kind, id] = (state.chosen ?? ":").split(/:(.*)/);
    const list = { label: "labels", stamp: "stamps" }[kind];
    if (!list) return;
    state.chosen = null;
    change((dd) => drawn.removeMark(dd, list, id));
    say(status, "Taken off the map.");
  }

  async function savePicture() {
    say(status, "Saving the map as a picture…");
    try {
      const path = await saveMapPicture({ ...context, session }, mapId, () => sheetPicture());
      if (!path) { say(status, "Not saved as a picture."); return; }
      const name = path.split("/").pop();
      say(status, `The map is saved as the picture “${name}”.`);
      document.body.dataset.drawnPicture = path;
    } catch (error) {
      say(status, `The map was not saved as a picture: ${errorText(error)}`);
    }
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
      const look = kLineLooks[s.kind] ?? { colour: "#5a4a3a" };
      items.push(svg(s.closed ? "polygon" : "polyline", { class: "drawn-line", points: pointList(pts), fill: s.closed ? "#d9cfa5" : "none", "fill-opacity": 0.5,
        stroke: look.colour, "stroke-width": Math.max(1, num(s.width, 2)), "stroke-dasharray": look.dash, "stroke-linecap": "round", "stroke-linejoin": "round" }));
    }
    for (const s of d.stamps ?? []) {
      const chosen = state.chosen === `stamp:${s.id}`;
      const g = svg("g", { "data-mark": "stamp", class: chosen ? "drawn-mark chosen" : "drawn-mark",
        transform: `translate(${num(s.x) * inch},${num(s.y) * inch}) rotate(${num(s.rotation)}) scale(${num(s.scale, 1) || 1})` });
      g.append(svg("circle", { r: 12, fill: chosen ? "#d1495b" : "#7a5c3a", stroke: "#fff", "stroke-width": 2 }),
        svg("text", { y: 28, "font-size": 13, "text-anchor": "middle", fill: "#5a4a3a" }, drawn.stampWords(s.style)), svg("title", {}, drawn.stampWords(s.style) || "A stamp"));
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
    const draft = state.draft.map((p) => [p.x * inch, p.y * inch]);
    if (draft.length) {
      items.push(svg("polyline", { class: "drawn-draft", points: pointList(draft), fill: "none", stroke: "#222", "stroke-width": 2 / k,
        "stroke-dasharray": `${6 / k} ${4 / k}`, "pointer-events": "none" }),
      ...draft.map(([x, y]) => svg("circle", { class: "drawn-draft-point", cx: x, cy: y, r: 4 / k, fill: "#222", "pointer-events": "none" })));
    }
    marks.replaceChildren(...items);
    const dots = marks.querySelectorAll(".drawn-draft-point");
    if (dots.length) reportBox("drawnDraftLast", dots[dots.length - 1]);
    const stamps = marks.querySelectorAll("[data-mark=stamp] circle");
    if (stamps.length) reportBox("drawnStampLast", stamps[stamps.length - 1]);
    reportBox("drawnStage", stage);
    document.body.dataset.sheetLabels = (d.labels ?? []).map((l) => l.text).join(", ");
    document.body.dataset.sheetStamps = (d.stamps ?? []).map((x) => drawn.stampWords(x.style)).join(", ");
    document.body.dataset.sheetLines = (d.strokes ?? []).map((x) => drawn.lineWords(x.kind)).join(", ");
    drawSheetSide(d);
  }

  function drawStudio(d) {
    const st = d.studio;
    const { w, h } = size(d);
    const plate = (st.story?.plates ?? []).find((p) => p.id === state.plate);
    const features = drawn.shownFeatures(st, currentFloor(d), plate?.view?.perspective ?? "author");
    const line = Math.max(w, h) / 300;
    const own = styleColours(st);
    const items = [svg("rect", { x: 0, y: 0, width: w, height: h, fill: plate?.monochrome ? "#eeeeee" : safeColour(own.paper, "#f3ecd8"), stroke: "#8a7a5c", "stroke-width": line / 2 })];
    for (const f of features) {
      const chosen = state.chosen === `feature:${f.id}`;
      const colour = chosen ? "#d1495b" : plate?.monochrome ? "#777777" : safeColour(own[f.kind] ?? kFeatureColours[f.kind], "#999999");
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
        g.append(svg("text", { x: ax, y: ay, "font-size": line * 6, "text-anchor": "middle", fill: safeColour(own.ink, "#2b2118") }, name));
      }
      g.addEventListener("pointerdown", (e) => drag(e, `feature:${f.id}`, g));
      items.push(g);
    }
    const scene = story.scenesOf(st).find((x) => x.id === state.story.scene);
    if (scene) {
      const floored = Array.isArray(st.floors) && st.floors.length > 0;
      for (const [actorId, place] of story.placesAt(scene, state.story.beat)) {
        const actor = scene.actors.find((a) => a.id === actorId);
        if (!actor || (floored && place.floor !== currentFloor(d))) continue;
        const chosen = actorId === state.story.actor;
        const mark = svg("g", { class: chosen ? "story-actor chosen" : "story-actor", "pointer-events": "none" });
        mark.append(svg("circle", { cx: num(place.point[0]), cy: num(place.point[1]), r: line * 2.5, fill: chosen ? "#1f5fa8" : "#4a7fb5", stroke: "#fff", "stroke-width": line / 2 }),
          svg("text", { x: num(place.point[0]) + line * 3.5, y: num(place.point[1]) + line * 1.5, "font-size": line * 5, fill: "#1f3b52" }, actor.name));
        items.push(mark);
      }
    }
    if (state.draft.length) {
      const pts = state.draft.map((p) => [p.x, p.y]);
      items.push(svg("polyline", { class: "drawn-draft", points: pointList(pts), fill: "none", stroke: "#222", "stroke-width": line / 2, "pointer-events": "none" }),
        ...pts.map(([x, y]) => svg("circle", { class: "drawn-draft-point", cx: x, cy: y, r: line, fill: "#222", "pointer-events": "none" })));
    }
    marks.replaceChildren(...items);
    const dots = marks.querySelectorAll(".drawn-draft-point");
    if (dots.length) reportBox("drawnDraftLast", dots[dots.length - 1]);
    const last = marks.querySelectorAll("[data-mark=feature]");
    const lastShape = last[last.length - 1]?.firstChild;
    if (lastShape?.localName === "circle") reportBox("studioFeatureLast", lastShape);
    const actorMark = marks.querySelector(".story-actor.chosen circle");
    if (actorMark) reportBox("storyActor", actorMark); else delete document.body.dataset.storyActor;
    reportBox("drawnStage", stage);
    document.body.dataset.studioFeatures = String(features.length);
    document.body.dataset.studioStyle = st.customStyle ? st.customStyle.name || "unnamed" : "";
    document.body.dataset.studioNames = features.map((f) => f.name ?? "").join(", ");
    drawStudioSide(d, features, plate);
  }

  // The studio map's own colours by feature kind (its custom style's palette), and its paper and ink.
  function styleColours(st) {
    const c = st.customStyle?.colors;
    if (!c) return {};
    return { paper: c.paper, ink: c.ink, land: c.land, water: c.water, river: c.waterLine, forest: c.forest, settlement: c.roof,
      building: c.roof, landmark: c.accent, road: c.muted, wall: c.muted, contour: c.muted, mountain: c.muted, region: c.land, garden: c.forest };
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
      const commit = (e) => { if (e.target.value !== (doc()?.labels?.find((x) => x.id === id)?.text ?? "")) change((dd) => drawn.setLabelText(dd, id, e.target.value)); };
      if (l) editor = labelled("The label's words", html("input", { type: "text", id: "mark-text", value: l.text ?? "",
        onchange: commit, onkeydown: (e) => { if (e.key === "Enter") { e.preventDefault(); commit(e); stage.focus(); } } }));
    } else if (kind === "stamp") {
      const s = d.stamps?.find((x) => x.id === id);
      if (s) editor = labelled("The stamp", html("select", { id: "mark-text",
        onchange: (e) => change((dd) => drawn.setStampStyle(dd, id, e.target.value)) },
        ...[...drawn.kStampKinds, ...(drawn.kStampKinds.some(([k]) => k === s.style) ? [] : [[s.style, s.style]])].map(([value, words]) => {
          const o = html("option", { value }, words); if (value === s.style) o.selected = true; return o; })));
    }
    if (editor) editor = html("div", { class: "map-chosen" }, editor,
      html("button", { type: "button", id: "mark-delete", onclick: () => deleteChosen() }, "Take it off the map"));
    const problem = drawn.drawnMapProblem(d);
    fill(side, 
      html("h3", {}, d.name || "Untitled map"),
      html("p", { class: "hint" }, `${num(d.widthIn)} × ${num(d.heightIn)} inches`),
      problem ? html("p", { class: "status bad", id: "drawn-problem" }, problem) : null,
      editor,
      html("h3", {}, `Labels (${d.labels?.length ?? 0})`), html("ul", { class: "map-list" }, ...(d.labels ?? []).map((l) => markButton(`label:${l.id}`, l.text || "An empty label"))),
      html("h3", {}, `Stamps (${d.stamps?.length ?? 0})`), html("ul", { class: "map-list" }, ...(d.stamps ?? []).map((s) => markButton(`stamp:${s.id}`, drawn.stampWords(s.style) || "A stamp"))),
      html("p", { class: "hint" }, (d.strokes?.length ?? 0) === 1 ? "1 drawn line" : `${d.strokes?.length ?? 0} drawn lines`),
      context?.invoke ? html("button", { type: "button", id: "drawn-save-picture", onclick: () => savePicture() }, "Save as a picture…") : null,
      d.studio ? null : studioOffer(d, (studio) => {
        change((dd) => { dd.studio = studio; });
        state.show = "studio";
        state.tool = "move";
        document.body.dataset.drawnTool = "move";
        redraw();
        fitAll();
        say(status, `The studio map is made: ${studio.features.length} features. Add more with “Add a feature” (A).`);
        stage.focus();
      }),
      d.flattened?.image ? html("p", { class: "hint", id: "drawn-flattened" }, `Kept among the World's pictures as “${d.flattened.image}”, ${d.flattened.widthPx} × ${d.flattened.heightPx} pixels.`) : null);
  }

  function drawStudioSide(d, features, plate) {
    const [kind, id] = (state.chosen ?? ":").split(/:(.*)/);
    const f = kind === "feature" ? d.studio.features?.find((x) => x.id === id) : null;
    const commit = (e) => { if (e.target.value !== (doc()?.studio?.features?.find((x) => x.id === id)?.name ?? "")) change((dd) => drawn.renameFeature(dd.studio, id, e.target.value)); };
    const editor = f ? labelled("The feature's name", html("input", { type: "text", id: "mark-text", value: f.name ?? "", maxlength: drawn.kMaxName,
      onchange: commit, onkeydown: (e) => { if (e.key === "Enter") { e.preventDefault(); commit(e); stage.focus(); } } })) : null;
    fill(side, 
      html("h3", {}, d.name || "Untitled map"),
      plate ? html("p", { class: "hint" }, `Seen as ${plate.view?.perspective === "reader" ? "a reader" : plate.view?.perspective === "character" ? "a character" : "the author"} sees it.`) : null,
      editor,
      html("h3", {}, `Features here (${features.length})`),
      html("ul", { class: "map-list" }, ...features.map((x) => markButton(`feature:${x.id}`, x.name || `A ${x.kind ?? "feature"}`))),
      storyPanel(d.studio, storyView, editStudio),
      styleForm(d.studio, (style) => {
        change((dd) => { if (style) dd.studio.customStyle = style; else delete dd.studio.customStyle; });
        say(status, style ? `The map is drawn in its own style${style.name ? `, “${style.name}”` : ""}.` : "The map is drawn in its theme's own look.");
      }));
  }

  // Drags a mark; one change when it is let go.
  function drag(event, key, node) {
    if (event.button || state.tool !== "move") return;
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
    if (state.tool === "line") finishLine(); else finishFeature();
  });

  stage.addEventListener("keydown", (e) => {
    if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === "z") { e.preventDefault(); undoLast(); return; }
    if (e.ctrlKey || e.metaKey) return;
    const d = doc();
    const sheet = d && showing(d) === "sheet";
    if (sheet && !e.altKey && e.key === "Enter" && state.tool !== "move") { e.preventDefault(); placeAt(view.centre()); return; }
    if (!e.altKey && (e.key === "f" || e.key === "F") && state.draft.length) { e.preventDefault(); if (sheet) finishLine(); else finishFeature(); return; }
    if (d && !sheet && !e.altKey && e.key === "Enter" && state.tool === "feature") { e.preventDefault(); placeAt(view.centre()); return; }
    if (e.key === "Escape" && state.draft.length) { e.preventDefault(); state.draft = []; redraw(); return; }
    if ((e.key === "Delete" || e.key === "Backspace") && state.chosen) { e.preventDefault(); deleteChosen(); return; }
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
  // The sheet as it is, whatever is shown: its marks without the chosen one marked or a line begun.
  function sheetPicture() {
    const d = doc();
    if (!d) return null;
    const keep = { chosen: state.chosen, show: state.show, draft: state.draft };
    Object.assign(state, { chosen: null, show: "sheet", draft: [] });
    redraw();
    const group = marks.cloneNode(true);
    Object.assign(state, keep);
    redraw();
    const { w, h } = drawn.sheetSize(d);
    return { group, box: { x: 0, y: 0, w, h }, ground: null };
  }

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
    unmount() { alive = false; stopPlaying(); unlisten(); view.destroy(); container.replaceChildren(); delete document.body.dataset.drawnFitted; },
  };
}
