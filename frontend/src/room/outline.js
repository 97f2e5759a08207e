// The book's outline as the binder shows it: sections in reading order, volumes holding their
// own; moving, adding and removing sections in place in the book's lists.
import { newId } from "./ids.js";
import { words } from "./blocks.js";

export const sectionKinds = ["chapter", "Part", "Volume", "front_matter", "back_matter"];
export const hasText = (section) => Array.isArray(section.nodes);

export function sectionTitle(section) {
  if (section.title || section.displayName) return section.title || section.displayName;
  if (section.role) return words(section.role);
  return section.kind === "chapter" ? "Untitled chapter" : "Untitled";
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

// Counts words as an author does: runs of letters and digits, apostrophes and hyphens inside.
export function countWords(text) {
  const found = text.match(/[\p{L}\p{N}]+(?:['’\-][\p{L}\p{N}]+)*/gu);
  return found ? found.length : 0;
}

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
