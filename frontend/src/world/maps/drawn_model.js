// Changes to a drawn map (a sheet of strokes, stamps and labels, sized in inches) and to the
// studio map it may hold (features on named floors, with a story). Places on the sheet are in
// inches from its top left corner; a studio feature's places are in the studio map's own units,
// kept within its width and height as its checks require.
export const kInch = 100;  // drawing units per inch of the sheet
export const kMaxName = 512;

export function sheetSize(doc) {
  const w = Number.isFinite(doc.widthIn) && doc.widthIn > 0 ? doc.widthIn : 11;
  const h = Number.isFinite(doc.heightIn) && doc.heightIn > 0 ? doc.heightIn : 8.5;
  return { w: w * kInch, h: h * kInch };
}

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, Number.isFinite(v) ? v : lo));

export function moveMark(doc, list, id, to) {
  const mark = doc[list]?.find((m) => m.id === id);
  if (!mark) return false;
  const { w, h } = sheetSize(doc);
  mark.x = clamp(to.x, 0, w / kInch);
  mark.y = clamp(to.y, 0, h / kInch);
  return true;
}

export function setLabelText(doc, id, text) {
  const label = doc.labels?.find((l) => l.id === id);
  if (!label) return false;
  label.text = text;
  return true;
}

// A label's size, in points of the printed sheet (6 to 144, to a half; none keeps the usual 14),
// and its font, one of the four the sheet draws on screen and on its picture alike (none is the
// serif). A font the map already holds (from elsewhere) is kept until another is chosen.
export const kLabelSizes = { min: 6, max: 144, usual: 14 };
export const kLabelFonts = [["serif", "Serif"], ["sans-serif", "Sans serif"], ["cursive", "Handwriting"], ["monospace", "Typewriter"]];
export const labelFamily = (label) => (kLabelFonts.some(([k]) => k === label?.font) ? label.font : "serif");
export const labelPoints = (label) => (typeof label?.size === "number" && label.size > 0 && Number.isFinite(label.size) ? label.size : kLabelSizes.usual);

export function setLabelLook(doc, id, { size, font } = {}) {
  const label = doc.labels?.find((l) => l.id === id);
  if (!label) return false;
  if (size !== undefined && !(typeof size === "number" && Number.isFinite(size))) return false;
  if (font !== undefined && font !== "" && !kLabelFonts.some(([k]) => k === font)) return false;
  if (size !== undefined) label.size = Math.round(clamp(size, kLabelSizes.min, kLabelSizes.max) * 2) / 2;
  if (font === "") delete label.font;
  else if (font !== undefined) label.font = font;
  return true;
}

export function setStampStyle(doc, id, style) {
  const stamp = doc.stamps?.find((s) => s.id === id);
  if (!stamp || !style) return false;
  stamp.style = style;
  return true;
}

// The points a feature is drawn by, and its one anchor (a point's place, a line's or outline's
// middle).
export function featurePoints(feature) {
  const g = feature.geometry ?? {};
  if (g.type === "point") return Array.isArray(g.point) ? [g.point] : [];
  return Array.isArray(g.points) ? g.points : [];
}

export function featureAnchor(feature) {
  const points = featurePoints(feature);
  if (!points.length) return [0, 0];
  return [points.reduce((s, p) => s + p[0], 0) / points.length, points.reduce((s, p) => s + p[1], 0) / points.length];
}

// Moves a feature (all its points and its label) by dx, dy, stopped at the map's edges.
export function moveFeature(studio, id, dx, dy) {
  const feature = studio.features?.find((f) => f.id === id);
  if (!feature) return false;
  const points = featurePoints(feature);
  if (!points.length) return false;
  const xs = points.map((p) => p[0]), ys = points.map((p) => p[1]);
  const ddx = clamp(dx, -Math.min(...xs), studio.width - Math.max(...xs));
  const ddy = clamp(dy, -Math.min(...ys), studio.height - Math.max(...ys));
  const shift = (p) => [p[0] + ddx, p[1] + ddy];
  const g = feature.geometry;
  if (g.type === "point") g.point = shift(g.point);
  else g.points = g.points.map(shift);
  if (feature.label) {
    feature.label.x = clamp(feature.label.x + ddx, 0, studio.width);
    feature.label.y = clamp(feature.label.y + ddy, 0, studio.height);
  }
  return true;
}

// What the World's checks would say of a feature's name, or "". They count characters (code
// points), so an emoji counts once though a text field's own length counts it twice.
export function featureNameProblem(name) {
  const n = [...name].length;
  return n > kMaxName ? `A feature's name holds at most ${kMaxName} letters; this one has ${n}.` : "";
}

