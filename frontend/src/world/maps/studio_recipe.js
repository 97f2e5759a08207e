// A studio map made from its recipe: what it shows, its theme, size, where the water lies, how
// full it is and a seed; the same recipe always makes the same map. Also the studio map's own
// style (its name, two typefaces, nine colours and four switches), and the features an author adds.
// Every place is kept within the map, as the World's checks require.

export const kMapKinds = [["realm", "A realm"], ["city", "A city"], ["village", "A village"], ["dungeon", "A dungeon"],
  ["cave", "A cave"], ["glade", "A glade"], ["dwelling", "A dwelling"]];
export const kThemes = [["vellum", "Vellum"], ["northern", "Northern"], ["gothic", "Gothic"], ["folklore", "Folklore"],
  ["imperial", "Imperial"], ["modern", "Modern"], ["futuristic", "Futuristic"], ["blueprint", "Blueprint"], ["minimal", "Minimal"]];
export const kSizes = [["small", "Small"], ["medium", "Medium"], ["large", "Large"]];
export const kWaters = [["coast", "By the sea"], ["island", "An island"], ["inland", "Inland, with a lake"]];
export const kFonts = [["newsreader", "Newsreader"], ["lora", "Lora"], ["cormorant", "Cormorant"], ["fraunces", "Fraunces"],
  ["manrope", "Manrope"], ["space-grotesk", "Space Grotesk"], ["spline-sans-mono", "Spline Sans Mono"]];
export const kPaletteKeys = [["paper", "Paper"], ["land", "Land"], ["ink", "Ink"], ["muted", "Faint lines"], ["water", "Water"],
  ["waterLine", "Lines on water"], ["forest", "Forest"], ["roof", "Roofs"], ["accent", "Landmarks"]];
export const kStyleSwitches = [["showCompass", "A compass"], ["showRegionOutlines", "Region outlines"],
  ["paperTexture", "Paper texture"], ["showFrame", "A frame"]];
// The features an author adds, by the shape they are drawn with.
export const kAddedKinds = [["settlement", "A settlement", "point"], ["landmark", "A landmark", "point"], ["mountain", "A mountain", "point"],
  ["road", "A road", "line"], ["river", "A river", "line"], ["wall", "A wall", "line"], ["door", "A door", "point"], ["stairs", "Stairs", "point"],
  ["forest", "A forest", "polygon"], ["water", "A lake", "polygon"], ["region", "A region", "polygon"], ["building", "A building", "polygon"]];
export const kStyleNameLimit = 80;

const kSide = { small: 800, medium: 1200, large: 1600 };
const kSyllables = ["ash", "bar", "crow", "dun", "el", "fen", "gar", "hol", "ivy", "kel", "lin", "mor", "nor", "oak", "pen", "rav", "stan", "thorn", "vale", "wick"];

export const kindWords = (kind) => kAddedKinds.find(([k]) => k === kind)?.[1] ?? "A feature";
export const shapeOf = (kind) => kAddedKinds.find(([k]) => k === kind)?.[2] ?? "point";

