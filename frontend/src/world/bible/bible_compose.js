// The series Bible composed from the World: the sources an author may choose (entries, systems,
// the timeline's events, relations, maps, boards, and the scenes of the series' books), and the
// Bible made of the chosen ones up to a book of the series. Each entry becomes a section of its
// own (with its picture), the rest a section per kind, the scenes a section per book; every such
// section records the sources it was made from, as the World's checks ask. Sections the author
// wrote stay as they are, after the composed ones.
import { relationWords } from "../entries/words.js";
import { dayWords } from "../timeline/calendar.js";
import { readText } from "../entries/wiki_links.js";

const kindOrder = ["entry", "system", "chronology", "relation", "map", "board", "scene"];
const kGroupTitles = { system: "Systems", chronology: "Timeline", relation: "Relations", map: "Maps", board: "Boards" };

const kindHeading = (kind) => (kind && kind.trim() ? kind.trim()[0].toUpperCase() + kind.trim().slice(1) : "Other");
const nameOf = (world, id) => (world.entities ?? []).find((e) => e.id === id)?.name || "an entry no longer in this World";
const firstBookOf = (world, id) => (world.entities ?? []).find((e) => e.id === id)?.seriesPresence?.firstBook;
// A relation may be told from the book both its entries are known in.
const relationFirstBook = (world, r) => Math.max(firstBookOf(world, r.from) ?? 0, firstBookOf(world, r.to) ?? 0) || undefined;

// The sources the World and its books offer, in the order the builder lists them. `books` are
// the usable books of `world_bible_sources` (with their scenes).
export function bibleSources(world, books = []) {
  const out = [];
  const add = (source) => out.push({ ...source, key: `${source.kind}:${source.bookId ?? ""}:${source.id}` });
  const entries = [...(world.entities ?? [])].filter((e) => e?.id)
    .sort((a, b) => kindHeading(a.kind).localeCompare(kindHeading(b.kind)) || String(a.name).localeCompare(String(b.name)));
  for (const e of entries) {
    add({ kind: "entry", id: e.id, title: e.name || "Unnamed entry", group: kindHeading(e.kind), firstVisibleIn: e.seriesPresence?.firstBook });
  }
  for (const s of world.systems ?? []) if (s?.id) add({ kind: "system", id: s.id, title: s.name || "A system", group: "Systems" });
  for (const ev of [...(world.events ?? [])].filter((x) => x?.id).sort((a, b) => (a.day ?? 0) - (b.day ?? 0))) {
    add({ kind: "chronology", id: ev.id, title: ev.title || "An event", group: "Timeline", firstVisibleIn: ev.firstVisibleIn });
  }
  for (const r of world.relations ?? []) {
    if (!r?.id) continue;
    add({ kind: "relation", id: r.id, title: `${nameOf(world, r.from)} ${relationWords(r).forward} ${nameOf(world, r.to)}`, group: "Relations",
      firstVisibleIn: relationFirstBook(world, r) });
  }
  for (const m of world.maps ?? []) if (m?.id) add({ kind: "map", id: m.id, title: m.name || "A map", group: "Maps", firstVisibleIn: m.firstVisibleIn });
  for (const b of world.boards ?? []) if (b?.id) add({ kind: "board", id: b.id, title: b.name || "A board", group: "Boards" });
  for (const book of books) {
    const group = book.position ? `Book ${book.position}: ${book.title || "Untitled"}` : book.title || "The book";
    for (const scene of book.scenes ?? []) {
      add({ kind: "scene", id: scene.id, bookId: book.id, title: scene.title || "Untitled chapter", group,
        firstVisibleIn: book.position ?? undefined, scene });
    }
  }
  return out;
}

// Whether a source may be shown in a Bible that reaches book `horizon` (null: every book).
export const visibleAt = (source, horizon) => horizon === null || !source.firstVisibleIn || source.firstVisibleIn <= horizon;

const sourceRecord = (s) => (s.bookId ? { kind: s.kind, id: s.id, bookId: s.bookId } : { kind: s.kind, id: s.id });

