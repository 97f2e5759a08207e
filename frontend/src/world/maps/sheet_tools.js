// The hand-drawn sheet of a drawn map: its tools (stamps, labels and lines placed where the author
// clicks), its marks drawn, and its side list with the chosen mark's words. `m` is the map view
// (see drawn_view.js): its state, its parts and its shared steps.
import { errorText } from "../session.js";
import { html, svg, num, labelled, say, pointList, reportBox, safeColour, keepChildren } from "../draw.js";
import { newId } from "../../room/ids.js";
import * as drawn from "./drawn_model.js";
import { saveMapPicture } from "./drawn_picture.js";
import { studioOffer } from "./studio_forms.js";
import { removeChosenFeature } from "./studio_floor_tools.js";

export const kSheetTools = [
  { id: "move", name: "Move", key: "v", hint: "Drag a mark to move it; click one to choose it" },
  { id: "stamp", name: "Stamp", key: "s", hint: "Click the sheet (or press Enter) to place the stamp chosen beside" },
  { id: "label", name: "Label", key: "l", hint: "Click the sheet (or press Enter) to place a label, then write its words" },
  { id: "line", name: "Line", key: "d", hint: "Click each point of the line (Enter adds one at the cross); double-click the last, or press F, to finish; C closes it into an area" },
  { id: "freehand", name: "Freehand", key: "h", hint: "Drag on the sheet to draw a line by hand; end it where it began to close it into an area" },
];
// How near its start (in screen pixels) a line drawn by hand must end to close into an area.
const kCloseGap = 12;
const kLineLooks = {
  coast: { colour: "#3b5b7a", width: 3 }, river: { colour: "#4f86c6", width: 2.5 },
  road: { colour: "#8a6a44", width: 2, dash: "10 6" }, border: { colour: "#7a2e2e", width: 2, dash: "3 6" },
};

// The sheet's tools, the stamp and line kinds, Finish and Undo; all shown at once, so that the
// bar keeps its height and the sheet does not move under the author's next click.
export function sheetTools(m) {
  const { state } = m;
  const tools = kSheetTools.map((t) => html("button", { type: "button", class: "map-tool", "data-tool": t.id, id: `drawn-tool-${t.id}`,
    title: `${t.hint} (${t.key.toUpperCase()})`, "aria-pressed": String(state.tool === t.id), onclick: () => m.setTool(t.id) }, t.name));
  const choice = (id, label, kinds, key) => {
    const select = html("select", { id, "aria-label": label, onchange: (e) => { state[key] = e.target.value; } },
      ...kinds.map(([value, words]) => { const o = html("option", { value }, words); if (value === state[key]) o.selected = true; return o; }));
    return select;
  };
  return [...tools, choice("drawn-stamp-kind", "Stamp to place", drawn.kStampKinds, "stamp"),
    choice("drawn-line-kind", "Kind of line", drawn.kLineKinds, "line"),
    html("button", { type: "button", id: "drawn-finish", title: "Finish the line (F)", disabled: !state.draft.length, onclick: () => finishLine(m) }, "Finish"),
    html("button", { type: "button", id: "drawn-close", title: "Close the line back on its start, into an area (C)", disabled: state.draft.length < 3, onclick: () => finishLine(m, true) }, "Close"),
    html("button", { type: "button", id: "drawn-undo", title: "Undo the last change (Ctrl+Z)", disabled: !m.undo.length, onclick: () => m.undoLast() }, "Undo")];
}

// Puts what the sheet's tool places at `at` (drawing units).
export function placeOnSheet(m, at) {
  const { state, status, side } = m;
  const inches = { x: at.x / drawn.kInch, y: at.y / drawn.kInch };
  if (state.tool === "stamp") {
    const id = newId();
    state.chosen = `stamp:${id}`;
    m.change((dd) => drawn.addStamp(dd, id, state.stamp, inches, state.stampLook ?? {}));
    say(status, `${drawn.stampWords(state.stamp)} placed; turn it with [ and ], or turn and size it on the right.`);
  } else if (state.tool === "label") {
    const id = newId();
    state.chosen = `label:${id}`;
    m.change((dd) => drawn.addLabel(dd, id, "New label", inches));
    say(status, "Write the label's words on the right, then press Enter.");
    const words = side.querySelector("#mark-text");
    if (words) { words.focus(); words.select(); }
  } else if (state.tool === "line") {
    state.draft.push(inches);
    say(status, state.draft.length === 1 ? "Click the next point of the line." : `${state.draft.length} points; F or a double click finishes the line.`);
    m.drawDraft();
  }
}

