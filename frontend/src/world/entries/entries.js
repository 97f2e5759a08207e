// The encyclopedia's model: entries found and grouped by kind, new entries and relations, the
// relations of one entry read both ways. Works on the World object as the back end gave it, so
// every key the screens do not show is written back as it was read.
import { newId } from "../../room/ids.js";
import { kindHeading, relationWords } from "./words.js";

export const now = () => new Date().toISOString().replace(/\.\d{3}Z$/, "Z");

const folded = (text) => String(text ?? "").toLocaleLowerCase();

// Whether the entry answers the search: its names, summary, text, tags and facts.
export function entryMatches(entry, query) {
  const q = folded(query).trim();
  if (!q) return true;
  const texts = [entry.name, ...(entry.aliases ?? []), entry.summary, entry.body, ...(entry.tags ?? []),
    ...Object.entries(entry.fields ?? {}).flat()];
  return texts.some((t) => folded(t).includes(q));
}

// [{ kind, heading, entries }] for the entries that answer `query` (of `kind` when given),
// kinds and entries in alphabetical order.
export function groupEntries(world, query = "", kind = "") {
  const groups = new Map();
  for (const entry of world.entities ?? []) {
    if (kind && (entry.kind ?? "") !== kind) continue;
    if (!entryMatches(entry, query)) continue;
    const key = (entry.kind ?? "").trim();
    if (!groups.has(key)) groups.set(key, { kind: key, heading: kindHeading(key), entries: [] });
    groups.get(key).entries.push(entry);
  }
  const byName = (a, b) => String(a.name).localeCompare(String(b.name)) || String(a.id).localeCompare(String(b.id));
  return [...groups.values()].sort((a, b) => a.heading.localeCompare(b.heading))
    .map((g) => ({ ...g, entries: g.entries.sort(byName) }));
}

export const worldKinds = (world) => [...new Set((world.entities ?? []).map((e) => (e.kind ?? "").trim()).filter(Boolean))].sort();

export function newEntry(kind, name) {
  const at = now();
  return { id: newId(), kind: kind.trim(), name: name.trim(), createdAt: at, updatedAt: at };
}

export const entryById = (world, id) => (world.entities ?? []).find((e) => e.id === id) ?? null;

export const entryName = (world, id) => entryById(world, id)?.name || "an entry no longer in this World";

// The relations of an entry both ways: [{ relation, otherId, words, outgoing, reversed }]; a
// reversed relation reads "OTHER words THIS ENTRY".
export function entryRelations(world, id) {
  const out = [];
  for (const relation of world.relations ?? []) {
    const words = relationWords(relation);
    if (relation.from === id) out.push({ relation, otherId: relation.to, words: words.forward, outgoing: true });
    if (relation.to === id && relation.from !== id) {
      out.push({ relation, otherId: relation.from, words: words.back, outgoing: false, reversed: words.backReversed });
    }
  }
  return out;
}

export function addRelation(world, { from, to, kind, label }) {
  const relation = { id: newId(), from, to, kind };
  if (label && label.trim()) relation.label = label.trim();
  world.relations = [...(world.relations ?? []), relation];
  return relation;
}

export function removeRelation(world, id) {
  world.relations = (world.relations ?? []).filter((r) => r.id !== id);
}

// The properties an entry of this kind answers, from the World's templates.
export function kindProperties(world, kind) {
  const template = (world.propertyTemplates ?? []).find((t) => t.kind === kind);
  return template ? (template.fields ?? []).filter((p) => !p.archived) : [];
}

// Marks an entry changed now.
export function touch(entry) { entry.updatedAt = now(); }

// A list of names typed one after another with commas: "Ann, the Captain" -> ["Ann", "the Captain"].
export const splitList = (text) => String(text).split(",").map((s) => s.trim()).filter(Boolean);

// Whole book numbers typed with commas or blanks, each from 1; null when one is not.
export function bookNumbers(text) {
  const parts = String(text).split(/[\s,]+/).filter(Boolean);
  const numbers = parts.map((p) => (/^\d+$/.test(p) ? Number(p) : NaN));
  return numbers.every((n) => Number.isInteger(n) && n >= 1 && n <= 4294967295) ? numbers : null;
}
