// Changes to a board as the World file keeps it: cards (nodes) at board places, links (edges)
// between two different cards, groups and strokes left as they are. Every new record gets a fresh
// identifier; a card's default size is the one the board draws it at.
import { newId } from "../../room/ids.js";

export const kCardW = 180;
export const kCardH = 72;
// An entry card is drawn at the size the World reader gives it, with room for the entry's picture.
export const kEntryCardW = 216;
export const kEntryCardH = 112;

function defaultSize(node) {
  if (node.kind === "junction") return [16, 16];
  if (node.kind === "entity") return [kEntryCardW, kEntryCardH];
  return [kCardW, kCardH];
}

export function cardBox(node) {
  const [dw, dh] = defaultSize(node);
  const w = Number.isFinite(node.w) && node.w > 0 ? node.w : dw;
  const h = Number.isFinite(node.h) && node.h > 0 ? node.h : dh;
  const x = Number.isFinite(node.x) ? node.x : 0, y = Number.isFinite(node.y) ? node.y : 0;
  return { minX: x, minY: y, maxX: x + w, maxY: y + h, id: node.id };
}

// The view the board keeps (`pan` as x then y, `zoom`), or null when it keeps none or keeps
// something that is not a place: a board without one is shown whole when it opens.
export function keptView(board) {
  const pan = board?.pan, zoom = board?.zoom;
  const hasPan = Array.isArray(pan) && pan.length === 2 && pan.every(Number.isFinite);
  const hasZoom = Number.isFinite(zoom) && zoom > 0;
  if (!hasPan && !hasZoom) return null;
  return { x: hasPan ? pan[0] : 0, y: hasPan ? pan[1] : 0, k: hasZoom ? zoom : 1 };
}

// Keeps the view the author moved to; false (and nothing changed) when it is the one kept.
export function keepView(board, view) {
  if (![view.x, view.y, view.k].every(Number.isFinite) || !(view.k > 0)) return false;
  const pan = [Math.round(view.x * 100) / 100, Math.round(view.y * 100) / 100];
  const zoom = Math.round(view.k * 10000) / 10000;
  if (Array.isArray(board.pan) && board.pan[0] === pan[0] && board.pan[1] === pan[1] && board.zoom === zoom) return false;
  board.pan = pan;
  board.zoom = zoom;
  return true;
}

export function newBoard(name) {
  return { id: newId(), name, nodes: [], edges: [] };
}

// A note card with its top left corner at `at`.
export function addCard(board, at, text = "") {
  const node = { id: newId(), kind: "note", x: Math.round(at.x), y: Math.round(at.y) };
  if (text) node.text = text;
  (board.nodes ??= []).push(node);
  return node;
}

// A card that stands for an entry of the World (its name and picture are the entry's own), with
// its top left corner at `at`.
export function addEntryCard(board, at, entityId) {
  const node = { id: newId(), kind: "entity", x: Math.round(at.x), y: Math.round(at.y), entityId };
  (board.nodes ??= []).push(node);
  return node;
}

// A free place for a new card: to the right of the cards already on the board, on their top line,
// far enough for words along a link between them.
export function placeAfterCards(board) {
  const boxes = (board.nodes ?? []).map(cardBox);
  if (!boxes.length) return { x: 0, y: 0 };
  return { x: Math.max(...boxes.map((b) => b.maxX)) + 160, y: Math.min(...boxes.map((b) => b.minY)) };
}

export function moveCard(board, id, to) {
  const node = board.nodes?.find((n) => n.id === id);
  if (!node || !Number.isFinite(to.x) || !Number.isFinite(to.y)) return false;
  node.x = Math.round(to.x);
  node.y = Math.round(to.y);
  return true;
}

export function setCardText(board, id, text) {
  const node = board.nodes?.find((n) => n.id === id);
  if (!node || node.kind === "junction") return false;
  if (text) node.text = text;
  else delete node.text;
  return true;
}

// A link from one card to another: refused (null) for a card to itself, a card the board does
// not have, or two cards already linked that way.
export function connect(board, from, to) {
  if (from === to) return null;
  const ids = new Set((board.nodes ?? []).map((n) => n.id));
  if (!ids.has(from) || !ids.has(to)) return null;
  if ((board.edges ?? []).some((e) => e.from === from && e.to === to)) return null;
  const edge = { id: newId(), from, to };
  (board.edges ??= []).push(edge);
  return edge;
}

// Deletes a card with its links and its place in any group.
export function deleteCard(board, id) {
  const before = board.nodes?.length ?? 0;
  board.nodes = (board.nodes ?? []).filter((n) => n.id !== id);
  board.edges = (board.edges ?? []).filter((e) => e.from !== id && e.to !== id);
  for (const g of board.groups ?? []) if (g.nodeIds) g.nodeIds = g.nodeIds.filter((n) => n !== id);
  return before !== board.nodes.length;
}

