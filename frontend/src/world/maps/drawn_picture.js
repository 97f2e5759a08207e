// A drawn map saved as a picture: the sheet flattened to one PNG, kept among the World's pictures
// as the map's flattened picture (with its size and a fingerprint of the marks it shows), and
// written where the author chooses.
import { paintDrawing } from "../plate_paint.js";
import { canvasBase64 } from "../plates.js";
import { pictureFileName } from "./drawn_model.js";

const kPixelsPerInch = 150;
const kMaxSide = 4000;
const safeName = (text) => String(text ?? "").replace(/[/\\:*?"<>|]+/g, " ").trim() || "Untitled map";
const startFolder = (worldFile) => String(worldFile).replace(/\/[^/]*$/, "").replace(/\/[^/]*$/, "");

// The marks the picture shows, as a short text that changes whenever one of them does.
export function marksFingerprint(doc) {
  const text = JSON.stringify([doc.widthIn, doc.heightIn, doc.strokes ?? [], doc.stamps ?? [], doc.labels ?? []]);
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193) >>> 0;
  return `fnv1a:${h.toString(16).padStart(8, "0")}`;
}

// The pixel size of the flattened sheet: 150 per inch, the longer side at most 4000.
export function pictureSize(box) {
  const k = Math.min(kPixelsPerInch / 100, kMaxSide / Math.max(box.w, box.h));
  return { w: Math.max(1, Math.round(box.w * k)), h: Math.max(1, Math.round(box.h * k)) };
}

function flatten(drawing) {
  const { w, h } = pictureSize(drawing.box);
  const canvas = document.createElement("canvas");
  canvas.width = w;
  canvas.height = h;
  const g = canvas.getContext("2d");
  g.fillStyle = "#ffffff";
  g.fillRect(0, 0, w, h);
  paintDrawing(g, drawing.group, drawing.box, { x: 0, y: 0, w, h });
  return { base64: canvasBase64(canvas), w, h };
}

// Asks where to save the picture, then keeps and writes it; answers the path, or null when the
// author cancelled. `picture()` gives the sheet as drawn (its marks and box).
export async function saveMapPicture({ session, invoke, branchLabel = null }, mapId, picture) {
  const doc = (session.world.drawnMaps ?? []).find((d) => d.id === mapId);
  if (!doc) return null;
  const file = `${safeName(doc.name)}.png`;
  const folder = startFolder(session.worldFile);
  const path = await invoke("plugin:dialog|save", { options: { title: "Save the map as a picture",
    defaultPath: folder ? `${folder}/${file}` : file, filters: [{ name: "PNG picture", extensions: ["png"] }] } });
  if (!path) return null;
  const drawing = picture();
  if (!drawing) throw "There is nothing drawn here to save.";
  const flat = flatten(drawing);
  const image = await invoke("world_write_map_image", { worldFile: session.worldFile, name: pictureFileName(doc), base64: flat.base64 });
  session.change((world) => {
    const d = (world.drawnMaps ?? []).find((x) => x.id === mapId);
    if (d) d.flattened = { image, fingerprint: marksFingerprint(d), widthPx: flat.w, heightPx: flat.h };
  });
  // The export names the World it was made from: the file must hold it first.
  await session.save();
  await invoke("world_export_picture", { worldFile: session.worldFile, expected: session.world, expectedLabel: branchLabel,
    path, base64: flat.base64 });
  return path;
}
