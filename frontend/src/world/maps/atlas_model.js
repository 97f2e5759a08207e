// Changes to an atlas map as the World file keeps it: every place is a fraction of the picture
// (0 to 1 across and down), every new mark gets a fresh identifier, and a mark lies on a layer
// only when that layer exists.
import { newId } from "../../room/ids.js";

export const kRouteColour = "#b5452f";
export const kRegionColour = "#3a7ca5";

const clamp01 = (v) => Math.min(1, Math.max(0, Number.isFinite(v) ? v : 0));
const point = (p) => ({ x: clamp01(p.x), y: clamp01(p.y) });

// The size the map is drawn at: the picture's own when the World knows it, else a 16:10 sheet.
export function drawingSize(map) {
  const w = map.width > 0 ? map.width : 1600;
  const h = map.height > 0 ? map.height : map.width > 0 ? Math.round(map.width * 0.625) : 1000;
  return { w, h };
}

function onLayer(map, record, layer) {
  if (layer && (map.layers ?? []).some((l) => l.id === layer)) record.layer = layer;
  return record;
}

export function addPin(map, at, { label = "", layer = null, entity = null } = {}) {
  const pin = onLayer(map, { id: newId(), ...point(at) }, layer);
  if (label) pin.label = label;
  if (entity) pin.entity = entity;
  (map.pins ??= []).push(pin);
  return pin;
}

export function movePin(map, id, to) {
  const pin = map.pins?.find((p) => p.id === id);
  if (!pin) return false;
  Object.assign(pin, point(to));
  return true;
}

export function deletePin(map, id) {
  const before = map.pins?.length ?? 0;
  map.pins = (map.pins ?? []).filter((p) => p.id !== id);
  if (!map.pins.length) delete map.pins;
  return before !== (map.pins?.length ?? 0);
}

// A route of at least two points, or a region of at least three; null when there are too few.
export function addRoute(map, points, { name = "", layer = null } = {}) {
  if (points.length < 2) return null;
  const route = onLayer(map, { id: newId(), points: points.map(point), color: kRouteColour }, layer);
  if (name) route.name = name;
  (map.routes ??= []).push(route);
  return route;
}

export function addRegion(map, points, { name = "", layer = null } = {}) {
  if (points.length < 3) return null;
  const region = onLayer(map, { id: newId(), points: points.map(point), color: kRegionColour, fillOpacity: 0.25 }, layer);
  if (name) region.name = name;
  (map.regions ??= []).push(region);
  return region;
}

export function addLayer(map, name) {
  const layer = { id: newId(), name };
  (map.layers ??= []).push(layer);
  return layer;
}

// Shows or hides a layer; `hidden` is kept only while true, as the file writes it.
export function setLayerHidden(map, id, hidden) {
  const layer = map.layers?.find((l) => l.id === id);
  if (!layer) return;
  if (hidden) layer.hidden = true;
  else delete layer.hidden;
}

// Whether a mark is shown: it lies on no layer, on a layer the map does not have, or on a shown one.
export function isShown(map, mark) {
  if (!mark.layer) return true;
  const layer = map.layers?.find((l) => l.id === mark.layer);
  return !layer || !layer.hidden;
}

// The map's distance per unit of the drawing (null without a usable scale).
export function distancePerUnit(map) {
  const s = map.scaleCalibration;
  if (!s || !s.start || !s.end || !(s.distance > 0)) return null;
  const { w, h } = drawingSize(map);
  const span = Math.hypot((s.end.x - s.start.x) * w, (s.end.y - s.start.y) * h);
  return span > 0 ? { per: s.distance / span, unit: s.unit || "" } : null;
}

export function setScale(map, start, end, distance, unit) {
  if (!(distance > 0) || (start.x === end.x && start.y === end.y)) return false;
  map.scaleCalibration = { start: point(start), end: point(end), distance };
  if (unit) map.scaleCalibration.unit = unit;
  return true;
}

// The length of a line of fractional points in the map's distance, or null without a scale.
export function lineLength(map, points) {
  const scale = distancePerUnit(map);
  if (!scale) return null;
  const { w, h } = drawingSize(map);
  let units = 0;
  for (let i = 1; i < points.length; i++)
    units += Math.hypot((points[i].x - points[i - 1].x) * w, (points[i].y - points[i - 1].y) * h);
  return { distance: units * scale.per, unit: scale.unit };
}

// "12.5 leagues", "300 miles".
export function distanceWords({ distance, unit }) {
  const shown = distance >= 100 ? Math.round(distance) : Math.round(distance * 10) / 10;
  return unit ? `${shown} ${unit}` : `${shown}`;
}
