// Plates, pictures and design files of an entry: the entry drawn as a card at a print size (a
// canvas for PNG, the same card as SVG), handed to the back end as base64. A plate goes into the
// book's assets (and, if the author asks, among the World's pictures); a picture or a design file
// goes where the author chooses in the save chooser, outside the World's own folder.
import { entryName } from "./entries/entries.js";
import { paintDrawing } from "./plate_paint.js";
import { el } from "./dom.js";
import { errorText } from "./session.js";

export const kPlateSizes = [
  ["quarter", "A quarter page (4 × 3 in)", 4, 3],
  ["half", "Half a page (5 × 4 in)", 5, 4],
  ["page", "A whole page (5 × 8 in)", 5, 8],
];
const kDotsPerInch = 300;
const kInk = "#2b2118", kPaper = "#f6efe0", kRule = "#8a6d3b";

// What the card says: its heading, a line under it, the text and the facts, one line each.
export function cardLines(entry, world) {
  const lines = [];
  if (entry.summary) lines.push(entry.summary);
  if (entry.body) lines.push(...String(entry.body).split(/\n+/).filter(Boolean));
  for (const [name, value] of Object.entries(entry.fields ?? {})) if (value) lines.push(`${name}: ${value}`);
  const related = (world.relations ?? []).filter((r) => r.from === entry.id).map((r) => entryName(world, r.to));
  if (related.length) lines.push(`Related to ${related.join(", ")}`);
  return { title: entry.name || "Unnamed entry", kind: entry.kind ? `A ${entry.kind}` : "", lines };
}

// Breaks a text into lines no wider than `width` as `measure` reports.
function wrap(text, width, measure) {
  const out = [];
  let line = "";
  for (const word of String(text).split(/\s+/).filter(Boolean)) {
    const next = line ? `${line} ${word}` : word;
    if (line && measure(next) > width) { out.push(line); line = word; } else line = next;
  }
  if (line) out.push(line);
  return out;
}

// A blank plate of the print size on paper: the canvas, its context and the unit every measure of
// the plate is taken in (a fortieth of its width).
function plateCanvas(size) {
  const [, , w, h] = kPlateSizes.find(([key]) => key === size) ?? kPlateSizes[0];
  const canvas = document.createElement("canvas");
  canvas.width = Math.round(w * kDotsPerInch);
  canvas.height = Math.round(h * kDotsPerInch);
  const g = canvas.getContext("2d");
  const unit = canvas.width / 40;
  g.fillStyle = kPaper;
  g.fillRect(0, 0, canvas.width, canvas.height);
  return { canvas, g, unit };
}

// The card on a canvas of the print size, the branch label (when there is one) at its foot.
export function drawCard(entry, world, size, label) {
  const { canvas, g, unit } = plateCanvas(size);
  g.strokeStyle = kRule;
  g.lineWidth = unit / 4;
  g.strokeRect(unit, unit, canvas.width - 2 * unit, canvas.height - 2 * unit);
  const { title, kind, lines } = cardLines(entry, world);
  g.fillStyle = kInk;
  g.textBaseline = "top";
  g.font = `bold ${Math.round(unit * 2.2)}px serif`;
  let y = unit * 2.5;
  g.fillText(title, unit * 2.5, y, canvas.width - 5 * unit);
  y += unit * 3;
  if (kind) {
    g.font = `italic ${Math.round(unit * 1.3)}px serif`;
    g.fillText(kind, unit * 2.5, y);
    y += unit * 2;
  }
  g.font = `${Math.round(unit * 1.1)}px serif`;
  const foot = canvas.height - unit * (label ? 4 : 2.5);
  for (const text of lines) {
    for (const line of wrap(text, canvas.width - 5 * unit, (t) => g.measureText(t).width)) {
      if (y + unit * 1.5 > foot) break;
      g.fillText(line, unit * 2.5, y);
      y += unit * 1.5;
    }
  }
  if (label) {
    g.font = `${Math.round(unit)}px sans-serif`;
    g.fillStyle = kRule;
    g.fillText(label, unit * 2.5, canvas.height - unit * 3);
  }
  return canvas;
}

