// The design screen's model under node: a built-in design put into a book in one step, and each
// adjustment written where the typesetter and the EPUB read it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { activeProfile, adjust, adjustments, applyDesign, bodyFonts, curatedFontId, headingFonts, chapterNumbers, folioPlaces, headWords, openings,
  ornaments, thumbnailBook, trimSizes } from "../../frontend/src/design/design_model.js";
import { facingPages } from "../../frontend/src/preview/spread.js";

const designs = JSON.parse(readFileSync(`${process.env.SORVEL_SOURCE_DIR}/resources/designs/designs.json`, "utf8"));
const classic = designs.find((d) => d.key === "classic-fiction");

// A book as create_project makes it, with two chapters written.
function newBook() {
  return {
    id: "b1", metadata: { title: "Tide", authorName: "", language: "en-GB" },
    sections: [
      { kind: "Part", id: "p1", title: "One" },
      { kind: "chapter", id: "c1", title: "First", nodes: [{ kind: "paragraph", id: "n1", runs: [{ text: "Words." }] }] },
      { kind: "chapter", id: "c2", title: "Second", nodes: [] }],
    activeStyleProfileId: "", styleProfiles: [],
    exportSettings: { epub: { includeTableOfContents: true }, print: { pageSettings: { trimWidthIn: 5.5, trimHeightIn: 8.5,
      marginTopIn: 0.875, marginBottomIn: 0.875, marginInsideIn: 0.875, marginOutsideIn: 0.625 }, includePageNumbers: true,
    pageNumberPosition: "bottom_center", includeRunningHeaders: false, includeTableOfContents: true, pageObjects: [] } },
    assets: [],
  };
}

test("a design chosen for a book without one becomes its active profile, a copy with its page", () => {
  const book = newBook();
  const modern = designs.find((d) => d.key === "modern-fiction");
  const chosen = applyDesign(book, modern.profile);
  assert.equal(book.styleProfiles.length, 1);
  assert.equal(book.activeStyleProfileId, chosen.id);
  assert.notEqual(chosen.id, modern.profile.id);  // a copy of its own: the book may also hold the design
  assert.equal(chosen.builtInKey, "modern-fiction");
  assert.deepEqual(book.exportSettings.print.pageSettings, modern.profile.pageSettings);
  assert.equal(book.exportSettings.print.includeRunningHeaders, modern.profile.pageFurniture.showRunningHeaders);
  // Adjusting the book leaves the shipped design as it was.
  adjust(book, "bodySize", "13");
  assert.equal(activeProfile(book).typography.baseFontSizePt, 13);
  assert.notEqual(modern.profile.typography.baseFontSizePt, 13);
});

test("choosing another design replaces the active profile and keeps the book's other profiles", () => {
  const book = newBook();
  const own = { ...structuredClone(classic.profile), id: "own", name: "Own", builtInKey: undefined };
  const spare = { ...structuredClone(classic.profile), id: "spare", name: "Spare", builtInKey: "spare" };
  book.styleProfiles = [own, spare];
  book.activeStyleProfileId = "own";
  const poetry = designs.find((d) => d.key === "poetry");
  const first = applyDesign(book, poetry.profile);
  assert.deepEqual(book.styleProfiles.map((p) => p.id), [first.id, "spare"]);
  adjust(book, "bodySize", "14");
  book.activeStyleProfileId = "spare";
  const again = applyDesign(book, poetry.profile);  // chosen again: its copy is replaced, not the active one
  assert.deepEqual(book.styleProfiles.map((p) => p.id), [again.id, "spare"]);
  assert.equal(again.isCustom, false);
  assert.equal(book.activeStyleProfileId, again.id);
});

