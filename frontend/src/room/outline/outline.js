// The book's outline as the binder shows it: sections in reading order, volumes holding their
// own; moving, adding and removing sections in place in the book's lists.
import { newId } from "../ids.js";
import { words } from "../editor/blocks.js";

export const sectionKinds = ["chapter", "Part", "Volume", "front_matter", "back_matter"];
export const hasText = (section) => Array.isArray(section.nodes);

export function sectionTitle(section) {
  if (section.title || section.displayName) return section.title || section.displayName;
  if (section.role) return words(section.role);
  // A chapter known by its number alone is called by it, as its heading prints it.
  if (knownByNumber(section)) return `Chapter ${section.chapterNumber}`;
  return section.kind === "chapter" ? "Untitled chapter" : "Untitled";
}

// A chapter with no title of its own, named by its number ("Chapter 3").
export const knownByNumber = (section) =>
  section.kind === "chapter" && !section.title && !section.displayName && !section.role &&
  Boolean(section.chapterNumber) && section.numbered !== false;

// The label and the title as the binder and the room's head show them, the number said once.
export function sectionHeading(section) {
  return knownByNumber(section) ? sectionLabel(section) : `${sectionLabel(section)}: ${sectionTitle(section)}`;
}

export function sectionLabel(section) {
  const kind = { front_matter: "Front matter", back_matter: "Back matter", chapter: "Chapter" }[section.kind] || section.kind;
  const number = section.kind === "chapter" && section.chapterNumber ? ` ${section.chapterNumber}` : "";
  return `${kind}${number}`;
}

// Every section with the list that holds it, in reading order.
export function flatten(sections, depth = 0, out = []) {
  sections.forEach((section, index) => {
    out.push({ section, list: sections, index, depth });
    if (section.kind === "Volume") flatten(section.sections || [], depth + 1, out);
  });
  return out;
}

export function newSection(kind) {
  const id = newId();
  switch (kind) {
    case "chapter": return { kind, id, title: "New chapter", nodes: [] };
    case "Part": return { kind, id, title: "New part" };
    case "Volume": return { kind, id, title: "New volume", sections: [] };
    case "front_matter": return { kind, id, role: "dedication", nodes: [] };
    default: return { kind: "back_matter", id, role: "acknowledgements", nodes: [] };
  }
}

// Moves a section one place up or down in reading order: within its list, into a volume it
// meets, or out of the volume at its ends. Returns false when it cannot go further.
export function moveSection(book, section, delta) {
  const entries = flatten(book.sections);
  const at = entries.findIndex((e) => e.section === section);
  if (at < 0) return false;
  const { list, index } = entries[at];
  const target = index + delta;
  if (target >= 0 && target < list.length) {
    list.splice(index, 1);
    list.splice(target, 0, section);
    return true;
  }
  // At an end of a volume: step out of it, next to the volume.
  const owner = entries.find((e) => e.section.kind === "Volume" && e.section.sections === list);
  if (!owner) return false;
  list.splice(index, 1);
  owner.list.splice(owner.index + (delta > 0 ? 1 : 0), 0, section);
  return true;
}

// Puts `section` just before `target` (a drop in the binder).
export function placeBefore(book, section, target) {
  if (section === target || (section.kind === "Volume" && flatten(section.sections || []).some((e) => e.section === target))) return false;
  const from = flatten(book.sections).find((e) => e.section === section);
  from.list.splice(from.index, 1);
  const to = flatten(book.sections).find((e) => e.section === target);
  to.list.splice(to.index, 0, section);
  return true;
}

export function removeSection(book, section) {
  const entry = flatten(book.sections).find((e) => e.section === section);
  if (entry) entry.list.splice(entry.index, 1);
}

