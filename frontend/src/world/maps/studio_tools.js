// The studio map of a drawn map: its tools (moving features, adding new ones where the author
// clicks, placing a story's actor), its features drawn in its own style and on the floor and
// story view shown, and its side list. `m` is the map view (see drawn_view.js).
import { html, svg, safeColour, num, labelled, say, pointList, reportBox, keepChildren } from "../draw.js";
import { newId } from "../../room/ids.js";
import * as drawn from "./drawn_model.js";
import * as recipe from "./studio_recipe.js";
import { styleForm } from "./studio_forms.js";
import { storyPanel } from "./story/story_panel.js";
import { actorMarks, editStudio, placeActor } from "./story/story_view.js";
import { floorPanel, joinShape, placeJoin } from "./studio_floor_tools.js";
import { featureWords } from "./studio_floors.js";
import { featureStoryPanel } from "./story/feature_story_panel.js";
import { featureStory, lookAt } from "./story/feature_story.js";
import { constraintPanel } from "./story/story_constraints.js";
import { anchorPanel } from "./story/story_anchors.js";
import { platePanel } from "./story/story_plates.js";

export const kStudioTools = [
  { id: "move", name: "Move", key: "v", hint: "Drag a feature to move it; click one to choose it" },
  { id: "feature", name: "Add a feature", key: "a", hint: "Click the map to add the feature chosen beside: a place by one click, a road or river by its points and F, an area by its corners and F" },
  { id: "actor", name: "Place the actor", key: "p", hint: "Click the map where the chosen actor stands at the beat shown" },
];
const kFeatureColours = {
  land: "#d9cfa5", water: "#8fb8d8", river: "#5b8fc0", road: "#8a6a44", wall: "#555555", region: "#c9b27c",
  forest: "#6f9a5a", mountain: "#9a8f80", settlement: "#b5452f", building: "#a7877a", room: "#e6ddc8",
  corridor: "#d8ccb0", door: "#6b4a2a", stairs: "#7d6a5a", landmark: "#7a2e2e", contour: "#b0a080", garden: "#88b06a",
};
const kLines = new Set(["river", "road", "wall", "corridor", "contour"]);

// The studio map's tools: moving its features and adding new ones of the kind chosen.
export function studioTools(m) {
  const { state } = m;
  const tools = kStudioTools.map((t) => html("button", { type: "button", class: "map-tool", "data-tool": t.id, id: `drawn-tool-${t.id}`,
    title: `${t.hint} (${t.key.toUpperCase()})`, "aria-pressed": String(state.tool === t.id), onclick: () => m.setTool(t.id) }, t.name));
  const kinds = html("select", { id: "studio-feature-kind", "aria-label": "Feature to add", onchange: (e) => {
    state.feature = e.target.value;
    state.draft = [];
    m.redraw();
    // The bar is drawn again: the kinds stay in hand, so the arrows go on choosing.
    document.getElementById("studio-feature-kind")?.focus();
  } },
    ...recipe.kAddedKinds.map(([value, words]) => { const o = html("option", { value }, words); if (value === state.feature) o.selected = true; return o; }));
  return [...tools, kinds,
    html("button", { type: "button", id: "drawn-finish", title: "Finish the feature (F)", disabled: !state.draft.length, onclick: () => finishFeature(m) }, "Finish"),
    html("button", { type: "button", id: "drawn-undo", title: "Undo the last change (Ctrl+Z)", disabled: !m.undo.length, onclick: () => m.undoLast() }, "Undo")];
}

// A feature of the kind chosen through `points` (map units): chosen, its name asked for at once.
function addFeature(m, points) {
  const { state, status } = m;
  if (placeJoin(m, state.feature, points[0] ?? [0, 0])) return;
  const d = m.doc();
  const id = newId();
  const feature = d?.studio && recipe.addedFeature(d.studio, id, state.feature, points, "", m.currentFloor(d));
  if (!feature) { say(status, recipe.shapeOf(state.feature) === "line" ? "A road or river needs two points or more." : "An area needs three corners or more."); m.drawDraft(); return; }
  state.chosen = `feature:${id}`;
  m.change((dd) => { (dd.studio.features ??= []).push(feature); });
  say(status, `${recipe.kindWords(feature.kind)} added. Name it on the right, then press Enter.`);
  const words = m.side.querySelector("#mark-text");
  if (words) { words.focus(); words.select(); }
}

