// A book's design: its active style profile (`styleProfiles`, `activeStyleProfileId`) and the
// print settings the typesetter reads beside it (the trim and margins of
// `exportSettings.print.pageSettings`, the running heads' words). Choosing a built-in design puts
// a copy of it into the book in one step; each adjustment below changes the book in place, the
// profile and the print settings together, so the pages, the EPUB and the saved book agree.
import { newId } from "../room/ids.js";

export const trimSizes = [
  ["5x8", 5, 8, "5 × 8 in (small trade paperback)"],
  ["5.25x8", 5.25, 8, "5.25 × 8 in"],
  ["5.5x8.5", 5.5, 8.5, "5.5 × 8.5 in (digest)"],
  ["6x9", 6, 9, "6 × 9 in (trade paperback)"],
  ["7x10", 7, 10, "7 × 10 in"],
  ["8x10", 8, 10, "8 × 10 in"],
  ["8.5x8.5", 8.5, 8.5, "8.5 × 8.5 in (square)"],
  ["8.5x11", 8.5, 11, "8.5 × 11 in (letter)"],
];

// The faces the program carries for print, so that every one of them embeds.
export const bodyFonts = ["EB Garamond", "Libre Baskerville", "Lora", "Merriweather", "Source Serif 4", "Spectral",
  "PT Serif", "Alegreya", "Vollkorn", "Gelasio", "Newsreader", "Bitter", "Cormorant", "Inter", "Source Sans 3",
  "Work Sans", "Libre Franklin", "Instrument Sans"];
// The faces the program itself carries; every other face of the lists is one of the curated
// families, which go into the book's fonts folder when chosen, so that the typesetter has them.
const builtInFaces = new Set(["Gelasio", "Inter", "Work Sans", "Caveat", "Source Code Pro"]);
export const curatedFontId = (family) => (builtInFaces.has(family) ? null
  : family.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, ""));

// Headings may also take the display and hand-lettered faces.
export const headingFonts = [...bodyFonts, "Playfair Display", "Cinzel", "Cinzel Decorative", "Caveat", "Great Vibes",
  "Pinyon Script", "Parisienne"];

export const chapterNumbers = [["label", "Chapter 1"], ["number", "1"], ["roman", "I"], ["written", "One"],
  ["label_written", "Chapter One"], ["none", "No number"]];

export const openings = [["plain", "Plain first line"], ["drop", "Drop capital"], ["smallcaps", "First words in small capitals"],
  ["drop-smallcaps", "Drop capital and small capitals"]];

export const ornaments = [["", "The scene-break text"], ["dinkus", "Dinkus"], ["asterism", "Asterism"],
  ["fleuron", "Fleuron"], ["flourish", "Flourish"], ["rosette", "Rosette"], ["diamond-rule", "Diamond rule"],
  ["swelled-rule", "Swelled rule"], ["vine", "Vine"]];

export const headWords = [["book_title", "The book's title"], ["author_name", "The author's name"],
  ["chapter_title", "The chapter's title"]];

export const folioPlaces = [["bottom_center", "Foot of the page, centred"], ["bottom_outside", "Foot of the page, outer corner"],
  ["top_outside", "Head of the page, outer corner"]];

// The flip-book animations the print edition can carry in its outer margin, one frame a leaf.
export const flipbooks = [["", "None"], ["butterfly", "A butterfly"], ["racing-car", "A racing car"],
  ["sailing-ship", "A sailing ship"], ["howling-wolf", "A howling wolf"], ["flying-dragon", "A flying dragon"],
  ["rising-rocket", "A rocket"], ["haunted-raven", "A raven"], ["quill-writing", "A quill writing"],
  ["brewing-teacup", "A cup of tea"], ["spinning-globe", "A spinning globe"], ["rising-phoenix", "A phoenix"],
  ["paper-airplane", "A paper plane"], ["baseball-swing", "A baseball swing"], ["swinging-swords", "Crossed swords"],
  ["blooming-flower", "A flower opening"], ["galloping-horse", "A galloping horse"], ["orbiting-planet", "A planet and its moon"],
  ["typewriter-keys", "Typewriter keys"], ["breaching-whale", "A whale"], ["hot-air-balloon", "A hot-air balloon"],
  ["orbiting-shuttle", "A space shuttle"], ["detective-lantern", "A swinging lantern"], ["dancing-ballerina", "A dancer"],
  ["bubbling-cauldron", "A cauldron"], ["opening-spellbook", "A spell book opening"], ["hatching-dinosaur", "A dinosaur hatching"]];