export function deleteEdge(board, id) {
  board.edges = (board.edges ?? []).filter((e) => e.id !== id);
}

// The words written along a link; none when they are blank.
export function setEdgeLabel(board, id, label) {
  const edge = board.edges?.find((e) => e.id === id);
  if (!edge) return false;
  const words = String(label ?? "").trim();
  if (words) edge.label = words;
  else delete edge.label;
  return true;
}

// The rooms inside a board (the boards that name it as their parent) and the one it lies in.
export function roomsInside(boards, id) {
  return boards.filter((b) => b.experience?.parentBoardId === id);
}
export function parentRoom(boards, board) {
  const parent = board.experience?.parentBoardId;
  return parent ? boards.find((b) => b.id === parent) ?? null : null;
}

// What the board shows: its own content, or that of one of its saved moments.
export function contentOf(board, momentId) {
  const moment = momentId ? board.experience?.moments?.find((m) => m.id === momentId) : null;
  return moment ?? board;
}

// The limits a room keeps for its saved moments: 128 moments, 100,000 cards over all of them, a
// name of 200 characters, a day of the calendar a whole number within ±(2^53 − 1).
export const kMaxMoments = 128;
export const kMaxMomentCards = 100000;
export const kMaxMomentName = 200;
const kMaxDay = Number.MAX_SAFE_INTEGER;

function momentName(name) {
  const text = String(name ?? "").trim();
  if (!text) return { refused: "Give the moment a name first." };
  if ([...text].length > kMaxMomentName) return { refused: `A moment's name is at most ${kMaxMomentName} characters.` };
  return { text };
}

// The point of the story a moment holds for: a day of the World's calendar or one of its events.
export function momentBasis(kind, value) {
  if (kind === "event") {
    const id = String(value ?? "").trim();
    return id ? { basis: { kind: "event", eventId: id } } : { refused: "Choose the event the moment belongs to." };
  }
  const day = typeof value === "number" ? value : Number(String(value ?? "").trim() || NaN);
  if (!Number.isInteger(day) || Math.abs(day) > kMaxDay) return { refused: "The moment's day must be a whole number." };
  return { basis: { kind: "day", day } };
}

// Keeps what the board holds now (cards, links, groups, lines, ground and the room's look) as a
// saved moment of the room, named and tied to `basis`. Answers { moment } or { refused: words }.
export function keepMoment(board, name, basis) {
  const named = momentName(name);
  if (named.refused) return named;
  const moments = board.experience?.moments ?? [];
  if (moments.length >= kMaxMoments) return { refused: `A room keeps at most ${kMaxMoments} moments.` };
  const cards = moments.reduce((sum, m) => sum + (m.nodes?.length ?? 0), 0) + (board.nodes?.length ?? 0);
  if (cards > kMaxMomentCards) return { refused: "The moments of a room hold at most 100,000 cards together." };
  const moment = { id: newId(), name: named.text, basis: structuredClone(basis),
    nodes: structuredClone(board.nodes ?? []), edges: structuredClone(board.edges ?? []) };
  if (board.groups?.length) moment.groups = structuredClone(board.groups);
  if (board.strokes?.length) moment.strokes = structuredClone(board.strokes);
  if (board.ground) moment.ground = structuredClone(board.ground);
  if (board.experience?.identity) moment.identity = structuredClone(board.experience.identity);
  board.experience ??= {};
  (board.experience.moments ??= []).push(moment);
  return { moment };
}

export function renameMoment(board, id, name) {
  const moment = board.experience?.moments?.find((m) => m.id === id);
  const named = momentName(name);
  if (!moment) return { refused: "That moment is no longer on the board." };
  if (named.refused) return named;
  moment.name = named.text;
  return { moment };
}

// Takes a saved moment off the room; a room layer left holding nothing goes with it.
export function deleteMoment(board, id) {
  const moments = board.experience?.moments;
  if (!moments?.some((m) => m.id === id)) return false;
  board.experience.moments = moments.filter((m) => m.id !== id);
  if (!board.experience.moments.length) {
    delete board.experience.moments;
    if (!Object.keys(board.experience).length) delete board.experience;
  }
  return true;
}

