// The import review under node: a section the author leaves out is not in the book made, and the
// chapters after it are numbered as the book then counts them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "./fake_dom.mjs";

installDocument();
const { importChoices } = await import("../../frontend/src/shelf/import-review.js");

const prepared = {
  book: {
    metadata: { title: "Pride and Prejudice", authorName: "Jane Austen" },
    sections: [
      { kind: "front_matter", id: "t", role: "title_page", title: "Pride and Prejudice",
        nodes: [{ kind: "Paragraph", id: "p0", runs: [{ text: "By Jane Austen." }] }] },
      { kind: "chapter", id: "c0", title: "Preface", chapterNumber: 1, nodes: [] },
      { kind: "chapter", id: "c1", title: "I", chapterNumber: 2, nodes: [] },
      { kind: "chapter", id: "c2", title: "II", chapterNumber: 3, nodes: [] },
    ],
  },
};

const selectOf = (parts, index) => {
  const list = parts.find((p) => p?.className === "import-sections");
  return list.querySelector(`#import-kind-${index}`);
};

test("each section's choice offers to leave it out, and a section left out is not made", () => {
  const { parts, book } = importChoices(prepared, "Fallback");
  const select = selectOf(parts, 0);
  assert.deepEqual(select.children.map((o) => o.textContent), ["Chapter", "Front matter", "Back matter", "Leave out"]);
  select.value = "leave_out";
  selectOf(parts, 1).value = "leave_out";
  // Checked as the page shows it (the stand-in document keeps the attribute only).
  parts.find((p) => p?.className === "import-numbers").querySelector("#import-drop-numbers").checked = true;
  const made = book();
  assert.deepEqual(made.sections.map((s) => s.id), ["c1", "c2"]);
  // Numbers are counted on what is left: "I" and "II" are now chapters one and two.
  assert.deepEqual(made.sections.map((s) => s.title), ["", ""]);
  assert.deepEqual(made.sections.map((s) => s.chapterNumber), [1, 2]);
  assert.equal(prepared.book.sections.length, 4, "the prepared answer stays as read");
});

test("a section whose kind is kept or changed is still made, and the chapters are numbered again", () => {
  const { parts, book } = importChoices(prepared, "Fallback");
  selectOf(parts, 1).value = "front_matter";
  const made = book();
  assert.deepEqual(made.sections.map((s) => [s.id, s.kind]),
    [["t", "front_matter"], ["c0", "front_matter"], ["c1", "chapter"], ["c2", "chapter"]]);
  // An imprint read as the first chapter and made front matter: the chapters after it count from 1.
  assert.deepEqual(made.sections.map((s) => s.chapterNumber), [undefined, undefined, 1, 2]);
});

test("a title or author put right in the review is put right on the manuscript's title page", () => {
  const { parts, book } = importChoices(prepared, "Fallback");
  const details = parts.find((p) => p?.className === "import-details");
  details.querySelector("#import-author").value = "Jane Austen (1775–1817)";
  details.querySelector("#import-title").value = "Pride & Prejudice";
  const made = book();
  assert.equal(made.sections[0].title, "Pride & Prejudice");
  assert.equal(made.sections[0].nodes[0].runs[0].text, "By Jane Austen (1775–1817).");
  // A name left as it came, and chapters, are not touched.
  const { book: kept } = importChoices(prepared, "Fallback");
  assert.equal(kept().sections[0].nodes[0].runs[0].text, "By Jane Austen.");
});

test("a name put right on the title page changes whole words only", () => {
  const annotated = structuredClone(prepared);
  annotated.book.metadata.authorName = "Ann";
  annotated.book.sections[0].nodes[0].runs[0].text = "Annotated by Ann, for Ann's readers.";
  const { parts, book } = importChoices(annotated, "Fallback");
  parts.find((p) => p?.className === "import-details").querySelector("#import-author").value = "Anne";
  assert.equal(book().sections[0].nodes[0].runs[0].text, "Annotated by Anne, for Anne's readers.");
});
