// One board: its groups, strokes, links and cards on a canvas that pans and zooms. A double click
// on the ground (or N) adds a card, a card dragged moves, a card dragged with Shift held (or
// "Link to" on the right) links it to the card it is let go on. Rooms inside the board and the
// room around it are a click away; a saved moment is kept from the board as it is, and, chosen,
// shown and changed like the board itself (renamed or deleted on the right). With "Draw"
// on (D), a drag on the ground draws a line in the chosen pen; cards ticked on the right are
// gathered into a named group. The board opens at the view it keeps (`pan`, `zoom`) and keeps the
// one the author moves to. An entry card stands for an entry of the World (made with "Add an entry
// card", or from the entry's page) and shows its name and picture; words can be written along any
// link of the chosen card.
import { html, svg, safeColour, num, labelled, say, pointList, requestEntry, reportBox, afterLayout, fill, backEnd } from "../draw.js";
import { entryPicker } from "../entries/entry_picker.js";
import { attachZoom } from "../zoom.js";
import * as model from "./board_model.js";
import { cardIndex } from "./hit.js";

const kTones = { teal: "#2a9d8f", blue: "#3a6ea5", violet: "#7b5ea7", rose: "#c05a7a", amber: "#c98a1b" };
const kWeights = { fine: 1.5, regular: 2.5, bold: 4 };

