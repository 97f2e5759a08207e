// Texts the window shows an author, under node: counts in the right number, the system's reasons
// for a refusal put into words that name the file, exported files named by their place, import
// failures that say what is wrong with the file, the print risks in order of importance and in a
// printer's figures, and a restored backup told apart from its book on the shelf.
import { test } from "node:test";
import assert from "node:assert/strict";
import { counted } from "../../frontend/src/ui/counted.js";
import { fileName, placeWords, refusalWords, slowStorageWords } from "../../frontend/src/ui/refusal-words.js";
import { importErrorWords, preparedNotes } from "../../frontend/src/panels/import/import-panel.js";
import { outcomeWords } from "../../frontend/src/panels/export/export-panel.js";
import { pagesWords, riskGroups } from "../../frontend/src/panels/print/print-risks.js";
import { cardTitle, restoredName } from "../../frontend/src/shelf/card-title.js";
import { bookCard } from "../../frontend/src/shelf/book-card.js";
import { statusLine } from "../../frontend/src/ui/panel-kit.js";
import { installDocument } from "./fake_dom.mjs";

test("a count says one section, two sections", () => {
  assert.deepEqual([0, 1, 2].map((n) => counted(n, "section")), ["0 sections", "1 section", "2 sections"]);
  assert.equal(counted(1, "copy", "copies"), "1 copy");
  assert.deepEqual(preparedNotes({ picturesDropped: 1, commentsDropped: 2, leftBehind: ["Research"], leftBehindDocuments: 1 }), [
    "1 picture could not be brought in.", "2 comments could not be kept.",
    "Left in the Scrivener project (only the Draft is imported): Research — 1 document."]);
});

test("a system reason is said in words that name what failed and say what to do", () => {
  const lead = "“Book.pdf” could not be written";
  const cases = [
    ["File name too long (os error 36)", lead, `${lead}: its name is too long for the disk. Give it a shorter name (or the book a shorter title), or choose a folder nearer the top of the disk.`],
    ["Permission denied (os error 13)", lead, `${lead}: this folder does not let Sorvel write there. Choose another folder, such as one in your Documents.`],
    ["No such file or directory (os error 2)", lead, `${lead}: the folder is not there (any longer). Choose another folder.`],
    // Without its number, and after the back end's own words.
    ["Connection refused", "The take stopped", "The take stopped: nothing answered when Sorvel reached for it. Check that it is switched on and running (for a microphone, the computer's sound system), then try again."],
    ["The microphone could not be opened: Connection refused", undefined, "The microphone could not be opened: nothing answered when Sorvel reached for it. Check that it is switched on and running (for a microphone, the computer's sound system), then try again."],
    // A sentence of the back end's own keeps its words; a lead still says what failed.
    ["That backup is no longer in the folder.", undefined, "That backup is no longer in the folder."],
    ["the test microphone refuses to start", "The take stopped", "The take stopped: the test microphone refuses to start"],
    // The back end's word for a book with no design, said as where to choose one.
    ["No style profiles defined in this book", undefined, "This book has no design yet, and its pages are set in one. Choose a design on the Design screen (in the Design menu), then try again."],
    ["No style profiles defined in this book", "The margins were not raised", "The margins were not raised: this book has no design yet, and its pages are set in one. Choose a design on the Design screen (in the Design menu), then try again."],
  ];
  for (const [error, what, words] of cases) assert.equal(refusalWords(error, what), words);
  assert.equal(outcomeWords({ ok: false, pathOrError: "File name too long (os error 36)" }),
    "not made: its name is too long for the disk. Give it a shorter name (or the book a shorter title), or choose a folder nearer the top of the disk.");
});

test("an exported file is named by its place, not by the book folder's path", () => {
  const cases = [
    ["/home/a/Docs/Lantern.bookproj/exports/Lantern.pdf", "“Lantern.pdf” in the book's exports folder"],
    ["/home/a/Docs/Lantern.bookproj/exports/kdp/Lantern.epub", "“kdp/Lantern.epub” in the book's exports folder"],
    ["/home/a/Docs/Lantern.bookproj/exports", "the book's exports folder"],
    ["/home/a/Desktop/Lantern.pdf", "/home/a/Desktop/Lantern.pdf"],
  ];
  for (const [path, words] of cases) assert.equal(placeWords(path), words);
  assert.equal(outcomeWords({ ok: true, pathOrError: cases[0][0] }), cases[0][1]);
  assert.equal(fileName("/home/a/Lantern.bookproj/exports/"), "exports");
});