const escapeXml = (text) => String(text).replace(/[<>&"']/g, (c) => ({ "<": "&lt;", ">": "&gt;", "&": "&amp;", '"': "&quot;", "'": "&apos;" }[c]));

// The same card as SVG text, at the print size in inches.
export function cardSvg(entry, world, size, label) {
  const [, , w, h] = kPlateSizes.find(([key]) => key === size) ?? kPlateSizes[0];
  const W = w * 96, H = h * 96, unit = W / 40;
  const { title, kind, lines } = cardLines(entry, world);
  const rows = [];
  let y = unit * 5;
  rows.push(`<text x="${unit * 2.5}" y="${y}" font-family="serif" font-weight="bold" font-size="${unit * 2.2}">${escapeXml(title)}</text>`);
  y += unit * 2.5;
  if (kind) { rows.push(`<text x="${unit * 2.5}" y="${y}" font-family="serif" font-style="italic" font-size="${unit * 1.3}">${escapeXml(kind)}</text>`); y += unit * 2; }
  for (const line of lines) {
    if (y > H - unit * 4) break;
    rows.push(`<text x="${unit * 2.5}" y="${y}" font-family="serif" font-size="${unit * 1.1}">${escapeXml(line)}</text>`);
    y += unit * 1.6;
  }
  if (label) rows.push(`<text x="${unit * 2.5}" y="${H - unit * 2}" font-family="sans-serif" font-size="${unit}" fill="${kRule}">${escapeXml(label)}</text>`);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}in" height="${h}in" viewBox="0 0 ${W} ${H}">` +
    `<rect width="${W}" height="${H}" fill="${kPaper}"/>` +
    `<rect x="${unit}" y="${unit}" width="${W - 2 * unit}" height="${H - 2 * unit}" fill="none" stroke="${kRule}" stroke-width="${unit / 4}"/>` +
    `<g fill="${kInk}">${rows.join("")}</g></svg>`;
}

// Base64 of a canvas's PNG, and of UTF-8 text.
export const canvasBase64 = (canvas) => canvas.toDataURL("image/png").split(",")[1] ?? "";
export function textBase64(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

// The design file of an entry in the format its name ends with.
export function designBase64(entry, world, size, label, path) {
  const ext = String(path).split(".").pop().toLowerCase();
  if (ext === "png") return canvasBase64(drawCard(entry, world, size, label));
  if (ext === "svg") return textBase64(cardSvg(entry, world, size, label));
  if (ext === "json") return textBase64(JSON.stringify({ entry, relations: (world.relations ?? []).filter((r) => r.from === entry.id || r.to === entry.id) }, null, 2));
  if (ext === "html") {
    const { title, kind, lines } = cardLines(entry, world);
    return textBase64(`<!doctype html><html lang="en"><meta charset="utf-8"><title>${escapeXml(title)}</title>` +
      `<h1>${escapeXml(title)}</h1>${kind ? `<p><em>${escapeXml(kind)}</em></p>` : ""}${lines.map((l) => `<p>${escapeXml(l)}</p>`).join("")}` +
      `${label ? `<footer>${escapeXml(label)}</footer>` : ""}</html>`);
  }
  return textBase64(cardSvg(entry, world, size, label));
}

// The saved book, as the plate commands compare it.
async function savedBook(invoke, projectPath) {
  const opened = await invoke("open_project", { path: projectPath });
  return opened.book;
}

// Saves the World first when it differs from the saved one: a plate or picture is made only
// from the World as it is on disk.
async function savedWorld(session) {
  if (session.unsaved || session.saving) await session.save();
}

// Makes a plate of the entry and stores it in the book: answers the plate record.
export async function makePlate({ session, invoke, projectPath }, entry, size, derived) {
  await savedWorld(session);
  const expectedBook = await savedBook(invoke, projectPath);
  const base = { worldFile: session.worldFile, expectedWorld: session.world, projectPath, expectedBook };
  const label = await invoke("world_prepare_plate", base);
  const canvas = drawCard(entry, session.world, size, label);
  return invoke("world_write_plate", { ...base, expectedLabel: label ?? null, base64: canvasBase64(canvas), derived });
}

const safeName = (text) => (String(text || "entry").replace(/[\\/:*?"<>|]/g, " ").trim() || "entry");

// The save chooser for a picture (PNG or SVG) of the entry, then the export; answers the path
// written, or null when the author cancelled.
export async function exportPicture({ session, invoke, branchLabel = null, startFolder = "" }, entry, size) {
  const path = await invoke("plugin:dialog|save", { options: { title: "Save a picture of the entry",
    defaultPath: `${startFolder ? `${startFolder}/` : ""}${safeName(entry.name)}.png`,
    filters: [{ name: "PNG picture", extensions: ["png"] }, { name: "SVG picture", extensions: ["svg"] }] } });
  if (!path) return null;
  await savedWorld(session);
  const svg = /\.svg$/i.test(path);
  const base64 = svg ? textBase64(cardSvg(entry, session.world, size, branchLabel)) : canvasBase64(drawCard(entry, session.world, size, branchLabel));
  await invoke("world_export_picture", { worldFile: session.worldFile, expected: session.world, expectedLabel: branchLabel, path, base64 });
  return path;
}

export async function exportDesign({ session, invoke, branchLabel = null, startFolder = "" }, entry, size) {
  const path = await invoke("plugin:dialog|save", { options: { title: "Save the entry as a design file",
    defaultPath: `${startFolder ? `${startFolder}/` : ""}${safeName(entry.name)}.svg`,
    filters: [{ name: "SVG", extensions: ["svg"] }, { name: "PNG", extensions: ["png"] }, { name: "JSON", extensions: ["json"] },
      { name: "Web page", extensions: ["html"] }] } });
  if (!path) return null;
  await savedWorld(session);
  await invoke("world_export_design_file", { worldFile: session.worldFile, expectedWorld: session.world, outputPath: path,
    base64: designBase64(entry, session.world, size, branchLabel, path), name: entry.name ?? null });
  return path;
}

// A picture given as a data URL, loaded; null when it cannot be shown.
function loadPicture(url) {
  return new Promise((resolve) => {
    if (typeof Image !== "function") { resolve(null); return; }
    const img = new Image();
    img.onload = () => resolve(img.naturalWidth > 0 && img.naturalHeight > 0 ? img : null);
    img.onerror = () => resolve(null);
    img.src = url;
  });
}

// A map's or a drawing's plate: its name above and the frame below it, room left at the foot for
// the branch label when there is one.
function framedPlate(size, name, label) {
  const { canvas, g, unit } = plateCanvas(size);
  g.fillStyle = kInk;
  g.textBaseline = "top";
  g.font = `bold ${Math.round(unit * 1.6)}px serif`;
  g.fillText(name, unit * 1.5, unit, canvas.width - 3 * unit);
  const top = unit * 3.5, bottom = canvas.height - unit * (label ? 3 : 1.5);
  const frame = { x: unit * 1.5, y: top, w: canvas.width - 3 * unit, h: bottom - top };
  return { canvas, g, unit, frame };
}

// The branch label at a framed plate's foot (a drawing painted inside may have moved the baseline).
function frameLabel(g, canvas, unit, label) {
  if (!label) return;
  g.font = `${Math.round(unit * 0.8)}px sans-serif`;
  g.fillStyle = kRule;
  g.textBaseline = "top";
  g.fillText(label, unit * 1.5, canvas.height - unit * 2.2);
}

// An atlas map at a print size: its picture fitted inside the frame, its pins as dots with their
// names, the map's name above and the branch label (when there is one) at the foot.
export function drawMapCard(map, picture, size, label) {
  const { canvas, g, unit, frame } = framedPlate(size, map.name || "Untitled map", label);
  const scale = Math.min(frame.w / picture.naturalWidth, frame.h / picture.naturalHeight);
  const pw = picture.naturalWidth * scale, ph = picture.naturalHeight * scale;
  const px = frame.x + (frame.w - pw) / 2, py = frame.y + (frame.h - ph) / 2;
  g.drawImage(picture, px, py, pw, ph);
  g.strokeStyle = kRule;
  g.lineWidth = unit / 6;
  g.strokeRect(px, py, pw, ph);
  g.font = `${Math.round(unit * 0.9)}px serif`;
  for (const pin of map.pins ?? []) {
    const x = px + Number(pin.x) * pw, y = py + Number(pin.y) * ph;
    if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
    g.fillStyle = kRule;
    g.beginPath();
    g.arc(x, y, unit / 3, 0, Math.PI * 2);
    g.fill();
    if (pin.label || pin.name) { g.fillStyle = kInk; g.fillText(pin.label || pin.name, x + unit / 2, y - unit / 2); }
  }
  frameLabel(g, canvas, unit, label);
  return canvas;
}

// The plate drawn by `draw(label)` for the World as saved, stored in the book: answers the plate
// record.
async function storePlate({ session, invoke, projectPath }, draw, derived) {
  const expectedBook = await savedBook(invoke, projectPath);
  const base = { worldFile: session.worldFile, expectedWorld: session.world, projectPath, expectedBook };
  const label = await invoke("world_prepare_plate", base);
  const canvas = draw(label);
  return invoke("world_write_plate", { ...base, expectedLabel: label ?? null, base64: canvasBase64(canvas), derived });
}

// Makes a plate of an atlas map and stores it in the book: answers the plate record.
export async function makeMapPlate(context, map, size, derived) {
  const { session, invoke } = context;
  if (!map.image) throw "Give the map a picture before making a plate of it.";
  await savedWorld(session);
  const url = await invoke("world_read_map_image", { worldFile: session.worldFile, name: map.image });
  const picture = await loadPicture(url);
  if (!picture) throw "The map's picture cannot be shown, so no plate can be made of it.";
  return storePlate(context, (label) => drawMapCard(map, picture, size, label), derived);
}

// A drawing of the World (a drawn or studio map, a board) at a print size: its name above, the
// drawing fitted inside a ruled frame on its own ground, the branch label (when there is one) at
// the foot. `drawing` is what the view gives: { group, box: { x, y, w, h }, ground }.
export function drawDrawingCard(name, drawing, size, label) {
  const { canvas, g, unit, frame } = framedPlate(size, name, label);
  g.fillStyle = drawing.ground ?? kPaper;
  g.fillRect(frame.x, frame.y, frame.w, frame.h);
  paintDrawing(g, drawing.group, drawing.box, frame);
  g.strokeStyle = kRule;
  g.lineWidth = unit / 6;
  g.strokeRect(frame.x, frame.y, frame.w, frame.h);
  frameLabel(g, canvas, unit, label);
  return canvas;
}

// Makes a plate of a drawing the author is looking at: `picture()` gives the drawing as saved
// (called after the World is saved). Answers the plate record.
export async function makeDrawingPlate(context, name, picture, size, derived) {
  await savedWorld(context.session);
  const drawing = picture();
  if (!drawing || !(drawing.box.w > 0) || !(drawing.box.h > 0)) throw "There is nothing drawn here to make a plate of.";
  return storePlate(context, (label) => drawDrawingCard(name, drawing, size, label), derived);
}

// The part of a map's or board's screen that makes a plate of it for the book: a print size, a
// copy among the World's pictures if the author asks, the button and what came of it. `make`
// (size, keep) answers the plate record; `what` names the thing in the author's words.
export function platePanel(prefix, what, make) {
  const size = el("select", { id: `${prefix}-plate-size`, "aria-label": "Print size" },
    ...kPlateSizes.map(([key, words]) => el("option", { value: key }, words)));
  const keep = el("input", { type: "checkbox", id: `${prefix}-plate-keep` });
  const said = el("p", { class: "status", role: "status", id: `${prefix}-plate-status` });
  const run = async () => {
    said.className = "status info";
    said.textContent = "Making the plate…";
    try {
      const record = await make(size.value, keep.checked);
      document.body.dataset.worldPlate = record.filename;
      said.className = "status ok";
      said.textContent = `The plate of “${what}” is in the book's pictures as “${record.filename}”.`;
    } catch (error) {
      said.className = "status bad";
      said.textContent = errorText(error);
    }
    document.body.dataset.worldPlateSaid = said.textContent;
  };
  return el("div", { class: "map-plate" }, el("h3", {}, "A plate for the book"), size,
    el("label", { class: "check" }, keep, " Keep a copy among the World's pictures"),
    el("button", { type: "button", id: `${prefix}-plate-make`, onclick: run }, `Make a plate of this ${prefix === "board" ? "board" : "map"}`), said);
}