export function finishFeature(m) {
  const points = m.state.draft.map((p) => [p.x, p.y]);
  m.state.draft = [];
  addFeature(m, points);
}

// Puts what the studio map's tool places at `at` (map units).
export function placeInStudio(m, at) {
  const { state } = m;
  if (state.tool === "actor") { placeActor(m, at); return; }
  if (state.tool !== "feature") return;
  if (recipe.shapeOf(state.feature) === "point") addFeature(m, [[at.x, at.y]]);
  else { state.draft.push({ x: at.x, y: at.y }); say(m.status, `${state.draft.length} points; F or a double click finishes it.`); m.drawDraft(); }
}

// The road, river or area being drawn on the studio map: its points so far, joined.
export function drawStudioDraft(m, d) {
  const { w, h } = m.size(d);
  const line = Math.max(w, h) / 300;
  const pts = m.state.draft.map((p) => [p.x, p.y]);
  if (!pts.length) return [];
  return [svg("polyline", { class: "drawn-draft", points: pointList(pts), fill: "none", stroke: "#222", "stroke-width": line / 2, "pointer-events": "none" }),
    ...pts.map(([x, y]) => svg("circle", { class: "drawn-draft-point", cx: x, cy: y, r: line, fill: "#222", "pointer-events": "none" }))];
}

export function drawStudio(m, d) {
  const { state, marks, stage } = m;
  const st = d.studio;
  const { w, h } = m.size(d);
  const plate = (st.story?.plates ?? []).find((p) => p.id === state.plate);
  const features = drawn.shownFeatures(st, m.currentFloor(d), plate?.view?.perspective ?? "author");
  const line = Math.max(w, h) / 300;
  const own = styleColours(st);
  const items = [svg("rect", { x: 0, y: 0, width: w, height: h, fill: plate?.monochrome ? "#eeeeee" : safeColour(own.paper, "#f3ecd8"), stroke: "#8a7a5c", "stroke-width": line / 2 })];
  for (const f of features) {
    const chosen = state.chosen === `feature:${f.id}`;
    const colour = chosen ? "#d1495b" : plate?.monochrome ? "#777777" : safeColour(own[f.kind] ?? kFeatureColours[f.kind], "#999999");
    const name = nameIn(m, st, f, plate), ink = safeColour(own.ink, "#2b2118");
    items.push(m.keep(`feature:${f.id}`, JSON.stringify([f, colour, line, name, ink]), () => {
      const pts = drawn.featurePoints(f).map(([x, y]) => [num(x), num(y)]);
      let shape = joinShape(f, colour, line);
      if (!shape && f.geometry?.type === "point") shape = svg("circle", { cx: pts[0]?.[0] ?? 0, cy: pts[0]?.[1] ?? 0, r: line * 3, fill: colour, stroke: "#fff", "stroke-width": line / 2 });
      else if (!shape && (f.geometry?.type === "line" || kLines.has(f.kind))) shape = svg("polyline", { points: pointList(pts), fill: "none", stroke: colour, "stroke-width": line * 1.5 });
      else if (!shape) shape = svg("polygon", { points: pointList(pts), fill: colour, "fill-opacity": 0.7, stroke: "#5a4a3a", "stroke-width": line / 2 });
      const g = svg("g", { "data-mark": "feature", class: "drawn-mark" }, undefined);
      g.append(shape);
      if (name && !f.label?.hidden) {
        const [ax, ay] = f.label ? [num(f.label.x), num(f.label.y)] : drawn.featureAnchor(f);
        g.append(svg("text", { x: ax, y: ay, "font-size": line * 6, "text-anchor": "middle", fill: ink }, name));
      }
      g.addEventListener("pointerdown", (e) => m.drag(e, `feature:${f.id}`, g));
      return g;
    }));
  }
  items.push(...actorMarks(m, d, line));
  keepChildren(marks, items);
  const last = marks.querySelectorAll("[data-mark=feature]");
  const lastShape = last[last.length - 1]?.firstChild;
  if (lastShape?.localName === "circle") reportBox("studioFeatureLast", lastShape);
  const actorMark = marks.querySelector(".story-actor.chosen circle");
  if (actorMark) reportBox("storyActor", actorMark); else delete document.body.dataset.storyActor;
  reportBox("drawnStage", stage);
  document.body.dataset.studioFeatures = String(features.length);
  document.body.dataset.studioStyle = st.customStyle ? st.customStyle.name || "unnamed" : "";
  document.body.dataset.studioNames = features.map((f) => f.name ?? "").join(", ");
  document.body.dataset.studioLooks = features.map((f) => nameIn(m, st, f, plate)).join(", ");
  drawStudioSide(m, d, features, plate);
}

