// A drawing of the World as its view shows it (the marks of a drawn or studio map, the cards and
// links of a board) painted onto a plate's canvas. The views draw in SVG; a plate is a PNG, so
// the few shapes they use are painted again here by the canvas itself, which keeps the canvas
// readable (a picture of SVG drawn onto a canvas may leave it unreadable in this web view).

// The transform attribute of a group as a DOMMatrix (translate, rotate, scale and matrix).
function matrixOf(text) {
  let m = new DOMMatrix();
  for (const [, name, args] of String(text ?? "").matchAll(/(\w+)\s*\(([^)]*)\)/g)) {
    const v = args.split(/[\s,]+/).filter(Boolean).map(Number);
    if (v.some((x) => !Number.isFinite(x))) continue;
    if (name === "translate") m = m.translate(v[0] ?? 0, v[1] ?? 0);
    else if (name === "scale") m = m.scale(v[0] ?? 1, v[1] ?? v[0] ?? 1);
    else if (name === "rotate") m = m.rotate(v[0] ?? 0);
    else if (name === "matrix" && v.length === 6) m = m.multiply(new DOMMatrix(v));
  }
  return m;
}

// An attribute the shape leaves out takes the fallback (Number of no text would be 0, and a shape
// without `fill-opacity` was painted transparent).
const attr = (node, name, fallback = 0) => {
  const text = node.getAttribute(name);
  const v = text === null || text.trim() === "" ? NaN : Number(text);
  return Number.isFinite(v) ? v : fallback;
};

// The text's font family: one of the generic families the views draw with, else the serif.
const kFamilies = new Set(["serif", "sans-serif", "cursive", "monospace"]);
const textFamily = (node) => (kFamilies.has(node.getAttribute("font-family")) ? node.getAttribute("font-family") : "serif");

function pointsOf(node) {
  const v = String(node.getAttribute("points") ?? "").split(/[\s,]+/).filter(Boolean).map(Number);
  const out = [];
  for (let i = 0; i + 1 < v.length; i += 2) if (Number.isFinite(v[i]) && Number.isFinite(v[i + 1])) out.push([v[i], v[i + 1]]);
  return out;
}

function outline(node) {
  const path = new Path2D();
  switch (node.localName) {
    case "rect": {
      const x = attr(node, "x"), y = attr(node, "y"), w = attr(node, "width"), h = attr(node, "height");
      const r = Math.min(attr(node, "rx"), w / 2, h / 2);
      if (r > 0 && path.roundRect) path.roundRect(x, y, w, h, r); else path.rect(x, y, w, h);
      return path;
    }
    case "circle":
      path.arc(attr(node, "cx"), attr(node, "cy"), Math.max(0, attr(node, "r")), 0, Math.PI * 2);
      return path;
    case "ellipse":
      path.ellipse(attr(node, "cx"), attr(node, "cy"), Math.max(0, attr(node, "rx")), Math.max(0, attr(node, "ry")), 0, 0, Math.PI * 2);
      return path;
    case "line":
      path.moveTo(attr(node, "x1"), attr(node, "y1"));
      path.lineTo(attr(node, "x2"), attr(node, "y2"));
      return path;
    case "polygon":
    case "polyline": {
      const pts = pointsOf(node);
      pts.forEach(([x, y], i) => (i ? path.lineTo(x, y) : path.moveTo(x, y)));
      if (node.localName === "polygon" && pts.length) path.closePath();
      return path;
    }
    case "path":
      try { return new Path2D(node.getAttribute("d") ?? ""); } catch { return null; }
    default:
      return null;
  }
}

// Paints `node` and what it holds; shapes keep their own fill, stroke and opacity attributes.
function paint(g, node) {
  if (!(node instanceof Element)) return;
  const name = node.localName;
  if (name === "title" || name === "defs" || name === "marker" || node.getAttribute("display") === "none") return;
  g.save();
  if (node.hasAttribute("transform")) {
    const m = matrixOf(node.getAttribute("transform"));
    g.transform(m.a, m.b, m.c, m.d, m.e, m.f);
  }
  const fill = node.getAttribute("fill");
  const stroke = node.getAttribute("stroke");
  const fillOpacity = attr(node, "fill-opacity", 1);
  if (name === "g") {
    for (const child of node.children) paint(g, child);
  } else if (name === "text") {
    // Text is set at its size on the plate, not drawn small and magnified: glyphs drawn at a
    // few units and scaled up come out unevenly spaced.
    const m = g.getTransform();
    const scale = Math.hypot(m.a, m.b) || 1;
    const at = m.transformPoint(new DOMPoint(attr(node, "x"), attr(node, "y")));
    g.setTransform(m.a / scale, m.b / scale, m.c / scale, m.d / scale, at.x, at.y);
    const size = attr(node, "font-size", 16) * scale;
    g.font = `${node.getAttribute("font-weight") === "bold" ? "bold " : ""}${size}px ${textFamily(node)}`;
    g.textAlign = { middle: "center", end: "right" }[node.getAttribute("text-anchor")] ?? "left";
    g.textBaseline = "alphabetic";
    g.fillStyle = fill && fill !== "none" ? fill : "#2b2118";
    g.fillText(node.textContent ?? "", 0, 0);
  } else {
    const path = outline(node);
    if (path) {
      const filled = name !== "line" && fill !== "none" && !(name === "polyline" && fill == null);
      if (filled) {
        g.globalAlpha = fillOpacity;
        g.fillStyle = fill ?? "#000000";
        g.fill(path);
        g.globalAlpha = 1;
      }
      if (stroke && stroke !== "none") {
        g.strokeStyle = stroke;
        g.lineWidth = attr(node, "stroke-width", 1);
        const dashes = String(node.getAttribute("stroke-dasharray") ?? "").split(/[\s,]+/).filter(Boolean).map(Number);
        g.setLineDash(dashes.every(Number.isFinite) ? dashes : []);
        g.lineCap = node.getAttribute("stroke-linecap") === "round" ? "round" : "butt";
        g.stroke(path);
      }
    }
  }
  g.restore();
}

// Paints the drawing's group (its own transform, the view's pan and zoom, left out) so that the
// box { x, y, w, h } of the drawing fills the frame { x, y, w, h } of the canvas, kept in shape.
export function paintDrawing(g, group, box, frame) {
  const scale = Math.min(frame.w / box.w, frame.h / box.h);
  const ox = frame.x + (frame.w - box.w * scale) / 2, oy = frame.y + (frame.h - box.h * scale) / 2;
  g.save();
  g.beginPath();
  g.rect(frame.x, frame.y, frame.w, frame.h);
  g.clip();
  g.translate(ox, oy);
  g.scale(scale, scale);
  g.translate(-box.x, -box.y);
  for (const child of group.children) paint(g, child);
  g.restore();
  return { x: ox, y: oy, w: box.w * scale, h: box.h * scale };
}