// Names a feature; an empty name takes the name away. Names longer than the map allows are refused.
export function renameFeature(studio, id, name) {
  const feature = studio.features?.find((f) => f.id === id);
  if (!feature || featureNameProblem(name)) return false;
  if (name) feature.name = name;
  else delete feature.name;
  return true;
}

// The features shown on a floor in a story view: a map without named floors shows all of them;
// with floors, those on the floor (a feature with none lies on the first). A reader's or a
// character's view leaves out the features whose story is private.
export function shownFeatures(studio, floor, perspective = "author") {
  const hidden = new Set(perspective === "author" ? [] :
    (studio.story?.features ?? []).filter((s) => s.private).map((s) => s.featureId));
  const floored = Array.isArray(studio.floors) && studio.floors.length > 0;
  return (studio.features ?? []).filter((f) => !hidden.has(f.id) && (!floored || (f.floor ?? 0) === floor));
}

// What the author can put on the sheet, in their words: the stroke kinds the map creator knows
// and the stamps it places.
export const kLineKinds = [["coast", "Coast"], ["river", "River"], ["road", "Road"], ["border", "Border"]];
export const kStampKinds = [["castle", "Castle"], ["town", "Town"], ["tower", "Tower"], ["forest", "Forest"],
  ["mountain", "Mountain"], ["ship", "Ship"]];
export const kMinInches = 1, kMaxInches = 20;
const kMaxId = 256;

export const stampWords = (style) => kStampKinds.find(([k]) => k === style)?.[1] ?? style ?? "";
export const lineWords = (kind) => kLineKinds.find(([k]) => k === kind)?.[1] ?? kind ?? "";

// What the World's checks would refuse if this sheet held a studio map, in words ("" when
// nothing): a blank or overlong id, a name past 512 characters, a sheet outside 1 to 20 inches a side.
export function studioSheetProblem(doc) {
  const id = typeof doc?.id === "string" ? doc.id : "";
  if (!id.trim() || [...id].length > kMaxId) return "This map has no usable name inside the World, so it cannot hold a studio map; make the map again.";
  if ([...(doc.name ?? "")].length > kMaxName) return `A map with a studio map has a name of at most ${kMaxName} letters.`;
  for (const [side, value] of [["wide", doc.widthIn], ["tall", doc.heightIn]]) {
    if (!(Number.isFinite(value) && value >= kMinInches && value <= kMaxInches))
      return `A studio map needs a sheet between ${kMinInches} and ${kMaxInches} inches ${side}; this one is ${Number.isFinite(value) ? value : "not"} inches ${side}.`;
  }
  return "";
}

// What the World's checks would refuse in this drawn map ("" when nothing): they bound only a
// sheet that holds a studio map; a sheet of any size without one is taken.
export function drawnMapProblem(doc) {
  return doc?.studio ? studioSheetProblem(doc) : "";
}

// A new sheet of that size, or the words of what is wrong with it.
export function newDrawnMap(id, name, widthIn, heightIn) {
  const doc = { id, name: String(name ?? "").trim(), widthIn: Number(widthIn), heightIn: Number(heightIn) };
  if (!doc.name) return { problem: "Give the new map a name first." };
  if ([...doc.name].length > kMaxName) return { problem: `A map's name holds at most ${kMaxName} letters.` };
  for (const [side, value] of [["width", doc.widthIn], ["height", doc.heightIn]]) {
    if (!(Number.isFinite(value) && value > 0)) return { problem: `Give the new map a ${side} in inches, above 0.` };
  }
  return { doc };
}

// A place on the sheet in inches, kept on the sheet.
function onSheet(doc, at) {
  const { w, h } = sheetSize(doc);
  return { x: clamp(at.x, 0, w / kInch), y: clamp(at.y, 0, h / kInch) };
}

// A stamp placed turned and sized as `look` gives (as the author last set a stamp); the usual
// upright stamp of its own size keeps neither field.
export function addStamp(doc, id, style, at, look = {}) {
  const stamp = { id, style, ...onSheet(doc, at) };
  (doc.stamps ??= []).push(stamp);
  setStampLook(doc, id, look);
}

// A stamp's turn, in degrees clockwise (kept from 0 to under 360, to a tenth), and its size, in
// times its own (0.25 to 4, to a hundredth). A value that is no number is refused: the World
// would write it as null and then refuse to read the map back.
export const kStampSizes = { min: 0.25, max: 4 };
export function setStampLook(doc, id, { rotation, scale } = {}) {
  const stamp = doc.stamps?.find((s) => s.id === id);
  if (!stamp) return false;
  if ([rotation, scale].some((v) => v !== undefined && !(typeof v === "number" && Number.isFinite(v)))) return false;
  if (rotation !== undefined) {
    const turn = Math.round((((rotation % 360) + 360) % 360) * 10) / 10 % 360;
    if (turn) stamp.rotation = turn; else delete stamp.rotation;
  }
  if (scale !== undefined) {
    const size = Math.round(clamp(scale, kStampSizes.min, kStampSizes.max) * 100) / 100;
    if (size !== 1) stamp.scale = size; else delete stamp.scale;
  }
  return true;
}