// A group's box: around its cards (and inner groups), or a small box at its own place when empty.
export function groupBox(content, group, seen = new Set()) {
  if (seen.has(group.id)) return null;
  seen.add(group.id);
  const boxes = [];
  for (const id of group.nodeIds ?? []) {
    const n = content.nodes?.find((x) => x.id === id);
    if (n) boxes.push(cardBox(n));
  }
  for (const id of group.groupIds ?? []) {
    const g = content.groups?.find((x) => x.id === id);
    const b = g && groupBox(content, g, seen);
    if (b) boxes.push(b);
  }
  if (!boxes.length) return { minX: group.x, minY: group.y, maxX: group.x + 160, maxY: group.y + 60 };
  const pad = 16;
  return { minX: Math.min(...boxes.map((b) => b.minX)) - pad, minY: Math.min(...boxes.map((b) => b.minY)) - pad - 18,
    maxX: Math.max(...boxes.map((b) => b.maxX)) + pad, maxY: Math.max(...boxes.map((b) => b.maxY)) + pad };
}

// The limits the World keeps for drawn lines: a width from 0.5 to 64, 1 to 4096 points of finite
// coordinates within a billion, at most 4096 lines and 262,144 points on one board.
export const kStrokeWidths = { min: 0.5, max: 64 };
export const kStrokePoints = 4096;
export const kBoardStrokes = 4096;
export const kBoardStrokePoints = 262144;
const kCoordinate = 1e9;

// A line drawn by hand through `points` (board places): kept at a tenth of a unit, with points
// closer together than `minStep` dropped and a long line thinned to the limit. Null when nothing
// is left or the board holds as many lines or points as it may.
export function addStroke(board, points, { color = "#333333", width = 3, name = "" } = {}, minStep = 1) {
  const kept = [];
  for (const p of points ?? []) {
    if (!Number.isFinite(p?.x) || !Number.isFinite(p?.y) || Math.abs(p.x) > kCoordinate || Math.abs(p.y) > kCoordinate) continue;
    const q = [Math.round(p.x * 10) / 10, Math.round(p.y * 10) / 10];
    const last = kept.at(-1);
    if (last && Math.hypot(q[0] - last[0], q[1] - last[1]) < minStep) continue;
    kept.push(q);
  }
  if (!kept.length) return null;
  let line = kept;
  if (line.length > kStrokePoints) {
    const step = (line.length - 1) / (kStrokePoints - 1);
    line = Array.from({ length: kStrokePoints }, (_, i) => kept[Math.round(i * step)]);
  }
  const strokes = board.strokes ?? [];
  const total = strokes.reduce((sum, s) => sum + (s.points?.length ?? 0), 0);
  if (strokes.length >= kBoardStrokes || total + line.length > kBoardStrokePoints) return null;
  const stroke = { id: newId(), name: name.trim() ? [...name.trim()].slice(0, 200).join("") : `Line ${strokes.length + 1}`,
    color: /^#[0-9a-fA-F]{6}$/.test(color) ? color : "#333333",
    width: Math.min(kStrokeWidths.max, Math.max(kStrokeWidths.min, Number.isFinite(width) ? width : 3)), points: line };
  (board.strokes ??= []).push(stroke);
  return stroke;
}

export function deleteStroke(board, id) {
  const before = board.strokes?.length ?? 0;
  board.strokes = (board.strokes ?? []).filter((s) => s.id !== id);
  return before !== board.strokes.length;
}

// A group around the cards `nodeIds` (those the board has, each once), named `name`, at the top
// left of its cards. A card belongs to one group at a time: it leaves any group it was in. Null
// without a name, without a card, or past 4096 groups.
export function makeGroup(board, nodeIds, name, note = "") {
  const title = String(name ?? "").trim();
  const known = new Set((board.nodes ?? []).map((n) => n.id));
  const members = [...new Set(nodeIds ?? [])].filter((id) => known.has(id));
  if (!title || !members.length || (board.groups?.length ?? 0) >= 4096) return null;
  for (const g of board.groups ?? []) if (g.nodeIds) g.nodeIds = g.nodeIds.filter((id) => !members.includes(id));
  const boxes = members.map((id) => cardBox(board.nodes.find((n) => n.id === id)));
  const group = { id: newId(), name: [...title].slice(0, 200).join(""), x: Math.min(...boxes.map((b) => b.minX)),
    y: Math.min(...boxes.map((b) => b.minY)), nodeIds: members, groupIds: [], collapsed: false, note: String(note ?? "") };
  (board.groups ??= []).push(group);
  return group;
}

// Takes a group off the board (its cards stay), and out of any group that held it.
export function deleteGroup(board, id) {
  const before = board.groups?.length ?? 0;
  board.groups = (board.groups ?? []).filter((g) => g.id !== id);
  for (const g of board.groups) if (g.groupIds) g.groupIds = g.groupIds.filter((x) => x !== id);
  return before !== board.groups.length;
}