export const flipbookSides = [["right", "Right-hand pages"], ["left", "Left-hand pages"], ["both", "Every page"]];

// How the footnotes are numbered in print and in the e-book, for the whole book: as the text has
// them, one count through the book, or a count afresh in each chapter.
export const noteNumberings = [["", "As written in the text"], ["continuous", "1, 2, 3… through the book"],
  ["per_chapter", "From 1 again in each chapter"]];

// The profile the book is set in: the active one, or the first when the active id names none.
export function activeProfile(book) {
  const profiles = book?.styleProfiles ?? [];
  return profiles.find((p) => p.id === book.activeStyleProfileId) ?? profiles[0] ?? null;
}

export const hasDesign = (book) => activeProfile(book) !== null;

function printSettings(book) {
  book.exportSettings ??= {};
  book.exportSettings.print ??= {};
  return book.exportSettings.print;
}

// The built-in design becomes the book's design: a copy of it, under an id of its own, takes the
// place of the book's copy of that design or else of the active profile (other profiles stay),
// and the print settings take its trim, margins and page furniture.
export function applyDesign(book, design) {
  const chosen = { ...structuredClone(design), id: newId(), isCustom: false };
  const profiles = book.styleProfiles ?? [];
  const replaced = profiles.find((p) => design.builtInKey && p.builtInKey === design.builtInKey) ?? activeProfile(book);
  const at = profiles.indexOf(replaced);
  book.styleProfiles = at < 0 ? [...profiles, chosen] : profiles.map((p, i) => (i === at ? chosen : p));
  book.activeStyleProfileId = chosen.id;
  const print = printSettings(book);
  print.pageSettings = { ...chosen.pageSettings };
  delete print.trimSizeName;
  const furniture = chosen.pageFurniture ?? {};
  if (furniture.showPageNumbers !== undefined) print.includePageNumbers = furniture.showPageNumbers;
  if (furniture.pageNumberPosition !== undefined) print.pageNumberPosition = furniture.pageNumberPosition;
  if (furniture.showRunningHeaders !== undefined) print.includeRunningHeaders = furniture.showRunningHeaders;
  return chosen;
}

// The page settings the print reads; the profile's own are kept the same.
function pages(book) {
  const print = printSettings(book);
  print.pageSettings ??= { ...activeProfile(book).pageSettings };
  return print.pageSettings;
}

function setPages(book, change) {
  Object.assign(pages(book), change);
  Object.assign(activeProfile(book).pageSettings, change);
}

function furniture(book) {
  const profile = activeProfile(book);
  profile.pageFurniture ??= {};
  return profile.pageFurniture;
}

function opening(profile) {
  const drop = profile.dropCap?.enabled === true;
  const small = profile.firstParagraphStyle?.smallCaps === true;
  return drop && small ? "drop-smallcaps" : drop ? "drop" : small ? "smallcaps" : "plain";
}

const round = (n, places = 3) => (Number.isFinite(n) ? Number(n.toFixed(places)) : n);