// A repeatable stream of numbers in [0, 1) from the seed's text.
function stream(seed) {
  let h = 0x811c9dc5;
  for (const c of String(seed)) h = Math.imul(h ^ c.codePointAt(0), 0x01000193) >>> 0;
  let a = h || 1;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const round = (v) => Math.round(v * 10) / 10;
const within = (w, h) => ([x, y]) => [round(Math.min(w, Math.max(0, x))), round(Math.min(h, Math.max(0, y)))];

// A rough ring of points around (cx, cy).
function blob(random, cx, cy, rx, ry, n, w, h) {
  const keep = within(w, h);
  return Array.from({ length: n }, (_, i) => {
    const a = (i / n) * Math.PI * 2, r = 0.75 + random() * 0.35;
    return keep([cx + Math.cos(a) * rx * r, cy + Math.sin(a) * ry * r]);
  });
}

function placeName(random) {
  const a = kSyllables[Math.floor(random() * kSyllables.length)], b = kSyllables[Math.floor(random() * kSyllables.length)];
  const name = a === b ? a : a + b;
  return name[0].toUpperCase() + name.slice(1);
}

// What is wrong with a recipe, in words ("" when nothing).
// Unicode White_Space, as the World tells a blank seed (not JS trim, which takes U+FEFF and leaves U+0085).
const kBlank = /^[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]*$/u;

export function recipeProblem({ seed, density }) {
  const text = String(seed ?? "");
  if (kBlank.test(text)) return "Give the map a seed: any word makes the same map every time.";
  if ([...text].length > 256) return "A seed holds at most 256 letters.";
  if (!(Number.isFinite(density) && density >= 0 && density <= 1)) return "How full the map is lies between 0 and 1.";
  return "";
}

// The studio map the recipe makes.
export function studioFromRecipe({ kind = "realm", theme = "vellum", size = "medium", water = "coast", seed, density = 0.5 }) {
  const random = stream(`${seed}|${kind}|${size}|${water}|${density}`);
  const w = kSide[size] ?? 1200, h = Math.round(w * 0.7);
  const keep = within(w, h);
  const features = [];
  let n = 0;
  const add = (feature) => { n += 1; features.push({ id: `g${n}`, ...feature }); };
  if (water === "island") {
    add({ kind: "water", geometry: { type: "polygon", points: [[0, 0], [w, 0], [w, h], [0, h]] } });
    add({ kind: "land", geometry: { type: "polygon", points: blob(random, w / 2, h / 2, w * 0.38, h * 0.36, 18, w, h) } });
  } else if (water === "coast") {
    add({ kind: "land", geometry: { type: "polygon", points: [[0, 0], [w, 0], [w, h], [0, h]] } });
    const shore = Array.from({ length: 9 }, (_, i) => keep([w * (0.62 + random() * 0.12), (h * i) / 8]));
    add({ kind: "water", name: "The sea", geometry: { type: "polygon", points: [...shore, [w, h], [w, 0]] } });
  } else {
    add({ kind: "land", geometry: { type: "polygon", points: [[0, 0], [w, 0], [w, h], [0, h]] } });
    add({ kind: "water", name: "The lake", geometry: { type: "polygon", points: blob(random, w * 0.6, h * 0.45, w * 0.12, h * 0.1, 10, w, h) } });
  }
  add({ kind: "river", geometry: { type: "line", points: Array.from({ length: 6 }, (_, i) => keep([w * (0.1 + i * 0.11), h * (0.2 + random() * 0.5)])) } });
  const count = 2 + Math.round(density * 6);
  for (let i = 0; i < count; i += 1) {
    const cx = w * (0.15 + random() * 0.45), cy = h * (0.15 + random() * 0.7);
    add({ kind: "forest", geometry: { type: "polygon", points: blob(random, cx, cy, w * 0.05, h * 0.05, 7, w, h) } });
  }
  for (let i = 0; i < count; i += 1) {
    add({ kind: "mountain", geometry: { type: "point", point: keep([w * (0.15 + random() * 0.45), h * (0.1 + random() * 0.8)]) } });
  }
  const towns = 1 + Math.round(density * 4);
  const places = [];
  for (let i = 0; i < towns; i += 1) {
    const at = keep([w * (0.2 + random() * 0.4), h * (0.2 + random() * 0.6)]);
    places.push(at);
    add({ kind: "settlement", name: placeName(random), geometry: { type: "point", point: at } });
  }
  if (places.length > 1) add({ kind: "road", geometry: { type: "line", points: places } });
  return { version: 1, generatorVersion: 1, kind, theme, width: w, height: h,
    recipe: { seed: String(seed), size, water, density }, features };
}

// The colours a theme starts a custom style with.
export function themePalette(theme) {
  const dark = theme === "gothic" || theme === "futuristic" || theme === "blueprint";
  return dark
    ? { paper: "#1f2a3a", land: "#2f3d52", ink: "#e8edf3", muted: "#8a9bb0", water: "#16324f", waterLine: "#6fa3d6", forest: "#2e5a46", roof: "#c9a66b", accent: "#e0604f" }
    : { paper: "#f3ecd8", land: "#d9cfa5", ink: "#2b2118", muted: "#8a7a5c", water: "#8fb8d8", waterLine: "#5b8fc0", forest: "#6f9a5a", roof: "#b5452f", accent: "#7a2e2e" };
}

const kColour = /^#[0-9A-Fa-f]{6}$/;

// A custom style as the author set it, or the words of what is wrong with it.
export function customStyle({ name, font, titleFont, colors, switches = {} }) {
  if ([...String(name ?? "")].length > kStyleNameLimit) return { problem: `A style's name holds at most ${kStyleNameLimit} letters.` };
  for (const [key, words] of kPaletteKeys) {
    if (!kColour.test(colors?.[key] ?? "")) return { problem: `${words} needs a colour.` };
  }
  const style = { name: String(name ?? ""), font, titleFont, colors: Object.fromEntries(kPaletteKeys.map(([key]) => [key, colors[key]])) };
  for (const [key] of kStyleSwitches) if (typeof switches[key] === "boolean") style[key] = switches[key];
  return { style };
}

// A feature the author adds, of KIND, drawn through POINTS (map units, kept within the map), on
// FLOOR (the floor shown) of a map with floors; null when there are too few points for its shape.
export function addedFeature(studio, id, kind, points, name = "", floor = studio.activeFloor ?? 0) {
  const keep = within(studio.width, studio.height);
  const kept = points.map(keep);
  const shape = shapeOf(kind);
  const needed = { point: 1, line: 2, polygon: 3 }[shape];
  if (kept.length < needed) return null;
  const geometry = shape === "point" ? { type: "point", point: kept[0] } : { type: shape, points: kept };
  const feature = { id, kind, geometry };
  if (name) feature.name = name;
  if (Array.isArray(studio.floors) && studio.floors.length) feature.floor = Math.min(Math.max(0, floor), studio.floors.length - 1);
  return feature;
}