export function mountBoard(container, session, boardId, { go = () => {} } = {}) {
  const state = { chosen: null, moment: "", drawing: false, pen: "#3a6ea5", grouped: new Set(), addingEntry: false };
  // The entries' pictures as the back end gave them (data URLs), by picture name; "" while read.
  const pictures = new Map();
  let alive = true;
  const boards = () => session.world.boards ?? [];
  const board = () => boards().find((b) => b.id === boardId);
  const change = (fn) => session.change((world) => { const b = (world.boards ?? []).find((x) => x.id === boardId); if (b) fn(b); });
  // Changes what is shown: the board now, or the saved moment chosen.
  const editContent = (fn) => change((b) => fn(model.contentOf(b, state.moment)));

  const status = html("p", { class: "status info", role: "status", "aria-live": "polite" });
  const rooms = html("div", { class: "map-toolbar", role: "navigation", "aria-label": "Rooms and moments" });
  const toolbar = html("div", { class: "map-toolbar", role: "toolbar", "aria-label": "Board tools" },
    html("button", { type: "button", id: "board-add-card", title: "Add a card in the middle of the view (N)", onclick: () => addAtCentre() }, "Add a card"),
    html("button", { type: "button", id: "board-add-entry", title: "Add a card that stands for an entry of the World (E)", onclick: () => showEntryAdder() }, "Add an entry card"),
    html("button", { type: "button", id: "board-draw", "aria-pressed": "false", title: "Draw lines on the board by dragging (D)", onclick: () => setDrawing(!state.drawing) }, "Draw"),
    labelled("Pen", html("select", { id: "board-pen", onchange: (e) => { state.pen = e.target.value; } },
      ...Object.entries({ "#3a6ea5": "Blue", "#b5452f": "Red", "#2a9d8f": "Green", "#2b2118": "Black" }).map(([value, words]) => html("option", { value }, words)))),
    html("span", { class: "map-gap" }),
    html("button", { type: "button", title: "Zoom in (+)", onclick: () => view.by(1.25) }, "Zoom in"),
    html("button", { type: "button", title: "Zoom out (−)", onclick: () => view.by(0.8) }, "Zoom out"),
    html("button", { type: "button", title: "The whole board (0)", onclick: () => fitByAuthor() }, "Whole board"));
  const defs = svg("defs", {});
  defs.append(marker("board-arrow-end", "auto"), marker("board-arrow-start", "auto-start-reverse"));
  const layer = svg("g", {});
  const ground = svg("rect", { x: -100000, y: -100000, width: 200000, height: 200000, fill: "#fbfaf6" });
  const surface = svg("svg", { class: "board-surface", role: "img", "aria-label": "The board" });
  surface.append(defs, ground, layer);
  const stage = html("div", { class: "atlas-stage", tabindex: "0", id: "board-stage",
    "aria-label": "The board: arrows pan, + and − zoom, N adds a card, Delete removes the chosen card" }, surface);
  const side = html("aside", { class: "map-side", "aria-label": "The chosen card and the board's cards" });
  container.replaceChildren(html("div", { class: "atlas" }, rooms, toolbar, html("div", { class: "map-body" }, stage, side), status));
  // The view the author pans and zooms to is kept with the board (saved with the World a moment
  // later); the board opens where it was left.
  const view = attachZoom(surface, layer, { min: 0.1, max: 6, onZoom: (t) => showView(t), onEnd: (t) => keepView(t) });
  function keepView(t) {
    const b = board();
    if (b && model.keepView({ pan: b.pan, zoom: b.zoom }, t)) change((bb) => model.keepView(bb, t));
  }
  // "Whole board" (0), asked for by the author: kept as one move.
  function fitByAuthor() {
    view.quietly(() => fitAll());
    keepView(view.transform);
  }
  let index = cardIndex([]);

  function redraw() {
    const b = board();
    if (!b) { container.replaceChildren(html("p", {}, "This board is no longer in the World.")); return; }
    const content = model.contentOf(b, state.moment);
    if (state.moment && content === b) state.moment = "";
    index = cardIndex(content.nodes);
    ground.setAttribute("fill", safeColour(content.ground?.color ?? b.ground?.color, "#fbfaf6"));
    const byId = new Map((content.nodes ?? []).map((n) => [n.id, n]));
    const items = [];
    for (const g of content.groups ?? []) {
      const box = model.groupBox(content, g);
      if (!box) continue;
      items.push(svg("rect", { class: "board-group", x: box.minX, y: box.minY, width: box.maxX - box.minX, height: box.maxY - box.minY,
        rx: 10, fill: "#e9e4d6", "fill-opacity": 0.5, stroke: "#b8ab8a", "stroke-dasharray": "6 4" }),
        svg("text", { x: box.minX + 10, y: box.minY + 16, "font-size": 13, fill: "#5a4a3a" }, g.name || "A group"));
    }
    for (const s of content.strokes ?? [])
      items.push(svg("polyline", { class: "board-stroke", points: pointList((s.points ?? []).map(([x, y]) => [num(x), num(y)])), fill: "none",
        stroke: safeColour(s.color, "#333333"), "stroke-width": Math.min(64, Math.max(0.5, num(s.width, 2))), "stroke-linecap": "round" }));
    const labels = [];
    for (const e of content.edges ?? []) {
      const from = byId.get(e.from), to = byId.get(e.to);
      if (!from || !to) continue;
      items.push(edgeMark(e, model.cardBox(from), model.cardBox(to), labels));
    }
    for (const n of content.nodes ?? []) items.push(cardMark(n));
    // A link's words lie over the cards, on a halo of the board's paper, so a short link between
    // two cards still shows them whole.
    items.push(...labels);
    layer.replaceChildren(...items);
    drawRooms(b);
    drawSide(b, content);
    reportBox("boardStage", stage);
    document.body.dataset.boardCards = String(content.nodes?.length ?? 0);
    document.body.dataset.boardLinks = String(content.edges?.length ?? 0);
    const entryCards = (content.nodes ?? []).filter((n) => n.kind === "entity");
    document.body.dataset.boardEntryCards = String(entryCards.length);
    document.body.dataset.boardEntryPictures = String(layer.querySelectorAll(".board-card-picture").length);
    document.body.dataset.boardLabels = (content.edges ?? []).map((e) => e.label).filter(Boolean).join("|");
    document.body.dataset.boardStrokes = String(content.strokes?.length ?? 0);
    document.body.dataset.boardGroups = String(content.groups?.length ?? 0);
    document.body.dataset.boardMoments = String(b.experience?.moments?.length ?? 0);
    document.body.dataset.boardMoment = state.moment ? content.name ?? "" : "";
  }

  function edgeMark(e, a, b, labels) {
    const ax = (a.minX + a.maxX) / 2, ay = (a.minY + a.maxY) / 2, bx = (b.minX + b.maxX) / 2, by = (b.minY + b.maxY) / 2;
    const [sx, sy] = edgeOf(a, bx, by), [tx, ty] = edgeOf(b, ax, ay);
    const look = e.appearance ?? {};
    const colour = kTones[look.tone] ?? (e.kind === "story" ? "#b5452f" : "#6b6b6b");
    const d = e.bend ? `M${sx},${sy} Q${num(e.bend[0])},${num(e.bend[1])} ${tx},${ty}` : `M${sx},${sy} L${tx},${ty}`;
    const g = svg("g", { class: "board-edge" });
    g.append(svg("path", { d, fill: "none", stroke: colour, "stroke-width": kWeights[look.weight] ?? 2.5,
      "stroke-dasharray": look.pattern === "dashed" ? "8 6" : look.pattern === "dotted" ? "2 5" : undefined,
      "marker-end": look.arrows === "none" ? undefined : "url(#board-arrow-end)",
      "marker-start": look.arrows === "both" ? "url(#board-arrow-start)" : undefined }));
    if (e.label) {
      labels.push(svg("text", { class: "board-edge-label", x: (sx + tx) / 2, y: (sy + ty) / 2 - 6, "font-size": 12, "text-anchor": "middle",
        fill: "#3a3a3a", stroke: safeColour(ground.getAttribute("fill"), "#fbfaf6"), "stroke-width": 4, "paint-order": "stroke",
        "stroke-linejoin": "round" }, e.label));
    }
    return g;
  }

  function cardMark(n) {
    const box = model.cardBox(n);
    const w = box.maxX - box.minX, h = box.maxY - box.minY;
    const chosen = n.id === state.chosen;
    const g = svg("g", { class: chosen ? "board-card chosen" : "board-card", "data-mark": "card", transform: `translate(${box.minX},${box.minY})` });
    const fill = safeColour(n.color, n.kind === "entity" ? "#e8f0f7" : n.kind === "swatch" ? "#dddddd" : "#fff8dc");
    const edge = chosen ? "#d1495b" : "#8a7a5c", width = chosen ? 3 : 1.5;
    if (n.kind === "junction") g.append(svg("circle", { cx: w / 2, cy: h / 2, r: w / 2, fill: "#6b6b6b", stroke: edge, "stroke-width": width }));
    else if (n.shape === "ellipse") g.append(svg("ellipse", { cx: w / 2, cy: h / 2, rx: w / 2, ry: h / 2, fill, stroke: edge, "stroke-width": width }));
    else if (n.shape === "diamond") g.append(svg("polygon", { points: pointList([[w / 2, 0], [w, h / 2], [w / 2, h], [0, h / 2]]), fill, stroke: edge, "stroke-width": width }));
    else g.append(svg("rect", { width: w, height: h, rx: 6, fill, stroke: edge, "stroke-width": width }));
    const words = cardWords(n);
    const entry = n.kind === "entity" ? entryOf(n) : null;
    const picture = entry?.image ? pictureOf(entry.image) : "";
    const side = picture ? Math.max(0, Math.min(h - 16, w / 2 - 8)) : 0;
    if (picture && side > 0) {
      g.append(svg("image", { class: "board-card-picture", href: picture, x: 8, y: (h - side) / 2, width: side, height: side,
        preserveAspectRatio: "xMidYMid slice" }));
    }
    const left = side > 0 ? side + 16 : 8;
    const lines = wrap(words, Math.max(8, Math.floor((w - left) / 7.5)), Math.max(1, Math.floor((h - (entry ? 24 : 8)) / 16)));
    lines.forEach((line, i) => g.append(svg("text", { x: left, y: 20 + i * 16, "font-size": 13, "font-weight": entry ? 600 : undefined, fill: "#2b2118" }, line)));
    if (entry?.kind) g.append(svg("text", { x: left, y: h - 10, "font-size": 11, fill: "#5a6a7a" }, entry.kind));
    if (n.image) g.append(svg("text", { x: 8, y: h - 8, "font-size": 11, fill: "#6b6b6b" }, "Picture"));
    g.append(svg("title", {}, words || "An empty card"));
    g.addEventListener("pointerdown", (e) => startCardDrag(e, n.id, g, box));
    g.addEventListener("dblclick", (e) => { e.stopPropagation(); if (n.kind === "entity" && n.entityId) requestEntry(container, session, n.entityId); });
    return g;
  }

  function cardWords(n) {
    if (n.kind === "entity") return entryOf(n)?.name || n.text || "An entry no longer in this World";
    return n.text || n.caption || "";
  }

  function entryOf(n) {
    return n.entityId ? (session.world.entities ?? []).find((en) => en.id === n.entityId) ?? null : null;
  }

  // The picture of that name, read from the World's pictures once; "" until it has been read (the
  // board is drawn again then) or when it cannot be read.
  function pictureOf(name) {
    if (pictures.has(name)) return pictures.get(name);
    pictures.set(name, "");
    Promise.resolve().then(() => backEnd(session)("world_read_map_image", { worldFile: session.worldFile, name })).then((url) => {
      if (typeof url !== "string" || !url.startsWith("data:image/")) return;
      pictures.set(name, url);
      if (alive) redraw();
    }, () => {});
    return "";
  }

  function drawRooms(b) {
    const all = boards();
    const parent = model.parentRoom(all, b);
    const inside = model.roomsInside(all, b.id);
    const moments = b.experience?.moments ?? [];
    fill(rooms, 
      html("strong", {}, b.name || "Untitled board"),
      parent ? html("button", { type: "button", onclick: () => go(parent.id) }, `Up to ${parent.name || "the room around"}`) : null,
      ...inside.map((r) => html("button", { type: "button", class: "link", onclick: () => go(r.id) }, `Into ${r.name || "a room"}`)),
      moments.length ? labelled("Moment", html("select", { id: "board-moment", onchange: (e) => { state.moment = e.target.value; state.chosen = null; state.grouped.clear(); redraw(); } },
        html("option", { value: "" }, "Now"), ...moments.map((m) => { const o = html("option", { value: m.id }, m.name || "A moment"); if (m.id === state.moment) o.selected = true; return o; }))) : null);
  }

  function drawSide(b, content) {
    const nodes = content.nodes ?? [];
    const n = nodes.find((x) => x.id === state.chosen);
    let chosen = null;
    if (n) {
      const others = nodes.filter((x) => x.id !== n.id);
      const target = html("select", { id: "card-link-to", "aria-label": "Link to" }, ...others.map((o) => html("option", { value: o.id }, cardWords(o) || "An empty card")));
      chosen = html("section", { class: "map-chosen", "aria-label": "The chosen card" }, html("h3", {}, "The chosen card"),
        n.kind === "junction" ? html("p", { class: "hint" }, "A junction carries no words.")
          : labelled("Words", html("textarea", { id: "card-text", rows: "3", onchange: (e) => editContent((bb) => model.setCardText(bb, n.id, e.target.value)) }, n.text ?? "")),
        others.length ? html("div", { class: "map-row" }, labelled("Link to", target),
          html("button", { type: "button", id: "card-link", onclick: () => link(n.id, target.value) }, "Link")) : null,
        linksOf(n, content),
        n.kind === "entity" && entryOf(n) ? html("button", { type: "button", id: "card-open-entry", onclick: () => requestEntry(container, session, n.entityId) },
          `Open “${cardWords(n)}”`) : null,
        html("button", { type: "button", id: "card-delete", onclick: () => removeCard(n.id) }, "Delete the card"));
    }
    for (const id of [...state.grouped]) if (!nodes.some((x) => x.id === id)) state.grouped.delete(id);
    const groupName = html("input", { type: "text", id: "group-name", placeholder: "The group's name", "aria-label": "The group's name" });
    const grouping = nodes.length ? html("section", { class: "map-chosen", "aria-label": "Make a group" }, html("h3", {}, "Make a group"),
      html("ul", { class: "map-list" }, ...nodes.map((x, i) => html("li", {}, html("label", {},
        html("input", { type: "checkbox", id: `group-card-${i}`, checked: state.grouped.has(x.id),
          onchange: (e) => { if (e.target.checked) state.grouped.add(x.id); else state.grouped.delete(x.id); } }), ` ${cardWords(x) || "An empty card"}`)))),
      html("div", { class: "map-row" }, groupName, html("button", { type: "button", id: "group-make", onclick: () => group(groupName.value) }, "Make the group"))) : null;
    const groups = content.groups ?? [];
    const strokes = content.strokes ?? [];
    fill(side, 
      state.addingEntry ? entryAdder.section : null,
      state.moment ? momentEditor(b, content) : momentKeeper(b),
      chosen,
      grouping,
      groups.length ? html("h3", {}, `Groups (${groups.length})`) : null,
      groups.length ? html("ul", { class: "map-list" }, ...groups.map((g, i) => html("li", {}, `${g.name || "A group"} `,
        html("button", { type: "button", class: "small", id: `group-delete-${i}`, onclick: () => { editContent((bb) => model.deleteGroup(bb, g.id)); say(status, "Group taken off; its cards stay."); } }, "Take off")))) : null,
      strokes.length ? html("h3", {}, `Drawn lines (${strokes.length})`) : null,
      strokes.length ? html("ul", { class: "map-list" }, ...strokes.map((st, i) => html("li", {}, `${st.name || "A line"} `,
        html("button", { type: "button", class: "small", id: `stroke-delete-${i}`, onclick: () => { editContent((bb) => model.deleteStroke(bb, st.id)); say(status, "Line rubbed out."); } }, "Rub out")))) : null,
      html("h3", {}, `Cards (${nodes.length})`),
      html("ul", { class: "map-list" }, ...nodes.map((x, i) => html("li", {}, html("button", { type: "button", id: `card-item-${i}`, class: x.id === state.chosen ? "link chosen" : "link",
        onclick: () => { state.chosen = x.id; redraw(); } }, cardWords(x) || "An empty card")))),
      html("p", { class: "hint" }, [count(content.edges, "link"), count(content.groups, "group"), count(content.strokes, "drawn line")].join(" · ")));
  }

  // The links of the chosen card, each with the words written along it and a way to take it off.
  function linksOf(n, content) {
    const byId = new Map((content.nodes ?? []).map((x) => [x.id, x]));
    const edges = (content.edges ?? []).filter((e) => e.from === n.id || e.to === n.id);
    if (!edges.length) return null;
    return html("div", { class: "board-links" }, html("h4", {}, "Its links"),
      html("ul", { class: "map-list" }, ...edges.map((e, i) => {
        const other = byId.get(e.from === n.id ? e.to : e.from);
        const towards = `${e.from === n.id ? "To" : "From"} ${other ? cardWords(other) || "an empty card" : "a card"}`;
        const words = html("input", { type: "text", id: `link-label-${i}`, value: e.label ?? "", placeholder: "Words along the link",
          "aria-label": `Words along the link ${towards.toLowerCase()}` });
        words.addEventListener("change", () => {
          editContent((bb) => model.setEdgeLabel(bb, e.id, words.value));
          say(status, words.value.trim() ? `The link reads “${words.value.trim()}”.` : "The link carries no words now.");
        });
        return html("li", {}, html("span", {}, towards), words,
          html("button", { type: "button", class: "small", id: `link-delete-${i}`, onclick: () => {
            editContent((bb) => model.deleteEdge(bb, e.id));
            say(status, "Link taken off.");
          } }, "Take off"));
      })));
  }

  // "Add an entry card": an entry chosen by its name becomes a card beside the others.
  const entryAdder = (() => {
    const picker = entryPicker({ id: "board-entry-name", label: "The entry the card stands for", placeholder: "An entry's name…",
      entities: () => session.world.entities ?? [] });
    const add = () => {
      const entry = (session.world.entities ?? []).find((e) => e.id === picker.value);
      if (!entry) { say(status, "Choose the entry by its name first."); picker.focus(); return; }
      let card = null;
      editContent((bb) => { card = model.addEntryCard(bb, model.placeAfterCards(bb), entry.id); });
      state.chosen = card?.id ?? null;
      picker.clear();
      redraw();
      say(status, `“${entry.name || "The entry"}” is on the board. Link it to another card on the right.`);
      picker.focus();
    };
    const section = html("section", { class: "map-chosen", "aria-label": "Add an entry card" }, html("h3", {}, "Add an entry card"),
      html("p", { class: "hint" }, (session.world.entities ?? []).length ? "Type a name, choose the entry, then add its card."
        : "This World has no entries yet: make them in the encyclopedia first."),
      html("div", { class: "map-row" }, picker.node,
        html("button", { type: "button", id: "board-entry-add", onclick: add }, "Add the card"),
        html("button", { type: "button", onclick: () => { state.addingEntry = false; redraw(); stage.focus(); } }, "Done")));
    return { section, focus: () => picker.focus() };
  })();

  function showEntryAdder() {
    state.addingEntry = true;
    redraw();
    entryAdder.focus();
  }

  // "Keep as a moment": the board as it is now, named and tied to a day or an event of the World.
  function momentKeeper(b) {
    const name = html("input", { type: "text", id: "moment-name", placeholder: "The moment's name", "aria-label": "The moment's name" });
    const events = (session.world.events ?? []).filter((e) => e?.id);
    const when = html("select", { id: "moment-when", "aria-label": "The moment holds for" },
      html("option", { value: "" }, "A day of the calendar"),
      ...events.map((e) => html("option", { value: e.id }, `The event “${e.title || e.name || "untitled"}”`)));
    const day = html("input", { type: "number", id: "moment-day", step: "1", value: "0", "aria-label": "The day", class: "narrow" });
    const keep = () => {
      const basis = when.value ? model.momentBasis("event", when.value) : model.momentBasis("day", day.value);
      if (basis.refused) { say(status, basis.refused); return; }
      let kept = null;
      change((bb) => { kept = model.keepMoment(bb, name.value, basis.basis); });
      if (kept?.refused) { say(status, kept.refused); name.focus(); return; }
      redraw();
      say(status, `The board is kept as the moment “${kept.moment.name}”. Choose it under Moment to see or change it.`);
    };
    return html("section", { class: "map-chosen", "aria-label": "Keep as a moment" }, html("h3", {}, "Keep as a moment"),
      labelled("Name", name), labelled("Holds for", when), labelled("Day", day),
      html("button", { type: "button", id: "moment-keep", onclick: keep }, "Keep as a moment"));
  }

  // The saved moment shown: what is changed changes it; renamed or deleted here.
  function momentEditor(b, moment) {
    const name = html("input", { type: "text", id: "moment-rename", placeholder: "A new name", "aria-label": "The moment's new name" });
    const rename = () => {
      let done = null;
      change((bb) => { done = model.renameMoment(bb, moment.id, name.value); });
      say(status, done?.refused ?? `The moment is now “${done.moment.name}”.`);
      redraw();
    };
    const remove = () => {
      change((bb) => model.deleteMoment(bb, moment.id));
      state.moment = "";
      state.chosen = null;
      redraw();
      say(status, "Moment deleted; the board now is shown.");
      stage.focus();
    };
    return html("section", { class: "map-chosen", "aria-label": "The saved moment" }, html("h3", {}, `The saved moment “${moment.name || "A moment"}”`),
      html("p", { class: "hint" }, "What you change here changes this moment, not the board now. Choose “Now” under Moment for the board."),
      labelled("New name", name), html("button", { type: "button", id: "moment-rename-do", onclick: rename }, "Rename"),
      html("button", { type: "button", id: "moment-delete", onclick: remove }, "Delete the moment"));
  }

  function addAt(p) {
    let card;
    editContent((b) => { card = model.addCard(b, { x: p.x - model.kCardW / 2, y: p.y - model.kCardH / 2 }); });
    state.chosen = card?.id ?? null;
    redraw();
    say(status, "Card added. Write on it on the right.");
    side.querySelector("#card-text")?.focus();
  }
  function addAtCentre() { addAt(view.centre()); }

  function group(name) {
    if (!state.grouped.size) { say(status, "Tick the cards the group gathers first."); return; }
    if (!String(name).trim()) { say(status, "Give the group a name first."); side.querySelector("#group-name")?.focus(); return; }
    let made = null;
    editContent((b) => { made = model.makeGroup(b, [...state.grouped], name); });
    if (made) state.grouped.clear();
    say(status, made ? `The group “${made.name}” gathers ${made.nodeIds.length} card${made.nodeIds.length === 1 ? "" : "s"}.` : "This board holds as many groups as it may.");
    redraw();
  }

  function setDrawing(on) {
    state.drawing = on;
    toolbar.querySelector("#board-draw").setAttribute("aria-pressed", String(state.drawing));
    // While drawing, a drag on the ground draws instead of panning.
    if (state.drawing) ground.setAttribute("data-mark", "ground"); else ground.removeAttribute("data-mark");
    document.body.dataset.boardTool = state.drawing ? "draw" : "move";
    say(status, state.drawing ? "Drag on the board to draw a line; press D or Draw again to stop." : "Drawing stopped.");
  }

  // A line follows the pointer from where it went down to where it is let go; one change then.
  ground.addEventListener("pointerdown", (event) => {
    if (!state.drawing || event.button) return;
    event.preventDefault();
    stage.focus();
    const points = [view.toDrawing(event.clientX, event.clientY)];
    const width = 3;
    const line = svg("polyline", { points: pointList(points.map((p) => [p.x, p.y])), fill: "none", stroke: state.pen, "stroke-width": width, "stroke-linecap": "round", "pointer-events": "none" });
    layer.append(line);
    const onMove = (e) => {
      points.push(view.toDrawing(e.clientX, e.clientY));
      line.setAttribute("points", pointList(points.map((p) => [p.x, p.y])));
    };
    const onUp = () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      line.remove();
      let made = null;
      editContent((b) => { made = model.addStroke(b, points, { color: state.pen, width }, 1 / view.scale); });
      say(status, made ? "Line drawn." : "This board holds as many drawn lines as it may.");
      redraw();
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
  });

  function link(from, to) {
    let made = null;
    editContent((b) => { made = model.connect(b, from, to); });
    say(status, made ? "Linked." : "Those two cards are linked already, or they are the same card.");
    redraw();
  }

  function removeCard(id) {
    editContent((b) => model.deleteCard(b, id));
    state.chosen = null;
    say(status, "Card deleted.");
    redraw();
    stage.focus();
  }

  // A card dragged moves; dragged with Shift, it links to the card under the pointer when let go.
  function startCardDrag(event, id, g, box) {
    if (event.button) return;
    event.preventDefault();
    event.stopPropagation();
    stage.focus();
    const from = view.toDrawing(event.clientX, event.clientY);
    const linking = event.shiftKey;
    let last = from, moved = false;
    const line = linking ? svg("line", { x1: from.x, y1: from.y, x2: from.x, y2: from.y, stroke: "#d1495b", "stroke-width": 2, "stroke-dasharray": "6 4" }) : null;
    if (line) layer.append(line);
    const onMove = (e) => {
      last = view.toDrawing(e.clientX, e.clientY);
      moved = moved || Math.hypot(last.x - from.x, last.y - from.y) * view.scale > 3;
      if (line) { line.setAttribute("x2", String(last.x)); line.setAttribute("y2", String(last.y)); }
      else if (moved) g.setAttribute("transform", `translate(${box.minX + last.x - from.x},${box.minY + last.y - from.y})`);
    };
    const onUp = () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      line?.remove();
      state.chosen = id;
      if (linking && moved) {
        const target = index.at(last.x, last.y);
        if (target && target !== id) { link(id, target); return; }
        say(status, "Let go on another card to link them.");
      } else if (moved) {
        editContent((b) => model.moveCard(b, id, { x: box.minX + last.x - from.x, y: box.minY + last.y - from.y }));
      }
      redraw();
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
  }

  surface.addEventListener("dblclick", (e) => {
    if (state.drawing || e.target.closest?.("[data-mark]")) return;
    e.preventDefault();
    addAt(view.toDrawing(e.clientX, e.clientY));
  });

  stage.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.metaKey) return;
    if (e.key === "n" || e.key === "N") { e.preventDefault(); addAtCentre(); return; }
    if ((e.key === "e" || e.key === "E") && !e.altKey) { e.preventDefault(); showEntryAdder(); return; }
    if ((e.key === "d" || e.key === "D") && !e.altKey) { e.preventDefault(); setDrawing(!state.drawing); return; }
    if ((e.key === "Delete" || e.key === "Backspace") && state.chosen) { e.preventDefault(); removeCard(state.chosen); return; }
    if (e.altKey && state.chosen && e.key.startsWith("Arrow")) {
      e.preventDefault();
      const n = model.contentOf(board(), state.moment).nodes?.find((x) => x.id === state.chosen);
      const d = { ArrowLeft: [-20, 0], ArrowRight: [20, 0], ArrowUp: [0, -20], ArrowDown: [0, 20] }[e.key];
      if (n && d) editContent((b) => model.moveCard(b, n.id, { x: num(n.x) + d[0], y: num(n.y) + d[1] }));
      return;
    }
    if (e.key === "0") { e.preventDefault(); fitByAuthor(); return; }
    if (view.key(e)) e.preventDefault();
  });

  function showView(t) { document.body.dataset.boardView = `${Math.round(t.x)},${Math.round(t.y)},${Math.round(t.k * 1000) / 1000}`; }
  // The view the board keeps, or the whole board when it keeps none; either is the screen's own
  // move, not the author's, so it changes nothing in the World.
  function openView() {
    const kept = model.keptView(board());
    view.quietly(() => { if (kept) view.set(kept.x, kept.y, kept.k); else fitAll(); });
  }

  // The whole board in view; an empty board at its natural size.
  function fitAll() {
    const content = model.contentOf(board() ?? {}, state.moment);
    const boxes = (content.nodes ?? []).map(model.cardBox);
    if (!boxes.length) { view.fit(760, 520); return; }
    const minX = Math.min(...boxes.map((b) => b.minX)) - 60, minY = Math.min(...boxes.map((b) => b.minY)) - 60;
    const w = Math.max(...boxes.map((b) => b.maxX)) + 60 - minX, h = Math.max(...boxes.map((b) => b.maxY)) + 60 - minY;
    view.fit(Math.max(w, 600), Math.max(h, 400));
    view.pan(-minX * view.scale, -minY * view.scale);
  }

  const unlisten = session.onChange(() => redraw());
  redraw();
  openView();
  afterLayout(() => { openView(); redraw(); });
  say(status, "Double-click the board (or press N) to add a card; drag a card with Shift held onto another to link them.");
  return {
    // The board as it is shown now (or the moment shown), for a plate: its cards, links, lines
    // and groups with room around them, on the board's ground.
    picture() {
      const b = board();
      if (!b) return null;
      const content = model.contentOf(b, state.moment);
      const chosen = state.chosen;
      state.chosen = null;  // drawn as it is, without the card chosen on screen
      redraw();
      const drawn = layer.getBBox?.() ?? { x: 0, y: 0, width: 0, height: 0 };
      const group = layer.cloneNode(true);
      state.chosen = chosen;
      redraw();
      if (!(drawn.width > 0 && drawn.height > 0)) return { group, box: { x: 0, y: 0, w: 0, h: 0 } };
      const room = 40;
      return { group, box: { x: drawn.x - room, y: drawn.y - room, w: drawn.width + 2 * room, h: drawn.height + 2 * room },
        ground: safeColour(content.ground?.color ?? b.ground?.color, "#fbfaf6") };
    },
    unmount() { alive = false; unlisten(); view.destroy(); container.replaceChildren(); },
  };
}