// What the design screen shows and changes, one entry a control. `get` reads the book's value as
// the control shows it (a text), `set` writes a control's value into the book.
export const adjustments = {
  trim: {
    get: (book) => {
      const p = pages(book);
      return trimSizes.find(([, w, h]) => w === p.trimWidthIn && h === p.trimHeightIn)?.[0] ?? "";
    },
    set: (book, key) => {
      const found = trimSizes.find(([k]) => k === key);
      if (!found) return;
      setPages(book, { trimWidthIn: found[1], trimHeightIn: found[2] });
      printSettings(book).trimSizeName = found[0];
    },
  },
  marginTop: margin("marginTopIn"),
  marginBottom: margin("marginBottomIn"),
  marginInside: margin("marginInsideIn"),
  marginOutside: margin("marginOutsideIn"),
  bodyFont: {
    get: (book) => activeProfile(book).typography.bodyFontFamily,
    set: (book, family) => { activeProfile(book).typography.bodyFontFamily = family; },
  },
  headingFont: {
    get: (book) => activeProfile(book).typography.headingFontFamily,
    set: (book, family) => {
      const profile = activeProfile(book);
      profile.typography.headingFontFamily = family;
      profile.chapterTitleFontFamily = family;
      profile.chapterNumberFontFamily = family;
    },
  },
  bodySize: number((book) => activeProfile(book).typography, "baseFontSizePt", 4, 30),
  lineHeight: number((book) => activeProfile(book).typography, "lineHeightMultiplier", 0.8, 3),
  chapterNumber: {
    get: (book) => {
      const format = activeProfile(book).chapterNumberFormat;
      return chapterNumbers.some(([k]) => k === format) ? format : "label";
    },
    set: (book, format) => { activeProfile(book).chapterNumberFormat = format === "label" ? "numeric" : format; },
  },
  sinkLines: {
    get: (book) => String(activeProfile(book).chapterOpenerSinkLines ?? 0),
    set: (book, text) => {
      const lines = Number(text);
      if (Number.isFinite(lines) && lines >= 0 && lines <= 30) activeProfile(book).chapterOpenerSinkLines = lines;
    },
  },
  opening: {
    get: (book) => opening(activeProfile(book)),
    set: (book, kind) => {
      const profile = activeProfile(book);
      const drop = kind === "drop" || kind === "drop-smallcaps";
      if (drop || profile.dropCap) {
        profile.dropCap = { enabled: drop, lines: profile.dropCap?.lines || 3, style: profile.dropCap?.style || "dropped",
          ...Object.fromEntries(Object.entries(profile.dropCap ?? {}).filter(([k]) => !["enabled", "lines", "style"].includes(k))) };
      }
      profile.firstParagraphStyle = { noIndent: profile.firstParagraphStyle?.noIndent ?? true,
        smallCaps: kind === "smallcaps" || kind === "drop-smallcaps",
        allCapsFirstLine: profile.firstParagraphStyle?.allCapsFirstLine ?? false };
    },
  },
  ornament: {
    get: (book) => activeProfile(book).sceneBreakOrnamentId ?? "",
    set: (book, id) => {
      const profile = activeProfile(book);
      if (id) profile.sceneBreakOrnamentId = id;
      else delete profile.sceneBreakOrnamentId;
    },
  },
  noteNumbering: {
    get: (book) => {
      const value = (activeProfile(book).noteNumbering ?? "").trim();
      return noteNumberings.some(([k]) => k === value) ? value : "";
    },
    set: (book, value) => {
      const profile = activeProfile(book);
      if (noteNumberings.some(([k]) => k === value && k)) profile.noteNumbering = value;
      else delete profile.noteNumbering;
    },
  },
  sceneBreakText: {
    get: (book) => activeProfile(book).sceneBreakGlyph,
    set: (book, text) => { activeProfile(book).sceneBreakGlyph = text; },
  },
  runningHeads: {
    get: (book) => String(furniture(book).showRunningHeaders ?? printSettings(book).includeRunningHeaders ?? false),
    set: (book, shown) => {
      const on = shown === true || shown === "true";
      furniture(book).showRunningHeaders = on;
      printSettings(book).includeRunningHeaders = on;
    },
  },
  headLeft: words("runningHeaderLeft", "book_title"),
  headRight: words("runningHeaderRight", "chapter_title"),
  folios: {
    get: (book) => String(furniture(book).showPageNumbers ?? printSettings(book).includePageNumbers ?? true),
    set: (book, shown) => {
      const on = shown === true || shown === "true";
      furniture(book).showPageNumbers = on;
      printSettings(book).includePageNumbers = on;
    },
  },
  flipbook: {
    get: (book) => printSettings(book).flipbookAnimation?.preset ?? "",
    set: (book, preset) => {
      const print = printSettings(book);
      if (!preset) { delete print.flipbookAnimation; return; }
      if (!flipbooks.some(([k]) => k === preset)) return;
      // A new animation stays off the chapter openings and the front and back matter.
      print.flipbookAnimation = { placement: "right", hideOnChapterOpeners: true, hideOnFrontAndBackMatter: true,
        ...print.flipbookAnimation, preset };
    },
  },
  flipbookSide: {
    get: (book) => printSettings(book).flipbookAnimation?.placement ?? "right",
    set: (book, side) => {
      const animation = printSettings(book).flipbookAnimation;
      if (animation && flipbookSides.some(([k]) => k === side)) animation.placement = side;
    },
  },
  folioPlace: {
    get: (book) => furniture(book).pageNumberPosition ?? printSettings(book).pageNumberPosition ?? "bottom_center",
    set: (book, place) => {
      if (!folioPlaces.some(([k]) => k === place)) return;
      furniture(book).pageNumberPosition = place;
      printSettings(book).pageNumberPosition = place;
    },
  },
};