// Ends the line begun by clicks; `closed` closes it back on its start into an area.
export function finishLine(m, closed = false) {
  const { state, status } = m;
  const points = state.draft;
  state.draft = [];
  if (points.length < (closed ? 3 : 2)) { say(status, closed ? "An area needs three points or more." : "A line needs two points or more."); m.drawDraft(); return; }
  addLine(m, points, closed);
}

function addLine(m, points, closed) {
  const id = newId(), kind = m.state.line;
  m.change((dd) => drawn.addStroke(dd, id, kind, points, kLineLooks[kind]?.width ?? 2, closed));
  say(m.status, closed ? `${drawn.lineWords(kind)} drawn as a closed area.` : `${drawn.lineWords(kind)} drawn.`);
}

// A line drawn by hand follows the pointer from where it goes down to where it is let go; one
// change then. Ended where it began, it closes into an area.
function drawFreehand(m, event) {
  if (event.button) return;
  event.preventDefault();
  event.stopPropagation();
  const { view, marks, stage } = m;
  stage.focus();
  const inches = (e) => { const p = view.toDrawing(e.clientX, e.clientY); return { x: p.x / drawn.kInch, y: p.y / drawn.kInch }; };
  const raw = [inches(event)];
  const trace = svg("polyline", { class: "drawn-draft", fill: "none", stroke: "#222", "stroke-width": 2 / view.scale, "pointer-events": "none" });
  marks.append(trace);
  const onMove = (e) => {
    // Every place the pointer passed, where the page gathers several moves into one.
    for (const each of e.getCoalescedEvents?.() ?? []) raw.push(inches(each));
    raw.push(inches(e));
    trace.setAttribute("points", pointList(raw.map((p) => [p.x * drawn.kInch, p.y * drawn.kInch])));
  };
  const onUp = (e) => {
    window.removeEventListener("pointermove", onMove);
    window.removeEventListener("pointerup", onUp);
    raw.push(inches(e));
    trace.remove();
    const pixel = 1 / (view.scale * drawn.kInch);  // an inch's part one screen pixel long
    const points = drawn.freehandPoints(raw, 2 * pixel);
    if (points.length < 2) { say(m.status, "Drag to draw a line; a click draws nothing."); m.redraw(); return; }
    const line = drawn.freehandLine(points, kCloseGap * pixel);
    addLine(m, line.points, line.closed);
  };
  window.addEventListener("pointermove", onMove);
  window.addEventListener("pointerup", onUp);
}

export function deleteChosen(m) {
  const [kind, id] = (m.state.chosen ?? ":").split(/:(.*)/);
  if (kind === "feature") { removeChosenFeature(m, id); return; }
  const list = { label: "labels", stamp: "stamps", stroke: "strokes" }[kind];
  if (!list) return;
  m.state.chosen = null;
  m.change((dd) => drawn.removeMark(dd, list, id));
  say(m.status, "Taken off the map.");
}

async function savePicture(m) {
  const { status } = m;
  say(status, "Saving the map as a picture…");
  try {
    const path = await saveMapPicture({ ...m.context, session: m.session }, m.mapId, () => sheetPicture(m));
    if (!path) { say(status, "Not saved as a picture."); return; }
    const name = path.split("/").pop();
    say(status, `The map is saved as the picture “${name}”.`);
    document.body.dataset.drawnPicture = path;
  } catch (error) {
    say(status, `The map was not saved as a picture: ${errorText(error)}`);
  }
}

// The sheet as it is, whatever is shown: its marks without the chosen one marked or a line begun.
function sheetPicture(m) {
  const { state } = m;
  const d = m.doc();
  if (!d) return null;
  const keep = { chosen: state.chosen, show: state.show, draft: state.draft };
  Object.assign(state, { chosen: null, show: "sheet", draft: [] });
  m.redraw();
  const group = m.marks.cloneNode(true);
  Object.assign(state, keep);
  m.redraw();
  const { w, h } = drawn.sheetSize(d);
  return { group, box: { x: 0, y: 0, w, h }, ground: null };
}

// The line being drawn on the sheet: its points so far, joined.
export function drawSheetDraft(m) {
  const k = m.view.scale, inch = drawn.kInch;
  const draft = m.state.draft.map((p) => [p.x * inch, p.y * inch]);
  if (!draft.length) return [];
  return [svg("polyline", { class: "drawn-draft", points: pointList(draft), fill: "none", stroke: "#222", "stroke-width": 2 / k,
    "stroke-dasharray": `${6 / k} ${4 / k}`, "pointer-events": "none" }),
  ...draft.map(([x, y]) => svg("circle", { class: "drawn-draft-point", cx: x, cy: y, r: 4 / k, fill: "#222", "pointer-events": "none" }))];
}

