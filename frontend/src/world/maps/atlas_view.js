// The atlas: one map's picture (read from the World's images folder; a plain ground while there
// is none or it cannot be shown) with its regions, routes and pins drawn over it, panned and
// zoomed; tools to add, move and delete pins, draw routes and regions and set the scale; the
// layers shown and hidden; a picture chosen for the map. Every change goes through the session;
// the drawing is redrawn from the World each time.
import { errorText } from "../session.js";
import { html, svg, safeColour, num, labelled, requestEntry, say, pointList, reportBox, afterLayout, fill, backEnd } from "../draw.js";
import { attachZoom } from "../zoom.js";
import * as atlas from "./atlas_model.js";
import { entryPicker } from "../entries/entry_picker.js";

const kTools = [
  { id: "move", name: "Move", key: "v", hint: "Drag a pin to move it; click a pin to open its entry" },
  { id: "pin", name: "Add a pin", key: "p", hint: "Click the map (or press Enter) to put a pin there" },
  { id: "route", name: "Draw a route", key: "r", hint: "Click each point of the route (Enter adds one at the cross); double-click the last, or press F, to finish" },
  { id: "region", name: "Draw a region", key: "g", hint: "Click each corner of the region (Enter adds one at the cross); double-click the last, or press F, to finish" },
  { id: "scale", name: "Set the scale", key: "s", hint: "Click two places a known distance apart" },
];

const kPictureFilter = { name: "Pictures", extensions: ["png", "jpg", "jpeg", "webp", "svg", "PNG", "JPG", "JPEG", "WEBP", "SVG"] };

// The width and height of a picture given as a data URL; nothing when it cannot be shown.
function naturalSize(url) {
  return new Promise((resolve) => {
    if (typeof Image !== "function") { resolve(null); return; }
    const img = new Image();
    img.onload = () => resolve(img.naturalWidth > 0 && img.naturalHeight > 0 ? { w: img.naturalWidth, h: img.naturalHeight } : null);
    img.onerror = () => resolve(null);
    img.src = url;
  });
}

