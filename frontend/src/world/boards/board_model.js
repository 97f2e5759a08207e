// Changes to a board as the World file keeps it: cards (nodes) at board places, links (edges)
// between two different cards, groups and strokes left as they are. Every new record gets a fresh
// identifier; a card's default size is the one the board draws it at.
import { newId } from "../../room/ids.js";

export const kCardW = 180;
export const kCardH = 72;

export function cardBox(node) {
  const w = Number.isFinite(node.w) && node.w > 0 ? node.w : node.kind === "junction" ? 16 : kCardW;
  const h = Number.isFinite(node.h) && node.h > 0 ? node.h : node.kind === "junction" ? 16 : kCardH;
  const x = Number.isFinite(node.x) ? node.x : 0, y = Number.isFinite(node.y) ? node.y : 0;
  return { minX: x, minY: y, maxX: x + w, maxY: y + h, id: node.id };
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