export function drawSheet(m, d) {
  const { state, marks, stage } = m;
  const { w, h } = drawn.sheetSize(d);
  const inch = drawn.kInch;
  // While drawing by hand, a drag on the sheet draws instead of panning.
  const freehand = state.tool === "freehand";
  const ground = m.keep("sheet:ground", JSON.stringify([w, h, freehand]), () => {
    const rect = svg("rect", { x: 0, y: 0, width: w, height: h, fill: "#f6f0e1", stroke: "#8a7a5c", "data-mark": freehand ? "ground" : null });
    if (freehand) rect.addEventListener("pointerdown", (e) => drawFreehand(m, e));
    return rect;
  });
  const items = [ground];
  for (const s of d.strokes ?? []) {
    const chosen = state.chosen === `stroke:${s.id}`;
    const area = s.closed ? drawn.areaFill(d, s, safeColour) : "none";
    items.push(m.keep(`stroke:${s.id}`, JSON.stringify([s, chosen, freehand, area]), () => {
      const pts = (s.points ?? []).map(([x, y]) => [num(x) * inch, num(y) * inch]);
      const look = kLineLooks[s.kind] ?? { colour: "#5a4a3a" };
      const line = svg(s.closed ? "polygon" : "polyline", { class: "drawn-line", "data-mark": freehand ? null : "line", points: pointList(pts),
        fill: area, "fill-opacity": 0.5,
        stroke: chosen ? "#d1495b" : look.colour, "stroke-width": Math.max(1, num(s.width, 2)), "stroke-dasharray": look.dash, "stroke-linecap": "round", "stroke-linejoin": "round" });
      if (freehand) line.addEventListener("pointerdown", (e) => drawFreehand(m, e));
      else line.addEventListener("pointerdown", (e) => { if (e.button || state.tool !== "move") return; e.stopPropagation(); state.chosen = `stroke:${s.id}`; m.redraw(); });
      return line;
    }));
  }
  for (const s of d.stamps ?? []) {
    const chosen = state.chosen === `stamp:${s.id}`;
    const g = svg("g", { "data-mark": "stamp", class: chosen ? "drawn-mark chosen" : "drawn-mark",
      transform: `translate(${num(s.x) * inch},${num(s.y) * inch}) rotate(${num(s.rotation)}) scale(${num(s.scale, 1) || 1})` });
    // The notch shows which way the stamp is turned.
    g.append(svg("circle", { r: 12, fill: chosen ? "#d1495b" : "#7a5c3a", stroke: "#fff", "stroke-width": 2 }),
      svg("polygon", { class: "drawn-stamp-notch", points: "0,-10 -4,-3 4,-3", fill: "#ffffff" }),
      svg("text", { y: 28, "font-size": 13, "text-anchor": "middle", fill: "#5a4a3a" }, drawn.stampWords(s.style)), svg("title", {}, drawn.stampWords(s.style) || "A stamp"));
    g.addEventListener("pointerdown", (e) => m.drag(e, `stamp:${s.id}`, g));
    items.push(g);
  }
  for (const l of d.labels ?? []) {
    const chosen = state.chosen === `label:${l.id}`;
    // A label's size is in points of the printed sheet.
    const t = svg("text", { "data-mark": "label", class: chosen ? "drawn-mark chosen" : "drawn-mark", x: num(l.x) * inch, y: num(l.y) * inch,
      "font-size": (drawn.labelPoints(l) * inch) / 72, "font-family": drawn.labelFamily(l), "text-anchor": "middle", fill: chosen ? "#d1495b" : "#2b2118" }, l.text);
    t.addEventListener("pointerdown", (e) => m.drag(e, `label:${l.id}`, t));
    items.push(t);
  }
  keepChildren(marks, items);
  const labels = marks.querySelectorAll("[data-mark=label]");
  if (labels.length) reportBox("drawnLabelLast", labels[labels.length - 1]);
  const stamps = marks.querySelectorAll("[data-mark=stamp] circle");
  if (stamps.length) reportBox("drawnStampLast", stamps[stamps.length - 1]);
  reportBox("drawnStage", stage);
  document.body.dataset.sheetLabels = (d.labels ?? []).map((l) => l.text).join(", ");
  document.body.dataset.sheetStamps = (d.stamps ?? []).map((x) => drawn.stampWords(x.style)).join(", ");
  document.body.dataset.sheetLines = (d.strokes ?? []).map(lineName).join(", ");
  const lines = marks.querySelectorAll(".drawn-line");
  if (lines.length) reportBox("drawnLineLast", lines[lines.length - 1]);
  drawSheetSide(m, d);
}