test("an import failure says whether the file is damaged or was not found", () => {
  assert.equal(importErrorWords("IMPORT_NOT_THIS_FORMAT:novel.epub"),
    "novel.epub is damaged or is not an EPUB. Save it again from the program that made it (or choose another copy of it), then import it.");
  assert.equal(importErrorWords("IMPORT_NOT_THIS_FORMAT:Novel.DOCX"),
    "Novel.DOCX is damaged or is not a Word document. Save it again from the program that made it (or choose another copy of it), then import it.");
  assert.equal(importErrorWords("IMPORT_CANNOT_READ:novel.md"),
    "novel.md could not be found or opened. Check that it is still where you chose it, then choose it again.");
});

test("print risks come most serious first, alike findings on one line, the rest of a kind behind a count", () => {
  const pages = [];
  for (let page = 1; page <= 40; page++) {
    const findings = [{ check: "widow", measured: 1, required: 2, unit: "lines" }];
    if (page <= 6) findings.unshift({ check: "image-dpi", subject: `asset-${page}`, measured: 100 + page, required: 300, unit: "dpi" });
    pages.push({ page, findings });
  }
  pages.push({ page: 41, findings: [{ check: "bleed", measured: 0, required: 0.125, unit: "in" }] });
  const groups = riskGroups({ pages }, [{ id: "asset-1", filename: "map.png" }]);
  assert.deepEqual(groups.map((g) => g.check), ["bleed", "image-dpi", "widow"]);
  assert.equal(groups[0].title, "Art reaches the edge but the book has no bleed: 1 page");
  assert.deepEqual(groups[0].shown, ["Page 41: 0 in, needs 0.125 in."]);
  // Six pictures, each its own figure: three shown, three behind "3 more like this"; no ids.
  assert.equal(groups[1].shown[0], "Page 1 (map.png): 101 dpi, needs 300 dpi.");
  assert.equal(groups[1].shown[1], "Page 2 (a picture): 102 dpi, needs 300 dpi.");
  assert.equal(groups[1].more.length, 3);
  // Forty widows are one line.
  assert.deepEqual(groups[2].shown, ["Pages 1–40: 1 line, needs 2 lines."]);
  assert.equal(groups[2].title, "Last line of a paragraph alone at the top of the page: 40 pages");
  // Ink as a printer's percentage of one full ink, above one full ink too.
  const ink = riskGroups({ pages: [
    { page: 3, findings: [{ check: "ink-coverage", measured: 0.805, required: 0.1, unit: "fraction" }] },
    { page: 4, findings: [{ check: "ink-coverage", measured: 3.2, required: 3, unit: "fraction" }] }] });
  assert.deepEqual(ink[0].shown, ["Page 3: 80.5% ink coverage, at most 10% allowed.", "Page 4: 320% ink coverage, at most 300% allowed."]);
  // A picture that prints blank comes before everything else, named by its file.
  const lost = riskGroups({ pages: [{ page: 7, findings: [
    { check: "image-dpi", subject: "asset-1", measured: 100, required: 300, unit: "dpi" },
    { check: "unreadable-picture", subject: "asset-1", measured: 0, required: 0, unit: "" }] },
  // A finding that says why is shown in its own words.
  { page: 8, findings: [{ check: "unreadable-picture", subject: "asset-2", measured: 0, required: 0, unit: "",
    reason: "its drawing is too costly to draw, so its place prints blank. Save it again as PNG and place it again" }] }] },
  [{ id: "asset-1", filename: "map.svg" }, { id: "asset-2", filename: "noise.svg" }]);
  assert.deepEqual(lost.map((g) => [g.check, g.serious]), [["unreadable-picture", true], ["image-dpi", false]]);
  assert.equal(lost[0].title, "Picture that cannot be printed: 2 pages");
  assert.deepEqual(lost[0].shown, ["Page 7 (map.svg): its file cannot be read as a picture, so its place prints blank. Save it again as PNG or JPEG and place it again.",
    "Page 8 (noise.svg): its drawing is too costly to draw, so its place prints blank. Save it again as PNG and place it again."]);
  assert.equal(pagesWords([9, 3, 4, 5]), "Pages 3–5 and 9");
  assert.equal(pagesWords([1, 3, 5, 7, 9, 11, 13, 15, 17, 19]), "Pages 1, 3, 5, 7, 9, 11, 13, 15 and 2 more pages");
});