// "1 link", "3 links".
function count(list, word) {
  const n = list?.length ?? 0;
  return `${n} ${word}${n === 1 ? "" : "s"}`;
}

function marker(id, orient) {
  const m = svg("marker", { id, viewBox: "0 0 10 10", refX: 9, refY: 5, markerWidth: 8, markerHeight: 8, orient });
  m.append(svg("path", { d: "M0,0 L10,5 L0,10 Z", fill: "#6b6b6b" }));
  return m;
}

// Where the line from a box's middle towards (x, y) leaves the box.
function edgeOf(box, x, y) {
  const cx = (box.minX + box.maxX) / 2, cy = (box.minY + box.maxY) / 2;
  const dx = x - cx, dy = y - cy;
  if (!dx && !dy) return [cx, cy];
  const hw = (box.maxX - box.minX) / 2, hh = (box.maxY - box.minY) / 2;
  const t = Math.min(hw / Math.abs(dx || 1e-9), hh / Math.abs(dy || 1e-9));
  return [cx + dx * Math.min(1, t), cy + dy * Math.min(1, t)];
}

// Words broken into at most `rows` lines of about `width` characters; the last ends in "…" when cut.
export function wrap(text, width, rows) {
  const out = [];
  let line = "";
  for (const word of String(text).split(/\s+/).filter(Boolean)) {
    const next = line ? `${line} ${word}` : word;
    if ([...next].length <= width) { line = next; continue; }
    if (line) out.push(line);
    line = [...word].length > width ? [...word].slice(0, width - 1).join("") + "…" : word;
  }
  if (line) out.push(line);
  if (out.length > rows) { out.length = rows; out[rows - 1] = `${[...out[rows - 1]].slice(0, width - 1).join("")}…`; }
  return out;
}