function entryBody(world, entry, horizon) {
  // Links read as their words: the Bible and the companion printed from it show no ids.
  const parts = [entry.summary, entry.body].map((t) => readText(world, t).trim()).filter(Boolean);
  const facts = Object.entries(entry.fields ?? {})
    .filter(([key, value]) => String(value).trim() && (horizon === null || !(entry.factPositions?.[key] > horizon)))
    .map(([key, value]) => `${key}: ${readText(world, value)}`);
  if (facts.length) parts.push(facts.join("\n"));
  const related = (world.relations ?? []).filter((r) => visibleAt({ firstVisibleIn: relationFirstBook(world, r) }, horizon)).flatMap((r) => {
    const words = relationWords(r);
    if (r.from === entry.id) return [`${words.forward[0].toUpperCase()}${words.forward.slice(1)} ${nameOf(world, r.to)}`];
    if (r.to === entry.id && words.backReversed) return [`${nameOf(world, r.from)} ${words.back} ${entry.name || "this entry"}`];
    if (r.to === entry.id) return [`${words.back[0].toUpperCase()}${words.back.slice(1)} ${nameOf(world, r.from)}`];
    return [];
  });
  if (related.length) parts.push(related.join("\n"));
  return parts.join("\n\n");
}

function groupLine(world, s) {
  if (s.kind === "system") {
    const system = (world.systems ?? []).find((x) => x.id === s.id);
    const rules = (system?.rules ?? []).map((r) => `- ${r.name || "A rule"}${r.statement ? `: ${r.statement}` : ""}`);
    return [s.title, ...rules].join("\n");
  }
  if (s.kind === "chronology") {
    const event = (world.events ?? []).find((x) => x.id === s.id);
    const when = event ? dayWords(world.calendar, event.day ?? 0) : "";
    return `${when ? `${when}: ` : ""}${s.title}${event?.note ? ` (${readText(world, event.note)})` : ""}`;
  }
  if (s.kind === "scene") {
    const { scene } = s;
    return `${s.title}${scene?.synopsis ? `: ${scene.synopsis}` : ""}${scene?.pov ? ` (seen by ${scene.pov})` : ""}`;
  }
  return s.title;
}

function generated(id, title, body, sources, horizon, illustration) {
  const section = { id, title, body, origin: "generated", sourceIds: sources.map((s) => s.id),
    derivation: { horizon, sources: sources.map(sourceRecord) } };
  if (illustration) section.illustration = illustration;
  return section;
}

// The Bible of the chosen sources (`chosen`: a set of source keys) up to `horizon`, labelled
// `horizonLabel`; `pictures` maps an entry's picture name to its Bible picture. `previous` is the
// Bible the World holds: the author's own sections are kept from it.
export function composeBible(world, offered, chosen, { horizon = null, horizonLabel, pictures = new Map(), previous = null, now }) {
  const picked = offered.filter((s) => chosen.has(s.key) && visibleAt(s, horizon))
    .sort((a, b) => kindOrder.indexOf(a.kind) - kindOrder.indexOf(b.kind));
  const sections = [];
  for (const s of picked.filter((x) => x.kind === "entry")) {
    const entry = (world.entities ?? []).find((e) => e.id === s.id);
    if (entry) sections.push(generated(`composed-entry-${s.id}`, s.title, entryBody(world, entry, horizon), [s], horizon, pictures.get(entry.image)));
  }
  for (const kind of ["system", "chronology", "relation", "map", "board"]) {
    const of = picked.filter((x) => x.kind === kind);
    if (of.length) sections.push(generated(`composed-${kind}`, kGroupTitles[kind], of.map((s) => groupLine(world, s)).join("\n"), of, horizon));
  }
  const books = [...new Set(picked.filter((x) => x.kind === "scene").map((s) => s.bookId))];
  for (const bookId of books) {
    const of = picked.filter((x) => x.kind === "scene" && x.bookId === bookId);
    sections.push(generated(`composed-book-${bookId}`, of[0].group, of.map((s) => groupLine(world, s)).join("\n"), of, horizon));
  }
  const taken = new Set(sections.map((s) => s.id));
  const own = (previous?.sections ?? []).filter((s) => s.origin !== "generated" && !s.derivation && !taken.has(s.id));
  return {
    sections: [...sections, ...own],
    updatedAt: now ?? new Date().toISOString(),
    horizonLabel,
    composition: { version: 1, horizon, sources: picked.map((s) => (s.firstVisibleIn >= 1 ? { source: sourceRecord(s), firstVisibleIn: s.firstVisibleIn }
      : { source: sourceRecord(s) })) },
  };
}

// The words of a horizon: "After Book 2", or "The whole series".
export const horizonWords = (horizon) => (horizon === null ? "The whole series" : `After Book ${horizon}`);