// A field of the chosen stamp's turn or size. What is set there the next stamp placed takes too.
function lookField(m, id, key, words, value, limits) {
  const input = html("input", { type: "number", id: `stamp-${key}`, value: String(value), ...limits, class: "map-number" });
  // Enter sets it at once and leaves the keys in the field, Tab going on to the next.
  input.addEventListener("keydown", (e) => { if (e.key === "Enter") { e.preventDefault(); input.dispatchEvent(new Event("change")); } });
  input.addEventListener("change", () => {
    const typed = input.value.trim() === "" ? Number.NaN : Number(input.value);
    const { min, max } = drawn.kStampSizes;
    const sizeWords = `A stamp's size is a number from ${min} to ${max} times`;
    if (!m.change((dd) => drawn.setStampLook(dd, id, { [key]: typed }))) {
      say(m.status, key === "scale" ? `${sizeWords}.` : "A stamp's turn is a number of degrees.");
      m.redraw();
      return;
    }
    const stamp = m.doc()?.stamps?.find((x) => x.id === id);
    m.state.stampLook = { rotation: num(stamp?.rotation), scale: num(stamp?.scale, 1) };
    // What is set is said, so no earlier word about this field stays beside it; a value brought
    // into range says so.
    const { scale, rotation } = m.state.stampLook;
    if (key === "scale") {
      say(m.status, typed < min || typed > max ? `${sizeWords}, so it is set to ${scale}.` : `The stamp's size is set to ${scale} times.`);
    } else {
      say(m.status, typed < 0 || typed >= 360 ? `A stamp's turn is kept from 0 to under 360 degrees, so it is set to ${rotation}.` : `Turned to ${rotation}°.`);
    }
  });
  return labelled(words, input);
}

// The chosen label's size in points; Enter sets it and leaves the keys in the field.
function labelSize(m, id, points) {
  const { min, max } = drawn.kLabelSizes;
  const input = html("input", { type: "number", id: "label-size", value: String(points), min, max, step: 1, class: "map-number" });
  input.addEventListener("keydown", (e) => { if (e.key === "Enter") { e.preventDefault(); input.dispatchEvent(new Event("change")); } });
  input.addEventListener("change", () => {
    const size = input.value.trim() === "" ? Number.NaN : Number(input.value);
    const words = `A label's size is a number of points from ${min} to ${max}`;
    if (!m.change((dd) => drawn.setLabelLook(dd, id, { size }))) { say(m.status, `${words}.`); m.redraw(); return; }
    const set = drawn.labelPoints(m.doc()?.labels?.find((x) => x.id === id));
    say(m.status, size < min || size > max ? `${words}, so it is set to ${set}.` : `The label's size is set to ${set} points.`);
  });
  return labelled("Size, points", input);
}

function labelFont(m, id, font) {
  const known = drawn.kLabelFonts.some(([k]) => k === font);
  const fonts = [...drawn.kLabelFonts, ...(font && !known ? [[font, font]] : [])];
  return labelled("Font", html("select", { id: "label-font", onchange: (e) => m.change((dd) => drawn.setLabelLook(dd, id, { font: e.target.value === "serif" ? "" : e.target.value })) },
    ...fonts.map(([value, words]) => { const o = html("option", { value }, words); if (value === (font || "serif")) o.selected = true; return o; })));
}

// Turns the chosen stamp by `by` degrees (the [ and ] keys); false when no stamp is chosen.
export function turnChosen(m, by) {
  const [kind, id] = (m.state.chosen ?? ":").split(/:(.*)/);
  const stamp = kind === "stamp" && m.doc()?.stamps?.find((x) => x.id === id);
  if (!stamp) return false;
  const rotation = num(stamp.rotation) + by;
  m.change((dd) => drawn.setStampLook(dd, id, { rotation }));
  m.state.stampLook = { rotation: num(m.doc()?.stamps?.find((x) => x.id === id)?.rotation), scale: num(stamp.scale, 1) };
  say(m.status, `Turned to ${m.state.stampLook.rotation}°.`);
  return true;
}

const lineName = (s) => `${drawn.lineWords(s.kind) || "A line"}${s.closed ? " (closed)" : ""}`;