test("a restored backup's card reads apart from its book's", () => {
  const name = restoredName("Lantern", "3 March 2025");
  assert.equal(name, "Lantern (restored from the backup of 3 March 2025)");
  assert.equal(cardTitle("Lantern", name), name);
  assert.equal(cardTitle("Lantern", "Lantern"), "Lantern");
  assert.equal(cardTitle("Lantern", "Old folder name"), "Lantern");  // a name of its own is not a copy
  assert.equal(cardTitle("", "Untitled book"), "Untitled book");
});

test("a book whose folder is busy or slow for a moment is said to be slow, not missing; other refusals keep their words", () => {
  const slow = "its folder did not answer in time: it may be on a slow or sleeping drive.";
  const cases = [
    ["PROJECT_IO_BUSY: Project storage is unavailable.", slow],
    ["PROJECT_IO_BUSY: A project read is still waiting for storage.", slow],
    [new Error("PROJECT_IO_BUSY: Project storage is still busy. Try again when it responds."), slow],
    ["PROJECT_UNAVAILABLE: The project folder did not respond in time.", slow],
    ["Project not found: /books/Lantern.bookproj", null],
    ["PROJECT_IS_FILE: /books/Lantern.bookproj is a file", null],
    [undefined, null],
  ];
  for (const [reason, words] of cases) assert.equal(slowStorageWords(reason), words, String(reason));
});

// A slow folder holds the process's storage lock while it is read: the card of such a book asks
// nothing more of it (backup, cloud and series lines, the World lookup) and keeps the author's own
// buttons; an ordinary card and a missing one are drawn as before.
test("a slow book's card asks nothing more of its folder; ordinary and missing cards as before", async () => {
  installDocument();
  const cases = [
    // refusal of the book's details, the card's buttons, whether its lines carry its path
    [null, "Open World Rename Delete Remove from shelf", true],
    ["PROJECT_IO_BUSY: Project storage is unavailable.", "Open Rename Delete Remove from shelf", false],
    ["Project not found: /books/Lantern", "Remove from shelf", false],
  ];
  for (const [refusal, buttons, withPath] of cases) {
    const invoke = async (name) => {
      if (refusal) throw new Error(refusal);
      return name === "load_book_meta_for_shelf" ? { metadata: { title: "Lantern", authorName: "Ana" } } : { words: 10, chapters: 1 };
    };
    const world = () => Object.assign(document.createElement("button"), { textContent: "World" });
    const li = await bookCard({ name: "Lantern", path: "/books/Lantern" }, { state: "draft" },
      { invoke, open() {}, world, rename() {}, trash() {}, forget() {} });
    assert.equal(li.querySelectorAll("button").map((b) => b.textContent).join(" "), buttons, String(refusal));
    for (const line of [".card-backup", ".card-cloud", ".card-series"])
      assert.equal(li.querySelector(line).dataset.path, withPath ? "/books/Lantern" : "", `${refusal} ${line}`);
  }
});

test("a refused step in a status line names the file", async () => {
  installDocument();
  const { line, step } = statusLine();
  const answer = await step("Writing…", () => Promise.reject("File name too long (os error 36)"), "“A very long title.pdf” could not be written");
  assert.equal(answer, undefined);
  assert.equal(line.textContent, "“A very long title.pdf” could not be written: its name is too long for the disk. Give it a shorter name (or the book a shorter title), or choose a folder nearer the top of the disk.");
});