// Words as the book's counts take them everywhere (the shelf, the drafts, the room): the pieces
// of text between white space, each text of a block counted by itself.
const kWhite = /[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+/u;
export function countWords(text) {
  let n = 0;
  for (const piece of String(text).split(kWhite)) if (piece) n++;
  return n;
}

const runsText = (runs) => (runs || []).map((r) => r.text ?? "").join("");
const texts = (list, key) => (list || []).map((item) => (key ? item?.[key] : item)).filter((t) => typeof t === "string");
const figureTexts = (figures) => (figures || []).flatMap((f) => texts([f.caption, f.annotation]));
const trackTexts = (track) => texts([track.title, track.artist, track.version, track.note]);
// Kinds whose running text is one text: a word whose letters carry two styles, or a note's mark
// beside its word, is one word.
const runKinds = new Set(["paragraph", "block_quote", "Footnote", "Epigraph", "Flashback", "DreamSequence", "Excerpt",
  "Redacted", "NewsArticle"]);

// The texts of a block its words are counted in, as the book's counts take them everywhere (the
// shelf, the drafts, the re-import's review): the author's words only, never a label, a table's
// cell separators, a note's marker or a picture's placeholder.
export function blockTextParts(block) {
  switch (block.kind) {
    case "heading": return [block.text ?? ""];
    case "List": return (block.items || []).map((item) => runsText(item.runs));
    case "StoryDocument": return [runsText(block.runs), ...texts(block.fields, "value"), ...figureTexts(block.figures),
      ...texts(block.entries, "text"), ...texts(block.prompts)];
    case "TextConversation": return (block.messages || []).flatMap((m) => texts([m.replyTo, m.text]));
    case "WrittenNote": case "DiaryEntry": return [runsText(block.runs), ...figureTexts(block.figures), ...texts(block.annotations)];
    case "SocialPost": return [runsText(block.runs), ...figureTexts(block.figures), ...texts(block.comments, "text")];
    case "Letter": return [runsText(block.runs), ...texts(block.thread, "text")];
    default: break;
  }
  if (runKinds.has(block.kind)) return [runsText(block.kind === "Footnote" ? block.content : block.runs)];
  switch (block.kind) {
    case "Playlist": return [...texts([block.title, block.intro]),
      ...(block.groups || []).flatMap((g) => [...texts([g.title, g.note]), ...(g.tracks || []).flatMap(trackTexts)]),
      ...(block.tracks || []).flatMap(trackTexts)];
    case "ListeningCue": return texts([block.caption]);
    case "Verse": case "Song": return texts(block.lines);
    case "Sign": return texts([block.text]);
    case "Table": return [...texts(block.headers), ...(block.rows || []).flatMap((row) => texts(row))];
    case "Endnote": return texts([block.content]);
    case "Timeline": return texts(block.entries, "text");
    case "CodeBlock": return texts([block.code]);
    case "Recipe": return [...texts(block.ingredients, "text"), ...texts(block.steps)];
    default: return [];  // a scene break, a picture, a map
  }
}

// One block's words. Headings, code and stat blocks count none.
export function blockWords(block) {
  if (block.kind === "heading" || block.kind === "CodeBlock" || block.kind === "StatBlock") return 0;
  return blockTextParts(block).reduce((n, text) => n + countWords(text), 0);
}

export const blocksWords = (blocks) => (blocks || []).reduce((n, b) => n + blockWords(b), 0);

export function blocksText(blocks) {
  let out = "";
  const add = (value) => {
    if (typeof value === "string") out += ` ${value}`;
    else if (Array.isArray(value)) value.forEach(add);
    else if (value && typeof value === "object") for (const [k, v] of Object.entries(value)) if (k !== "id" && !k.endsWith("Id") && k !== "kind") add(v);
  };
  for (const block of blocks || []) {
    if (block.kind === "paragraph" || block.kind === "block_quote") for (const r of block.runs || []) out += r.text;
    else if (block.kind === "heading") out += ` ${block.text}`;
    else if (block.kind !== "scene_break" && block.kind !== "image") add(block.runs ?? block.lines ?? block.text ?? block.content ?? "");
    out += "\n";
  }
  return out;
}

// Chapters are numbered 1, 2, 3 … in reading order (volumes' chapters in their place), again
// from 1 after each part when the book says so (`restartChapterNumbersEachPart`); a chapter
// whose `numbered` is false takes no number and loses the one it had. Answers whether a number
// changed.
export function numberChapters(book) {
  let n = 0, changed = false;
  for (const { section } of flatten(book.sections)) {
    if (section.kind === "Part" && book.restartChapterNumbersEachPart === true) n = 0;
    if (section.kind !== "chapter") continue;
    if (section.numbered === false) {
      if ("chapterNumber" in section) { delete section.chapterNumber; changed = true; }
    } else if (section.chapterNumber !== ++n) {
      section.chapterNumber = n;
      changed = true;
    }
  }
  return changed;
}

// The roles of front and back matter that the book's page titles know by name.
export const frontRoles = ["half_title", "title_page", "copyright", "dedication", "epigraph", "toc", "foreword", "preface",
  "introduction", "map", "dramatis_personae", "chronology", "gazetteer", "glossary", "playlist", "blurb", "full_page_image",
  "acknowledgements", "other"];
export const backRoles = ["epilogue", "afterword", "acknowledgements", "about_author", "also_by", "appendix", "glossary",
  "bibliography", "index", "chronology", "gazetteer", "dramatis_personae", "blurb", "full_page_image", "other"];

// The keys each kind of section keeps when it becomes another kind; the rest belong to the kind
// it was.
const kept = {
  chapter: ["title", "subtitle", "displayName", "layout", "beginOn", "showPageNumber", "firstLineIndentDisabled"],
  front_matter: ["title", "displayName", "layout", "beginOn", "showPageNumber", "firstLineIndentDisabled"],
  back_matter: ["title", "displayName", "layout", "beginOn", "showPageNumber", "firstLineIndentDisabled"],
  Part: ["title", "displayName", "subtitle"],
};

// Makes `section` a section of another kind in place (its id and place stay). Text goes with it;
// a part has none of its own, so the text of a section that becomes a part moves into a new
// chapter right after it. Answers that chapter, or null.
export function changeKind(book, section, kind, role) {
  if (section.kind === kind && section.role === role) return null;
  const entry = flatten(book.sections).find((e) => e.section === section);
  const nodes = section.nodes;
  const title = sectionTitle(section);
  for (const key of Object.keys(section)) if (!["kind", "id", "nodes", ...kept[kind]].includes(key)) delete section[key];
  section.kind = kind;
  let moved = null;
  if (kind === "Part") {
    delete section.nodes;
    section.title = section.title || title;
    if (nodes?.length && entry) {
      moved = { kind: "chapter", id: newId(), title: "", labels: [], nodes };
      entry.list.splice(entry.index + 1, 0, moved);
    }
  } else {
    section.nodes = nodes ?? [];
    if (kind === "chapter") {
      section.title = section.title || (title.startsWith("Untitled") ? "" : title);
      section.labels = [];
    } else {
      const roles = kind === "front_matter" ? frontRoles : backRoles;
      section.role = role && roles.includes(role) ? role : roles.includes(guessRole(title)) ? guessRole(title) : "other";
    }
  }
  return moved;
}

// "Acknowledgements" names its role; "About the Author" too.
function guessRole(title) {
  const key = title.trim().toLowerCase().replace(/^the /, "").replace(/[^a-z]+/g, "_").replace(/^_|_$/g, "");
  return { about_the_author: "about_author", table_of_contents: "toc", contents: "toc", prologue: "other",
    acknowledgments: "acknowledgements", also_by_the_author: "also_by" }[key] ?? key;
}