function drawSheetSide(m, d) {
  const { state, stage, status } = m;
  const [kind, id] = (state.chosen ?? ":").split(/:(.*)/);
  let editor = null;
  if (kind === "label") {
    const l = d.labels?.find((x) => x.id === id);
    const commit = (e) => { if (e.target.value !== (m.doc()?.labels?.find((x) => x.id === id)?.text ?? "")) m.change((dd) => drawn.setLabelText(dd, id, e.target.value)); };
    if (l) editor = labelled("The label's words", html("input", { type: "text", id: "mark-text", value: l.text ?? "",
      onchange: commit, onkeydown: (e) => { if (e.key === "Enter") { e.preventDefault(); commit(e); stage.focus(); } } }));
    if (l) editor = html("div", {}, editor, html("div", { class: "map-row" }, labelSize(m, id, drawn.labelPoints(l)), labelFont(m, id, l.font)));
  } else if (kind === "stamp") {
    const s = d.stamps?.find((x) => x.id === id);
    if (s) editor = labelled("The stamp", html("select", { id: "mark-text",
      onchange: (e) => m.change((dd) => drawn.setStampStyle(dd, id, e.target.value)) },
      ...[...drawn.kStampKinds, ...(drawn.kStampKinds.some(([k]) => k === s.style) ? [] : [[s.style, s.style]])].map(([value, words]) => {
        const o = html("option", { value }, words); if (value === s.style) o.selected = true; return o; })));
    if (s) editor = html("div", {}, editor, html("div", { class: "map-row" },
      lookField(m, id, "rotation", "Turned, degrees", num(s.rotation), { min: 0, max: 359, step: 15 }),
      lookField(m, id, "scale", "Size, times", num(s.scale, 1), { min: drawn.kStampSizes.min, max: drawn.kStampSizes.max, step: 0.25 })));
  } else if (kind === "stroke") {
    const s = d.strokes?.find((x) => x.id === id);
    if (s) editor = html("div", {}, labelled("The line", html("select", { id: "mark-text",
      onchange: (e) => m.change((dd) => drawn.setStrokeKind(dd, id, e.target.value)) },
      ...[...drawn.kLineKinds, ...(drawn.kLineKinds.some(([k]) => k === s.kind) ? [] : [[s.kind, s.kind]])].map(([value, words]) => {
        const o = html("option", { value }, words); if (value === s.kind) o.selected = true; return o; }))),
      html("label", { class: "check" }, html("input", { type: "checkbox", id: "line-closed", checked: !!s.closed, disabled: !s.closed && (s.points?.length ?? 0) < 3,
        onchange: (e) => m.change((dd) => drawn.setStrokeClosed(dd, id, e.target.checked)) }), " Closed into an area"));
  }
  if (editor) editor = html("div", { class: "map-chosen" }, editor,
    html("button", { type: "button", id: "mark-delete", onclick: () => deleteChosen(m) }, "Take it off the map"));
  const problem = drawn.drawnMapProblem(d);
  m.fillSide(
    html("h3", {}, d.name || "Untitled map"),
    html("p", { class: "hint" }, `${num(d.widthIn)} × ${num(d.heightIn)} inches`),
    problem ? html("p", { class: "status bad", id: "drawn-problem" }, problem) : null,
    editor,
    html("h3", {}, `Labels (${d.labels?.length ?? 0})`), m.markList("labels", (d.labels ?? []).map((l) => [`label:${l.id}`, l.text || "An empty label"])),
    html("h3", {}, `Stamps (${d.stamps?.length ?? 0})`), m.markList("stamps", (d.stamps ?? []).map((s) => [`stamp:${s.id}`, drawn.stampWords(s.style) || "A stamp"])),
    html("h3", {}, `Lines (${d.strokes?.length ?? 0})`), m.markList("lines", (d.strokes ?? []).map((s) => [`stroke:${s.id}`, lineName(s)])),
    m.context?.invoke ? html("button", { type: "button", id: "drawn-save-picture", onclick: () => savePicture(m) }, "Save as a picture…") : null,
    d.studio ? null : studioOffer(d, (studio) => {
      m.change((dd) => { dd.studio = studio; });
      state.show = "studio";
      state.tool = "move";
      document.body.dataset.drawnTool = "move";
      m.redraw();
      m.fitAll();
      say(status, `The studio map is made: ${studio.features.length} features. Add more with “Add a feature” (A).`);
      stage.focus();
    }),
    d.flattened?.image ? html("p", { class: "hint", id: "drawn-flattened" }, `Kept among the World's pictures as “${d.flattened.image}”, ${d.flattened.widthPx} × ${d.flattened.heightPx} pixels.`) : null);
}