test("adjustments write the profile and the print settings together, and refuse values out of range", () => {
  const book = newBook();
  applyDesign(book, classic.profile);
  const profile = activeProfile(book);
  const print = book.exportSettings.print;
  const cases = [
    ["trim", "6x9", () => [print.pageSettings.trimWidthIn, print.pageSettings.trimHeightIn, profile.pageSettings.trimWidthIn,
      print.trimSizeName], [6, 9, 6, "6x9"]],
    ["marginInside", "1", () => [print.pageSettings.marginInsideIn, profile.pageSettings.marginInsideIn], [1, 1]],
    ["marginInside", "-2", () => [print.pageSettings.marginInsideIn], [1]],
    ["marginTop", "lots", () => [print.pageSettings.marginTopIn], [0.875]],
    ["bodyFont", "EB Garamond", () => [profile.typography.bodyFontFamily], ["EB Garamond"]],
    ["lineHeight", "9", () => [profile.typography.lineHeightMultiplier], [classic.profile.typography.lineHeightMultiplier]],
    ["chapterNumber", "label", () => [profile.chapterNumberFormat], ["numeric"]],
    ["opening", "smallcaps", () => [profile.dropCap.enabled, profile.firstParagraphStyle.smallCaps], [false, true]],
    ["opening", "drop", () => [profile.dropCap.enabled, profile.dropCap.lines, profile.firstParagraphStyle.smallCaps], [true, 3, false]],
    ["ornament", "", () => ["sceneBreakOrnamentId" in profile], [false]],
    ["folios", "false", () => [profile.pageFurniture.showPageNumbers, print.includePageNumbers], [false, false]],
    ["folioPlace", "top_outside", () => [profile.pageFurniture.pageNumberPosition, print.pageNumberPosition], ["top_outside", "top_outside"]],
    ["folioPlace", "middle", () => [print.pageNumberPosition], ["top_outside"]],
    ["headLeft", "author_name", () => [print.runningHeaderLeft], ["author_name"]],
    ["flipbookSide", "both", () => ["flipbookAnimation" in print], [false]],
    ["flipbook", "butterfly", () => [print.flipbookAnimation],
      [{ placement: "right", hideOnChapterOpeners: true, hideOnFrontAndBackMatter: true, preset: "butterfly" }]],
    ["flipbookSide", "both", () => [print.flipbookAnimation.placement], ["both"]],
    ["flipbook", "unicorn", () => [print.flipbookAnimation.preset], ["butterfly"]],
    ["flipbook", "galloping-horse", () => [print.flipbookAnimation.preset, print.flipbookAnimation.placement],
      ["galloping-horse", "both"]],
    ["flipbook", "", () => ["flipbookAnimation" in print], [false]],
  ];
  for (const [name, value, read, expected] of cases) {
    adjust(book, name, value);
    assert.deepEqual(read(), expected, `${name} = ${value}`);
  }
  assert.equal(adjustments.chapterNumber.get(book), "label");
  assert.equal(adjustments.opening.get(book), "drop");
  assert.equal(profile.isCustom, true);
});

test("an adjustment that changes nothing leaves the design as shipped", () => {
  const book = newBook();
  applyDesign(book, classic.profile);
  assert.equal(adjust(book, "bodyFont", classic.profile.typography.bodyFontFamily), false);
  assert.equal(activeProfile(book).isCustom, false);
  assert.equal(adjust(newBook(), "bodyFont", "Lora"), false);  // no design: nothing to adjust
});

test("every built-in design shows its own values in the design screen's choices", () => {
  const choices = { trim: trimSizes.map(([k]) => k), bodyFont: bodyFonts, headingFont: headingFonts,
    chapterNumber: chapterNumbers.map(([k]) => k), opening: openings.map(([k]) => k), ornament: ornaments.map(([k]) => k),
    headLeft: headWords.map(([k]) => k), headRight: headWords.map(([k]) => k), folioPlace: folioPlaces.map(([k]) => k) };
  for (const design of designs) {
    const book = newBook();
    applyDesign(book, design.profile);
    assert.equal(activeProfile(book).builtInKey, design.key);
    for (const [name, options] of Object.entries(choices))
      assert.ok(options.includes(adjustments[name].get(book)), `${design.key}: ${name} ${adjustments[name].get(book)}`);
  }
});

test("a thumbnail is typeset from a copy holding the first chapter with text, or a sample passage", () => {
  const book = newBook();
  const copy = thumbnailBook(book, classic.profile);
  assert.deepEqual(copy.sections.map((s) => s.id), ["c1"]);
  assert.equal(activeProfile(copy).builtInKey, "classic-fiction");
  assert.equal(book.styleProfiles.length, 0);
  book.sections[1].nodes = [];
  assert.equal(thumbnailBook(book, classic.profile).sections[0].nodes.length > 0, true);
});

test("a curated face is named by its family; the program's own faces need no import", () => {
  assert.equal(curatedFontId("EB Garamond"), "eb-garamond");
  assert.equal(curatedFontId("Source Serif 4"), "source-serif-4");
  assert.equal(curatedFontId("Gelasio"), null);
  const curated = JSON.parse(readFileSync(`${process.env.SORVEL_SOURCE_DIR}/src/fonts/data/curated_fonts.json`, "utf8"));
  const ids = new Set(curated.map((family) => family.id));
  for (const family of headingFonts) {
    const id = curatedFontId(family);
    if (id) assert.ok(ids.has(id), `${family} is not a curated family`);
  }
});

test("pages face each other as a printed book opens", () => {
  assert.deepEqual(facingPages(1, 9), [0, 1]);
  assert.deepEqual(facingPages(2, 9), [2, 3]);
  assert.deepEqual(facingPages(3, 9), [2, 3]);
  assert.deepEqual(facingPages(8, 8), [8, 0]);
});