function margin(key) {
  return {
    get: (book) => String(round(pages(book)[key])),
    set: (book, text) => {
      const inches = Number(text);
      if (Number.isFinite(inches) && inches >= 0 && inches <= 3) setPages(book, { [key]: inches });
    },
  };
}

function number(record, key, least, most) {
  return {
    get: (book) => String(round(record(book)[key], 2)),
    set: (book, text) => {
      const value = Number(text);
      if (Number.isFinite(value) && value >= least && value <= most) record(book)[key] = value;
    },
  };
}

function words(key, fallback) {
  return {
    get: (book) => printSettings(book)[key] ?? (key === "runningHeaderLeft" ? printSettings(book).runningHeaderContent : null) ?? fallback,
    set: (book, word) => { if (headWords.some(([k]) => k === word)) printSettings(book)[key] = word; },
  };
}

// Marks the profile as the author's own once it differs from the built-in design it came from.
export function adjust(book, name, value) {
  const entry = adjustments[name];
  if (!entry || !hasDesign(book)) return false;
  const before = entry.get(book);
  entry.set(book, value);
  const changed = entry.get(book) !== before;
  if (changed) activeProfile(book).isCustom = true;
  return changed;
}

// A short book to show a design with when the author's has no chapter with text yet.
export function specimenSections() {
  const paragraph = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  return [{ kind: "chapter", id: "design-specimen-1", title: "The Harbour", labels: [], nodes: [
    paragraph("design-specimen-p1", "The boats came in before the light, one after another, their lamps swinging low over the water. Nobody on the quay said a word until the last of them was tied up and the nets were ashore."),
    paragraph("design-specimen-p2", "Then the talk began, as it always did, with the weather and the price of fish, and only later, when the tea had gone round twice, with the thing they had all seen out past the point."),
    { kind: "sceneBreak", id: "design-specimen-b1" },
    paragraph("design-specimen-p3", "By noon the story had reached the top of the town, and by evening it had grown a second head and a tail. Mara heard it from her grandmother, who had it from the baker, who had been nowhere near the sea."),
    paragraph("design-specimen-p4", "She went down to the harbour at dusk to see for herself. The water was flat and grey and keeping its secrets, and the gulls were quarrelling over nothing, as gulls do."),
  ] }];
}

// The book as a thumbnail shows it: the design applied to a copy that holds the first chapter
// with text (or the specimen), so that each design is typeset from a few pages only.
export function thumbnailBook(book, design) {
  const copy = structuredClone({ ...book, sections: [] });
  const chapter = firstChapter(book);
  copy.sections = chapter && chapter.nodes?.length ? [structuredClone(chapter)] : specimenSections();
  applyDesign(copy, design);
  return copy;
}

// The first chapter in reading order, parts and volumes opened.
export function firstChapter(book) {
  const walk = (sections) => {
    for (const s of sections ?? []) {
      if (s.kind === "chapter") return s;
      const inner = walk(s.children ?? s.sections ?? s.chapters);
      if (inner) return inner;
    }
    return null;
  };
  return walk(book?.sections);
}