export function addLabel(doc, id, text, at) {
  (doc.labels ??= []).push({ id, text, ...onSheet(doc, at) });
}

// A drawn line of two points or more (an outline closed back on its start, three or more);
// false (and nothing added) for fewer.
export function addStroke(doc, id, kind, points, width = 3, closed = false) {
  const kept = points.map((p) => onSheet(doc, p)).map((p) => [p.x, p.y]);
  if (kept.length < (closed ? 3 : 2)) return false;
  (doc.strokes ??= []).push({ id, kind, points: kept, width, ...(closed ? { closed: true } : {}) });
  return true;
}

// The points of a line drawn by hand, in inches: a point nearer than `minStep` to the last one
// kept is dropped (the pointer reports many a pixel), each is rounded to a thousandth of an inch,
// and a long line is thinned evenly to at most kMaxStrokePoints, its ends kept.
export const kMaxStrokePoints = 2000;
export function freehandPoints(points, minStep) {
  const kept = [];
  for (const p of points) {
    if (!Number.isFinite(p?.x) || !Number.isFinite(p?.y)) continue;
    const q = { x: Math.round(p.x * 1000) / 1000, y: Math.round(p.y * 1000) / 1000 };
    const last = kept.at(-1);
    if (last && Math.hypot(q.x - last.x, q.y - last.y) < minStep) continue;
    kept.push(q);
  }
  if (kept.length <= kMaxStrokePoints) return kept;
  const step = (kept.length - 1) / (kMaxStrokePoints - 1);
  return Array.from({ length: kMaxStrokePoints }, (_, i) => kept[Math.round(i * step)]);
}

// Whether a line drawn by hand ends where it began (within `gap` inches), and so closes into an
// area; a short scribble never does.
export function endsAtStart(points, gap) {
  if (points.length < 3) return false;
  const a = points[0], b = points.at(-1);
  const span = Math.max(...points.map((p) => Math.hypot(p.x - a.x, p.y - a.y)));
  return Math.hypot(b.x - a.x, b.y - a.y) <= gap && span > 2 * gap;
}

// The line a drag drew: ended at its start, it closes into an area, its last point (the start
// again) left out; an outline keeps three points or more, so a drag of three stays open, whole.
export function freehandLine(points, gap) {
  if (points.length > 3 && endsAtStart(points, gap)) return { points: points.slice(0, -1), closed: true };
  return { points, closed: false };
}

// Closes a line into an area or opens it again; an outline needs three points or more.
export function setStrokeClosed(doc, id, closed) {
  const stroke = doc.strokes?.find((s) => s.id === id);
  if (!stroke || (closed && (stroke.points?.length ?? 0) < 3)) return false;
  if (closed) stroke.closed = true;
  else delete stroke.closed;
  return true;
}

export function setStrokeKind(doc, id, kind) {
  const stroke = doc.strokes?.find((s) => s.id === id);
  if (!stroke || !kind) return false;
  stroke.kind = kind;
  return true;
}

// How an area (a closed line) is filled: by the creator's style for that very stroke, keyed by its
// id, when the map has one (`fill` false leaves it unfilled, its `color` fills it), else by its
// kind's own colour.
const kAreaFills = { coast: "#e3d7a8", river: "#a9c8e8", road: "#d8c6a4", border: "#e6c3b8" };
export function areaFill(doc, stroke, safe) {
  const styles = doc.creator?.strokeStyles;
  const style = styles && typeof styles === "object" && Object.hasOwn(styles, stroke.id) ? styles[stroke.id] : null;
  if (style?.fill === false) return "none";
  return safe(style?.color, kAreaFills[stroke.kind] ?? "#d9cfa5");
}

// The name the map's flattened picture is kept under among the World's pictures: its own, by the
// map's id, so that saving it again replaces only the map's earlier picture and never an atlas
// picture or another map's of the same name.
const plainName = (text) => String(text ?? "").replace(/[/\\:*?"<>|~]+/g, " ").trim();
export function pictureFileName(doc) {
  return `${plainName(doc.name) || "Untitled map"} (map ${plainName(doc.id) || "without id"}).png`;
}

export function removeMark(doc, list, id) {
  const at = doc[list]?.findIndex((m) => m.id === id) ?? -1;
  if (at < 0) return false;
  doc[list].splice(at, 1);
  if (!doc[list].length) delete doc[list];
  return true;
}