// The studio map's own colours by feature kind (its custom style's palette), and its paper and ink.
function styleColours(st) {
  const c = st.customStyle?.colors;
  if (!c) return {};
  return { paper: c.paper, ink: c.ink, land: c.land, water: c.water, river: c.waterLine, forest: c.forest, settlement: c.roof,
    building: c.roof, landmark: c.accent, road: c.muted, wall: c.muted, contour: c.muted, mountain: c.muted, region: c.land, garden: c.forest };
}

// A feature's name as the map shows it: at the time of the story view or the time chosen beside
// the map, the look it has then; as drawn, its own name (a reader's or a character's view shows
// its look while true).
function nameIn(m, st, f, plate) {
  const story = featureStory(st, f.id);
  const at = plate?.view?.at ?? m.storyStage.at;
  if (at) return lookAt(f, story, at, m.session.world, m.storyStage.books);
  if (!plate || plate.view?.perspective === "author") return f.name ?? "";
  return story?.whenTrue?.name ?? f.name ?? "";
}

// What the studio map shows, chosen beside it rather than in the map bar, so that the bar keeps
// to one row whatever floors and story views the map has: its floors, and its story views.
function viewChoices(m, d) {
  const { state } = m;
  const plates = d.studio.story?.plates ?? [];
  return [
    ...floorPanel(m, d),
    plates.length ? labelled("Story view", html("select", { id: "studio-plate", onchange: (e) => {
      state.plate = e.target.value;
      const plate = plates.find((p) => p.id === state.plate);
      if (plate && Number.isInteger(plate.view?.floor)) state.floor = plate.view.floor;
      m.redraw();
    } }, html("option", { value: "" }, "As the author sees it"),
      ...plates.map((p) => { const o = html("option", { value: p.id }, p.name || "Unnamed view"); if (p.id === state.plate) o.selected = true; return o; }))) : null,
  ];
}

function drawStudioSide(m, d, features, plate) {
  const { state, stage, status } = m;
  const [kind, id] = (state.chosen ?? ":").split(/:(.*)/);
  const f = kind === "feature" ? d.studio.features?.find((x) => x.id === id) : null;
  const commit = (e) => {
    const problem = drawn.featureNameProblem(e.target.value);
    if (problem) { say(status, problem, "bad"); return false; }
    if (e.target.value !== (m.doc()?.studio?.features?.find((x) => x.id === id)?.name ?? "")) m.change((dd) => drawn.renameFeature(dd.studio, id, e.target.value));
    return true;
  };
  const editor = f ? labelled("The feature's name", html("input", { type: "text", id: "mark-text", value: f.name ?? "",
    onchange: commit, onkeydown: (e) => { if (e.key === "Enter") { e.preventDefault(); if (commit(e)) stage.focus(); } } })) : null;
  m.fillSide(
    html("h3", {}, d.name || "Untitled map"),
    // The chosen feature's name first, so that Tab from the map reaches it at once.
    editor,
    f ? featureStoryPanel(d.studio, f, m.storyStage, (fn) => editStudio(m, fn)) : null,
    ...viewChoices(m, d),
    plate ? html("p", { class: "hint" }, `Seen as ${plate.view?.perspective === "reader" ? "a reader" : plate.view?.perspective === "character" ? "a character" : "the author"} sees it.`) : null,
    html("h3", {}, `Features here (${features.length})`),
    m.markList("features", features.map((x) => [`feature:${x.id}`, featureWords(d.studio, x)])),
    storyPanel(d.studio, m.storyStage, (fn) => editStudio(m, fn)),
    constraintPanel(m, d), anchorPanel(m, d), platePanel(m, d),
    styleForm(d.studio, (style) => {
      m.change((dd) => { if (style) dd.studio.customStyle = style; else delete dd.studio.customStyle; });
      say(status, style ? `The map is drawn in its own style${style.name ? `, “${style.name}”` : ""}.` : "The map is drawn in its theme's own look.");
    }));
}