export function mountAtlas(container, session, mapId) {
  const state = { tool: "move", draft: [], selected: null, newLayer: "" };
  const map = () => (session.world.maps ?? []).find((m) => m.id === mapId);
  const change = (fn) => session.change((world) => { const m = (world.maps ?? []).find((x) => x.id === mapId); if (m) fn(m); });

  const status = html("p", { class: "status info", role: "status", "aria-live": "polite" });
  const toolButtons = kTools.map((t) =>
    html("button", { type: "button", class: "map-tool", "data-tool": t.id, title: `${t.hint} (${t.key.toUpperCase()})`,
      "aria-pressed": "false", onclick: () => setTool(t.id) }, t.name));
  // Shown greyed until a route or region has a point: had they appeared with the first point, the
  // tools would have taken a second row and the map moved down under the author's next click.
  const finish = html("button", { type: "button", id: "atlas-finish", title: "Finish the route or region (F)", onclick: () => finishDraft(), disabled: true }, "Finish");
  const cancel = html("button", { type: "button", id: "atlas-cancel", onclick: () => { state.draft = []; redraw(); }, disabled: true }, "Cancel");
  const zoomIn = html("button", { type: "button", title: "Zoom in (+)", onclick: () => view.by(1.25) }, "Zoom in");
  const zoomOut = html("button", { type: "button", title: "Zoom out (−)", onclick: () => view.by(0.8) }, "Zoom out");
  const fit = html("button", { type: "button", title: "Whole map (0)", onclick: () => fitAll() }, "Whole map");
  const toolbar = html("div", { class: "map-toolbar", role: "toolbar", "aria-label": "Map tools" },
    ...toolButtons, finish, cancel, html("span", { class: "map-gap" }), zoomIn, zoomOut, fit);

  const marks = svg("g", { class: "atlas-marks" });
  const ground = svg("rect", { x: 0, y: 0, width: 1, height: 1, class: "atlas-ground", fill: "#efe6d2", stroke: "#8a7a5c" });
  // The map's picture lies on the ground and lets every click through to it.
  const picture = svg("image", { x: 0, y: 0, width: 1, height: 1, class: "atlas-picture", preserveAspectRatio: "none", "pointer-events": "none" });
  const pictures = new Map();  // picture name -> data URL, read once
  let shownPicture = null;     // the name whose picture is on the ground
  let alive = true;
  const cross = svg("g", { class: "atlas-cross", "aria-hidden": "true" });
  const scaleBar = svg("g", { class: "atlas-scale" });
  const surface = svg("svg", { class: "atlas-surface", role: "img", "aria-label": "The map" }, undefined);
  surface.append(marks, cross, scaleBar);
  const stage = html("div", { class: "atlas-stage", tabindex: "0", id: "atlas-stage",
    "aria-label": "The map: arrows pan, + and − zoom, Enter places at the cross, Delete removes the chosen pin" }, surface);
  const side = html("aside", { class: "map-side", "aria-label": "Layers, pins and scale" });
  container.replaceChildren(html("div", { class: "atlas" }, toolbar, html("div", { class: "map-body" }, stage, side), status));

  const view = attachZoom(surface, marks, { onZoom: () => drawScale() });

  // ---- drawing ----
  function size() { return atlas.drawingSize(map()); }
  function toFraction(p) { const { w, h } = size(); return { x: p.x / w, y: p.y / h }; }

  function redraw() {
    const m = map();
    if (!m) { container.replaceChildren(html("p", {}, "This map is no longer in the World.")); return; }
    const { w, h } = size();
    const k = view.scale;
    const at = (p) => [num(p.x) * w, num(p.y) * h];
    // The ground stays the same node from one drawing to the next, so that the two clicks of a
    // double click land on one target.
    for (const [key, value] of Object.entries({ width: w, height: h, "stroke-width": 1 / k })) ground.setAttribute(key, String(value));
    picture.setAttribute("width", String(w));
    picture.setAttribute("height", String(h));
    showPicture(m.image ?? "");
    const regions = (m.regions ?? []).filter((r) => atlas.isShown(m, r)).map((r) =>
      svg("polygon", { class: "atlas-region", points: pointList((r.points ?? []).map(at)),
        fill: safeColour(r.color, atlas.kRegionColour), "fill-opacity": clampOpacity(r.fillOpacity, 0.25),
        stroke: safeColour(r.color, atlas.kRegionColour), "stroke-width": 2 / k }, ));
    const regionNames = (m.regions ?? []).filter((r) => atlas.isShown(m, r) && r.name && r.points?.length).map((r) => {
      const [cx, cy] = centroid((r.points ?? []).map(at));
      return svg("text", { x: cx, y: cy, class: "atlas-region-name", "text-anchor": "middle", "font-size": 16 / k }, r.name);
    });
    const routes = (m.routes ?? []).filter((r) => atlas.isShown(m, r)).map((r) =>
      svg("polyline", { class: "atlas-route", points: pointList((r.points ?? []).map(at)), fill: "none",
        stroke: safeColour(r.color, atlas.kRouteColour), "stroke-width": num(r.width, 3) / k,
        "stroke-dasharray": r.lineStyle === "dashed" ? `${8 / k} ${6 / k}` : r.lineStyle === "dotted" ? `${2 / k} ${5 / k}` : undefined }));
    const pins = (m.pins ?? []).filter((p) => atlas.isShown(m, p)).map((p) => pinMark(p, at(p), k));
    const draft = state.draft.length ? [svg(state.tool === "region" ? "polygon" : "polyline", { class: "atlas-draft",
      points: pointList(state.draft.map(at)), fill: state.tool === "region" ? "#3a7ca5" : "none", "fill-opacity": 0.15,
      stroke: "#222", "stroke-width": 2 / k, "stroke-dasharray": `${6 / k} ${4 / k}`, "pointer-events": "none" }),
      ...state.draft.map((p) => { const [x, y] = at(p); return svg("circle", { class: "atlas-draft-point", cx: x, cy: y, r: 4 / k, fill: "#222", "pointer-events": "none" }); })] : [];
    marks.replaceChildren(ground, ...(picture.hasAttribute("href") ? [picture] : []), ...regions, ...routes, ...regionNames, ...draft, ...pins);
    drawCross();
    drawScale();
    drawSide(m);
    finish.disabled = cancel.disabled = !(state.tool === "route" || state.tool === "region") || !state.draft.length;
    const dots = marks.querySelectorAll(".atlas-draft-point");
    if (dots.length) reportBox("atlasDraftLast", dots[dots.length - 1]);
    reportBox("mapStage", stage);
    if (pins.length) reportBox("atlasPin", pins[0].firstChild);  // where the first pin's head is drawn
    document.body.dataset.atlasPins = String(m.pins?.length ?? 0);
    document.body.dataset.atlasRoutes = String(m.routes?.length ?? 0);
  }

  function pinMark(pin, [x, y], k) {
    const chosen = pin.id === state.selected;
    const g = svg("g", { class: chosen ? "atlas-pin chosen" : "atlas-pin", "data-mark": "pin", transform: `translate(${x},${y}) scale(${1 / k})` });
    g.append(svg("path", { d: "M0,0 C-9,-14 -9,-26 0,-26 C9,-26 9,-14 0,0 Z", fill: chosen ? "#d1495b" : "#7a2e2e", stroke: "#fff", "stroke-width": 1.5 }),
      svg("circle", { cx: 0, cy: -18, r: 3.5, fill: "#fff" }));
    const name = pinName(pin);
    if (name) g.append(svg("text", { x: 10, y: -14, class: "atlas-pin-label", "font-size": 14 }, name));
    const title = svg("title", {}, name || "A pin");
    g.append(title);
    g.addEventListener("pointerdown", (e) => startPinDrag(e, pin.id));
    return g;
  }

  // A pin's words: its own name, else the name of the entry it stands for ("" for neither).
  function pinName(pin) {
    if (pin.label) return pin.label;
    return pin.entity ? (session.world.entities ?? []).find((e) => e.id === pin.entity)?.name ?? "" : "";
  }

  function drawCross() {
    const c = view.centre(), k = view.scale, r = 10 / k;
    cross.replaceChildren();
    if (state.tool === "move") return;
    cross.setAttribute("transform", marks.getAttribute("transform") || "");
    cross.append(svg("line", { x1: c.x - r, y1: c.y, x2: c.x + r, y2: c.y, stroke: "#000", "stroke-width": 1.5 / k }),
      svg("line", { x1: c.x, y1: c.y - r, x2: c.x, y2: c.y + r, stroke: "#000", "stroke-width": 1.5 / k }));
  }

  // A bar of a round distance in the bottom left corner, when the map has a scale.
  function drawScale() {
    scaleBar.replaceChildren();
    const m = map();
    const scale = m && atlas.distancePerUnit(m);
    if (state.tool !== "move") drawCross();
    if (!scale) return;
    const perPixel = scale.per / view.scale;
    const target = perPixel * 120;
    const round = 10 ** Math.floor(Math.log10(target));
    const distance = [5, 2, 1].map((f) => f * round).find((d) => d <= target) ?? round;
    const px = distance / perPixel;
    scaleBar.append(svg("rect", { x: 12, y: 12, width: px + 16, height: 34, fill: "#fff", "fill-opacity": 0.8, rx: 4 }),
      svg("line", { x1: 20, y1: 36, x2: 20 + px, y2: 36, stroke: "#000", "stroke-width": 3 }),
      svg("text", { x: 20, y: 28, "font-size": 13 }, atlas.distanceWords({ distance, unit: scale.unit })));
  }

  // ---- the side panel: layers, the chosen pin, pins, regions and routes, the scale ----
  function drawSide(m) {
    const layers = m.layers ?? [];
    const layerList = html("ul", { class: "map-list" }, ...layers.map((l, i) =>
      html("li", {}, html("label", {}, html("input", { type: "checkbox", id: `layer-shown-${i}`, checked: !l.hidden,
        onchange: (e) => change((mm) => atlas.setLayerHidden(mm, l.id, !e.target.checked)) }), ` ${l.name || "Unnamed layer"}`))));
    const newLayerName = html("input", { type: "text", id: "layer-new-name", placeholder: "New layer's name", "aria-label": "New layer's name" });
    const addLayer = html("button", { type: "button", id: "layer-add", onclick: () => {
      const name = newLayerName.value.trim();
      if (!name) { say(status, "Give the new layer a name first."); return; }
      change((mm) => atlas.addLayer(mm, name));
    } }, "Add the layer");
    const layerChoice = html("select", { id: "layer-for-new", "aria-label": "New marks go on", onchange: (e) => { state.newLayer = e.target.value; } },
      html("option", { value: "" }, "No layer"), ...layers.map((l) => {
        const o = html("option", { value: l.id }, l.name || "Unnamed layer");
        if (l.id === state.newLayer) o.selected = true;
        return o;
      }));

    const pin = (m.pins ?? []).find((p) => p.id === state.selected);
    const chosen = pin ? html("section", { class: "map-chosen", "aria-label": "The chosen pin" },
      html("h3", {}, "The chosen pin"),
      labelled("Name", html("input", { type: "text", id: "pin-label", value: pin.label ?? "", placeholder: pinName(pin) || "The pin's name",
        onchange: (e) => change((mm) => {
        const p = mm.pins?.find((x) => x.id === pin.id);
        if (!p) return;
        if (e.target.value) p.label = e.target.value; else delete p.label;
      }) })),
      labelled("Entry", pinEntry(pin).node),
      html("div", { class: "map-row" },
        pin.entity ? html("button", { type: "button", id: "pin-open", onclick: () => requestEntry(container, session, pin.entity) }, "Open its entry") : null,
        pin.entity ? html("button", { type: "button", id: "pin-entry-off", onclick: () => change((mm) => {
          const p = mm.pins?.find((x) => x.id === pin.id);
          if (p) delete p.entity;
        }) }, "No entry") : null,
        html("button", { type: "button", id: "pin-delete", onclick: () => deleteChosen() }, "Delete the pin"))) : null;

    const byName = [...(m.pins ?? [])].sort((a, b) => (pinName(a) || "\uffff").localeCompare(pinName(b) || "\uffff"));
    const pinList = html("ul", { class: "map-list" }, ...byName.map((p, i) =>
      html("li", {}, html("button", { type: "button", id: `pin-item-${i}`, class: p.id === state.selected ? "link chosen" : "link",
        onclick: () => { state.selected = p.id; redraw(); } }, pinName(p) || "Unnamed pin"))));
    const lengths = (m.routes ?? []).map((r) => {
      const length = atlas.lineLength(m, r.points ?? []);
      return html("li", {}, `${r.name || "A route"}${length ? `: ${atlas.distanceWords(length)}` : ""}`);
    });
    const s = m.scaleCalibration;
    const scaleLine = s && s.distance > 0 ? `The scale: ${atlas.distanceWords({ distance: s.distance, unit: s.unit ?? "" })} between its two marks.`
      : "No scale yet: use “Set the scale”.";
    const pictureLine = m.image ? html("p", {}, `The picture: “${m.image}”.`) : html("p", { class: "hint" }, "No picture yet: the map is drawn on a plain ground.");
    fill(side, 
      html("h3", {}, "Picture"), pictureLine,
      html("div", { class: "map-row" }, html("button", { type: "button", id: "atlas-picture-choose", onclick: () => choosePicture() },
        m.image ? "Another picture…" : "Choose a picture…")),
      html("h3", {}, "Layers"), layers.length ? layerList : html("p", { class: "hint" }, "No layers."),
      html("div", { class: "map-row" }, newLayerName, addLayer),
      labelled("New marks go on", layerChoice),
      chosen,
      html("h3", {}, `Pins (${m.pins?.length ?? 0})`), pinList,
      html("h3", {}, `Routes (${m.routes?.length ?? 0})`), html("ul", { class: "map-list" }, ...lengths),
      html("h3", {}, `Regions (${m.regions?.length ?? 0})`),
      html("ul", { class: "map-list" }, ...(m.regions ?? []).map((r) => html("li", {}, r.name || "A region"))),
      html("h3", {}, "Scale"), html("p", {}, scaleLine));
  }

  // ---- the picture ----
  // Reads the named picture once (through the World's images folder) and lays it on the ground;
  // a picture that cannot be read leaves the plain ground and says why.
  function showPicture(name) {
    if (name === shownPicture) return;
    shownPicture = name;
    document.body.dataset.atlasPicture = "";
    if (!name) { picture.removeAttribute("href"); return; }
    const lay = (url) => {
      if (!alive || shownPicture !== name) return;
      picture.setAttribute("href", url);
      document.body.dataset.atlasPicture = name;
      redraw();
    };
    if (pictures.has(name)) { picture.setAttribute("href", pictures.get(name)); document.body.dataset.atlasPicture = name; return; }
    picture.removeAttribute("href");
    say(status, "Reading the map's picture…");
    Promise.resolve().then(() => backEnd(session)("world_read_map_image", { worldFile: session.worldFile, name })).then((url) => {
      pictures.set(name, url);
      lay(url);
      if (shownPicture === name) say(status, "Move the map by dragging it; the wheel or + and − zoom.");
    }, (error) => {
      if (shownPicture !== name) return;
      document.body.dataset.atlasPicture = "unreadable";
      say(status, `The map's picture cannot be shown, so the map is drawn on a plain ground. ${errorText(error)}`, "bad");
    });
  }

  // The author picks a picture file; it is copied into the World's images folder under a free
  // name and becomes the map's picture, the map taking the picture's own size.
  async function choosePicture() {
    const invoke = backEnd(session);
    const source = await Promise.resolve().then(() => invoke("plugin:dialog|open", { options: { title: "Choose a picture for the map", filters: [kPictureFilter] } }))
      .catch((error) => { say(status, errorText(error), "bad"); return null; });
    if (!source) return;
    say(status, "Copying the picture into the World…");
    try {
      const name = await invoke("world_import_map_image", { worldFile: session.worldFile, source });
      say(status, "Reading the picture back…");
      const url = await invoke("world_read_map_image", { worldFile: session.worldFile, name });
      pictures.set(name, url);
      const natural = await naturalSize(url);
      change((m) => {
        m.image = name;
        if (natural) { m.width = natural.w; m.height = natural.h; }
      });
      fitAll();
      say(status, `The picture is kept in the World as “${name}”. Save the World to keep it on the map.`);
    } catch (error) {
      say(status, errorText(error), "bad");
    }
  }

  // The chosen pin's entry, found by typing its name; one picker kept while the same pin is chosen,
  // so the side drawn again keeps what is being typed.
  let pinPicker = null;
  function pinEntry(pin) {
    if (pinPicker?.pinId === pin.id) {
      if (document.activeElement !== pinPicker.input) pinPicker.input.value = pin.entity ? pinName({ entity: pin.entity }) : "";
      return pinPicker;
    }
    const picker = entryPicker({ id: "pin-entry", label: "The entry the pin stands for", placeholder: "No entry: type a name…",
      entities: () => session.world.entities ?? [],
      onPick: (entry) => change((mm) => { const p = mm.pins?.find((x) => x.id === pin.id); if (p) p.entity = entry.id; }) });
    picker.input.value = pin.entity ? pinName({ entity: pin.entity }) : "";
    pinPicker = { ...picker, node: picker.node, input: picker.input, pinId: pin.id };
    return pinPicker;
  }

  // ---- tools ----
  function setTool(id) {
    state.tool = id;
    state.draft = [];
    for (const b of toolButtons) b.setAttribute("aria-pressed", String(b.dataset.tool === id));
    say(status, kTools.find((t) => t.id === id).hint);
    document.body.dataset.atlasTool = id;
    redraw();
  }

  function place(fraction) {
    if (state.tool === "pin") {
      let added;
      change((m) => { added = atlas.addPin(m, fraction, { layer: state.newLayer }); });
      state.selected = added?.id ?? null;
      say(status, "Pin added. Name it on the right, or drag it to move it.");
      redraw();
    } else if (state.tool === "route" || state.tool === "region") {
      state.draft.push(fraction);
      say(status, `${state.draft.length} point${state.draft.length === 1 ? "" : "s"}; Finish (or Enter twice) when done.`);
      redraw();
    } else if (state.tool === "scale") {
      state.draft.push(fraction);
      if (state.draft.length === 2) askScale();
      else { say(status, "Now click the second place."); redraw(); }
    }
  }

  function finishDraft() {
    const points = state.draft;
    const tool = state.tool;
    let made = null;
    change((m) => { made = tool === "route" ? atlas.addRoute(m, points, { layer: state.newLayer }) : atlas.addRegion(m, points, { layer: state.newLayer }); });
    state.draft = [];
    say(status, made ? (tool === "route" ? "Route added." : "Region added.") : tool === "route" ? "A route needs two points or more." : "A region needs three corners or more.");
    redraw();
  }

  function askScale() {
    const [start, end] = state.draft;
    const distance = html("input", { type: "number", min: "0", step: "any", id: "scale-distance", "aria-label": "Distance between the two places" });
    const unit = html("input", { type: "text", value: "miles", "aria-label": "Unit" });
    const ok = html("button", { type: "button", onclick: () => {
      let done = false;
      change((m) => { done = atlas.setScale(m, start, end, Number(distance.value), unit.value.trim()); });
      state.draft = [];
      say(status, done ? "Scale set." : "The distance must be more than nothing, between two different places.");
      setTool("move");
    } }, "Set the scale");
    const form = html("div", { class: "map-row", role: "group", "aria-label": "The scale" }, labelled("Distance", distance), labelled("Unit", unit), ok);
    side.prepend(form);
    distance.focus();
  }

  function deleteChosen() {
    const id = state.selected;
    if (!id) return;
    change((m) => atlas.deletePin(m, id));
    state.selected = null;
    say(status, "Pin deleted.");
    redraw();
  }

  // A pin dragged moves (one change when it is let go); a pin clicked opens its entry, or is chosen.
  function startPinDrag(event, id) {
    if (state.tool !== "move" || event.button) return;
    event.preventDefault();
    event.stopPropagation();
    const g = event.currentTarget;
    const from = view.toDrawing(event.clientX, event.clientY);
    let moved = false, last = from;
    const onMove = (e) => {
      last = view.toDrawing(e.clientX, e.clientY);
      if (Math.hypot(last.x - from.x, last.y - from.y) * view.scale > 3) moved = true;
      if (moved) g.setAttribute("transform", `translate(${last.x},${last.y}) scale(${1 / view.scale})`);
    };
    const onUp = () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      if (moved) {
        change((m) => atlas.movePin(m, id, toFraction(last)));
        state.selected = id;
        say(status, "Pin moved.");
        redraw();
        return;
      }
      const pin = map().pins?.find((p) => p.id === id);
      state.selected = id;
      if (pin?.entity) requestEntry(container, session, pin.entity);
      redraw();
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
  }

  surface.addEventListener("click", (e) => {
    stage.focus();
    if (state.tool === "move" || e.target.closest?.("[data-mark]")) return;
    const p = view.toDrawing(e.clientX, e.clientY);
    const { w, h } = size();
    if (p.x < 0 || p.y < 0 || p.x > w || p.y > h) return;
    place(toFraction(p));
  });
  surface.addEventListener("dblclick", (e) => {
    if (!(state.tool === "route" || state.tool === "region") || !state.draft.length) return;
    e.preventDefault();
    // The two clicks of the double click each placed the same point: it counts once.
    const same = (a, b) => Math.abs(a.x - b.x) < 1e-6 && Math.abs(a.y - b.y) < 1e-6;
    while (state.draft.length >= 2 && same(state.draft.at(-1), state.draft.at(-2))) state.draft.pop();
    finishDraft();
  });

  let lastEnter = 0;
  stage.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.metaKey) return;
    const m = map();
    if (e.key === "Enter") {
      e.preventDefault();
      if (state.tool === "move") return;
      const now = e.timeStamp;
      if ((state.tool === "route" || state.tool === "region") && now - lastEnter < 400 && state.draft.length) {
        state.draft.pop();  // the second Enter of a double press placed nothing new
        finishDraft();
        return;
      }
      lastEnter = now;
      place(toFraction(view.centre()));
      return;
    }
    if ((e.key === "f" || e.key === "F") && !e.altKey && (state.tool === "route" || state.tool === "region") && state.draft.length) {
      e.preventDefault();
      finishDraft();
      return;
    }
    if (e.key === "Escape" && state.draft.length) { e.preventDefault(); e.stopPropagation(); state.draft = []; redraw(); return; }
    if ((e.key === "Delete" || e.key === "Backspace") && state.selected) { e.preventDefault(); deleteChosen(); return; }
    if (e.altKey && state.selected && e.key.startsWith("Arrow")) {
      e.preventDefault();
      const pin = m.pins?.find((p) => p.id === state.selected);
      if (!pin) return;
      const step = 0.005 / view.scale;
      const d = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[e.key];
      change((mm) => atlas.movePin(mm, pin.id, { x: pin.x + d[0], y: pin.y + d[1] }));
      redraw();
      return;
    }
    if (e.key === "0") { e.preventDefault(); fitAll(); return; }
    if (view.key(e)) { e.preventDefault(); return; }
    const tool = !e.altKey && kTools.find((t) => t.key === e.key.toLowerCase());
    if (tool) { e.preventDefault(); setTool(tool.id); }
  });

  function fitAll() { const { w, h } = size(); view.fit(w, h); redraw(); }

  const unlisten = session.onChange(() => redraw());
  fitAll();
  // The window's tests click the map only once it is fitted to its laid-out stage.
  afterLayout(() => { if (!alive) return; fitAll(); document.body.dataset.atlasFitted = "yes"; });
  setTool("move");
  if (!map()?.image) say(status, "Move the map by dragging it; the wheel or + and − zoom. Choose a picture for the map on the right.");
  return {
    unmount() { alive = false; unlisten(); view.destroy(); container.replaceChildren(); delete document.body.dataset.atlasTool; delete document.body.dataset.atlasFitted; },
  };
}

function clampOpacity(value, fallback) {
  return typeof value === "number" && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : fallback;
}

function centroid(points) {
  if (!points.length) return [0, 0];
  const x = points.reduce((s, p) => s + p[0], 0) / points.length;
  const y = points.reduce((s, p) => s + p[1], 0) / points.length;
  return [x, y];
}
