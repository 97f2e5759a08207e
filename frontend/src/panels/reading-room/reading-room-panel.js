// The reading room: the plain reading copy of the book that readers are given, and their notes
// brought back — where they stopped reading, what they reread, where they left a note — each
// placed on the paragraph it belongs to in the book as it now is.
import { el, statusLine } from "../../ui/panel-kit.js";
import { knownByNumber, sectionTitle } from "../../room/outline/outline.js";

export const title = "Reading room";
export const key = "KeyY";  // Ctrl+Alt+Y

const number = (n) => Number(n || 0).toLocaleString();
const plural = (n, one, many) => `${number(n)} ${n === 1 ? one : many}`;

// Where each block is: its chapter and its text, for showing a placed note.
function blockPlaces(sections, out = new Map()) {
  for (const section of sections || []) {
    if (section.kind === "Volume") blockPlaces(section.sections, out);
    for (const block of section.nodes || []) {
      const text = (block.runs || []).map((r) => r.text || "").join("");
      out.set(block.id, { sectionId: section.id, title: knownByNumber(section) ? sectionTitle(section) : section.title, text });
    }
  }
  return out;
}

// The book's sections by id, volumes opened, so a chapter is called as the room calls it.
function sectionsById(sections, out = new Map()) {
  for (const section of sections || []) {
    if (section.kind === "Volume") sectionsById(section.sections, out);
    out.set(section.id, section);
  }
  return out;
}

function excerpt(text, length = 90) {
  const plain = text.replace(/\s+/g, " ").trim();
  return plain.length > length ? `${plain.slice(0, length - 1)}…` : plain;
}

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  container.append(el("h2", {}, "Reading room"));
  // The reading copy is made from the book as saved.
  if (context.save && !(await context.save())) {
    container.append(el("p", { class: "status bad" }, "The book could not be saved, so the reading copy would be out of date."));
    return;
  }
  const edition = await step("Making the reading copy…", () => invoke("reading_edition", { projectPath }));
  if (!edition) { container.append(line); return; }

  // A chapter known by its number alone is called by it ("Chapter 3"), as in the binder.
  const byId = sectionsById(context.book?.sections);
  const chapterName = (c) => c.title || (byId.has(c.sourceId) ? sectionTitle(byId.get(c.sourceId)) : "Untitled chapter");
  const paragraphs = edition.chapters.reduce((n, c) => n + c.paragraphs.length, 0);
  document.body.dataset.readingWords = String(edition.wordCount);
  document.body.dataset.readingChapters = String(edition.chapters.length);
  const chapters = edition.chapters.length
    ? el("ol", { class: "reading-chapters" }, ...edition.chapters.map((c) =>
      el("li", {}, `${chapterName(c)}: ${plural(c.paragraphs.length, "paragraph", "paragraphs")}`)))
    : el("p", {}, "No chapter has text yet, so the reading copy is empty.");
  const copy = el("button", { type: "button", id: "reading-copy" }, "Copy the reading copy");
  copy.addEventListener("click", async () => {
    try {
      await navigator.clipboard.writeText(JSON.stringify(edition, null, 2));
      say("The reading copy is on the clipboard: paste it where your readers will read it.", "ok");
    } catch {
      say("The clipboard could not be reached.", "bad");
    }
  });

  const evidence = el("textarea", { id: "reading-evidence", rows: "5",
    "aria-label": "Readers' notes", placeholder: "Paste the readers' notes here" });
  const place = el("button", { type: "button", id: "reading-place" }, "Place the readers' notes");
  const results = el("div", { class: "reading-results", "aria-live": "polite" });
  place.addEventListener("click", async () => {
    let notes;
    try {
      notes = JSON.parse(evidence.value);
    } catch {
      return say("These are not readers' notes from a reading copy: paste them as they were sent.", "bad");
    }
    const anchors = Array.isArray(notes?.anchors) ? notes.anchors : null;
    if (!anchors || !notes.source) return say("These readers' notes name no book: paste them as they were sent.", "bad");
    const placed = await step("Placing the readers' notes…",
      () => invoke("reading_anchors", { projectPath, anchors, expectedSource: notes.source }));
    if (placed) show(placed);
  });

  function show(placed) {
    const places = blockPlaces(context.book?.sections);
    const rows = placed.map((match) => {
      const counts = [match.droppedHere && plural(match.droppedHere, "reader stopped here", "readers stopped here"),
        match.rereads && plural(match.rereads, "reread", "rereads"),
        match.notes && plural(match.notes, "note", "notes")].filter(Boolean).join(" · ") || "read through";
      const where = match.nodeId && places.get(match.nodeId);
      const chapter = where?.title || match.chapterTitle || "A chapter";
      const item = el("li", {}, el("strong", {}, chapter), ` — ${counts}`);
      if (where) {
        item.append(el("blockquote", {}, excerpt(where.text)),
          el("button", { type: "button", onclick: () => context.goToText({ sectionId: where.sectionId, nodeId: match.nodeId }) }, "Go to"));
      } else {
        item.append(el("p", { class: "reading-changed" }, match.ambiguous
          ? "More than one paragraph reads the same, so this note cannot be placed on one of them."
          : "This paragraph has changed since the copy was shared."));
      }
      return item;
    });
    document.body.dataset.readingPlaced = String(placed.filter((m) => m.nodeId).length);
    results.replaceChildren(rows.length ? el("ul", {}, ...rows) : el("p", {}, "These notes hold nothing to place."));
  }

  container.append(
    el("p", { class: "reading-summary", id: "reading-summary" },
      `“${edition.title}”${edition.author ? ` by ${edition.author}` : ""}: ${plural(edition.chapters.length, "chapter", "chapters")}, ` +
      `${plural(paragraphs, "paragraph", "paragraphs")}, ${plural(edition.wordCount, "word", "words")}.`),
    chapters, copy,
    el("h3", {}, "Readers' notes"), evidence, place, results, line);
  copy.focus();
}
