// Drawing the World's maps and boards. The records' colours, picture names and texts are free
// text as the World file holds them: a colour reaches the page only when it is a plain hex colour
// (otherwise the mark's own default is drawn), every text only as a text node, and nothing is ever
// given to the page as markup.
import { el as html } from "./dom.js";

// An HTML element: attributes through setAttribute, children as nodes or text nodes.
export { html };

const SVG_NS = "http://www.w3.org/2000/svg";

const kHexColour = /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/;

// `text` when it is "#rgb", "#rrggbb" or "#rrggbbaa"; `fallback` otherwise.
export function safeColour(text, fallback) {
  return typeof text === "string" && kHexColour.test(text) ? text : fallback;
}

// A finite number, or `fallback`.
export function num(value, fallback = 0) {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

// An SVG element. Attribute values must be numbers or words the drawing code chose (checked
// colours included); texts are added as text nodes.
export function svg(tag, attrs = {}, ...texts) {
  const node = document.createElementNS(SVG_NS, tag);
  for (const [key, value] of Object.entries(attrs)) {
    if (value === undefined || value === null || value === false) continue;
    if (key.startsWith("on") && typeof value === "function") node.addEventListener(key.slice(2), value);
    else node.setAttribute(key, typeof value === "number" ? String(round(value)) : String(value));
  }
  for (const text of texts) if (text !== undefined && text !== null && text !== "") node.append(document.createTextNode(String(text)));
  return node;
}


// A list of points as the `points` attribute of a polyline or polygon.
export function pointList(points) {
  return points.map(([x, y]) => `${round(x)},${round(y)}`).join(" ");
}

function round(value) {
  return Number.isFinite(value) ? Math.round(value * 100) / 100 : 0;
}

// The back end, as the World screen's window offers it (a test may hand the session its own).
export function backEnd(session) {
  const bridge = globalThis.window?.__SORVEL__;
  return session.invoke ?? bridge?.invoke?.bind(bridge)
    ?? (() => Promise.reject(new Error("Sorvel's window is not there to read pictures.")));
}

// A labelled form control.
export function labelled(label, control) {
  return html("label", { class: "map-field" }, html("span", {}, label), control);
}

// Asks the World screen to open an entry of the encyclopedia: a "world-open" event from `from`
// (the World screen shows the section and target it names), and the session's own opener when it
// has one.
export function requestEntry(from, session, entityId) {
  if (!entityId) return;
  from.dispatchEvent(new CustomEvent("world-open", { bubbles: true, detail: { section: "Encyclopedia", target: entityId } }));
  session.openEntry?.(entityId);
}

const statusKinds = ["info", "ok", "good", "bad", "warn"];

// A one-line status under a screen, in words. Only its kind changes: a class of the line's own
// (the drawn map's, which keeps the line two rows tall so the sheet never moves) stays.
export function say(line, text, kind = "info") {
  line.textContent = text;
  line.classList.remove(...statusKinds, line.dataset.statusKind ?? "info");
  line.classList.add("status", kind);
  line.dataset.statusKind = kind;
}

// Tells the window's tests where a drawing lies on the page ("left,top,right,bottom"), under
// the body's `data-KEY`.
export function reportBox(key, node) {
  const r = node.getBoundingClientRect?.();
  if (r && r.width) document.body.dataset[key] = [r.left, r.top, r.right, r.bottom].map(Math.round).join(",");
}

// Runs `fn` once the page has laid out what was just added (at once where there is no layout).
export function afterLayout(fn) {
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => fn());
  else fn();
}

// Replaces a node's children with those given, passing over the ones left out (null, false).
// A control inside that had the keyboard, and has an id, has it again afterwards.
export function fill(node, ...children) {
  const active = typeof document !== "undefined" ? document.activeElement : null;
  const had = active && active !== node && node.contains(active) && active.id ? active.id : "";
  keepChildren(node, children.flat().filter((c) => c !== null && c !== undefined && c !== false && c !== "")
    .map((c) => (typeof c === "object" ? c : node.ownerDocument.createTextNode(String(c)))));
  if (had && !node.contains(document.activeElement)) [...node.querySelectorAll("[id]")].find((c) => c.id === had)?.focus();
}

// Makes `children` the node's children, in order, moving only those not already in place: a
// child given again stays where it is, so a long list drawn again after one change is laid out
// again only where it changed.
export function keepChildren(node, children) {
  const wanted = new Set(children);
  let at = node.firstChild;
  for (const child of children) {
    while (at && !wanted.has(at)) { const next = at.nextSibling; at.remove(); at = next; }
    if (child === at) { at = at.nextSibling; continue; }
    node.insertBefore(child, at);
  }
  while (at) { const next = at.nextSibling; at.remove(); at = next; }
}
