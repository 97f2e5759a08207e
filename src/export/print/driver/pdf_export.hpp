// The print export driver: checks, locks, composes the book once or twice until the page
// numbers it prints about itself are stable, and serialises the result. The one entry into
// print composition for the export commands and the live page preview.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/domain/layout/frames/text_frame.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// What a preview keeps of a full composition so that the next revision, when it differs only
// inside one chapter, may set that chapter alone: the book as composed, where each chapter began
// and ended, and the pages' facts, records, block parts and frame overflows.
struct PreviewBase {
  std::shared_ptr<const model::Book> book;
  std::map<std::string, ChapterBounds> chapters;
  std::vector<PageRecord> pages;
  PageFacts facts;
  PagePlaces places;
  std::vector<BlockPageSpan> regions;
  domain::FrameOverflows frame_overflows;
  // The fonts it was set in, with the book's font families and the project's faces they were
  // read for: a chapter set alone whose text asks for the same faces is set in them again.
  std::shared_ptr<const fonts::FontTable> fonts;
  std::vector<std::string> font_families;
  std::vector<fonts::ExportFontFace> project_fonts;
};

// The pages a chapter set alone gives: the book's pages first to last; the document's page n is
// the book's page n + offset (its first page stands for the page before the chapter).
struct PageWindow {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint32_t offset = 0;
};

struct PdfExportRequest {
  PdfExportRequest(const model::Book& book, std::filesystem::path project)
      : book(book), project(std::move(project)) {}

  const model::Book& book;
  std::filesystem::path project;
  bool watermark = false;
  bool preview = false;
  std::optional<PageFacts> known_facts;  // previews: the facts of their previous run
  // The authorship mark's address when the caller has read it already (a measurement reads it
  // once for all its runs); unset, the driver reads it from the project.
  std::optional<std::optional<std::string>> provenance_link;
  AnchorPageMap known_passages;                   // previews: the passage ranges of that run
  std::shared_ptr<std::atomic<bool>> superseded;  // previews: set when a newer request arrives
  // Previews: the base of the last full composition, to set only an edited chapter from. The
  // chapter is set alone when the book differs from the base's in that chapter only and the
  // chapter's pages keep every page fact; the result then holds only its pages.
  std::shared_ptr<const PreviewBase> window_base;
  // Called when composing starts (after the book's files are read); tests watch the lock here.
  std::function<void()> on_compose;
  // Called before each composition of the book (or of a chapter set alone); tests count them.
  std::function<void()> on_pass;
};

struct PdfExportResult {
  std::string bytes;
  PageFacts facts;
  PagePlaces places;  // the passages' pages and the sections' first pages, beside the facts
  std::vector<PageRecord> pages;
  LineStatistics statistics;
  std::vector<FacingMismatch> facing_mismatches;  // spreads whose pages end on different baselines
  domain::FrameOverflows frame_overflows;         // by page: the text boxes whose text does not fit
  // The folio and physical page of the main matter's first page; none in a book without chapters.
  std::optional<std::pair<std::string, std::uint32_t>> main_matter_start;
  // The editable regions (a preview's, or an export's with anchored objects): one part of a
  // block on one page each, in the order they were set; empty when nothing was tagged.
  std::vector<BlockPageSpan> regions;
  unsigned passes = 0;
  bool large_print = false;  // the edition was set as Large Print
  // Previews: the base for the next revision (none when the passes did not settle), and, when
  // only a chapter was set, its pages; facts, regions and frame overflows are then the book's.
  std::shared_ptr<const PreviewBase> base;
  std::optional<PageWindow> window;
};

// The print export driver: checks, locks, composes the book, and when its passes learn where
// chapters and passages fall, composes again with those pages; then saves the PDF. "Print update
// superseded" when the flag is set before the work or after the last composition.
Result<PdfExportResult> run_pdf_export(const PdfExportRequest& request);

// The entry the print checks compose through: the driver's composition, once, or twice when a
// page object is anchored to a chapter or passage.
Result<PdfExportResult> collect_cover_risks(const PdfExportRequest& request);

struct PdfBuildResult;
// The page ranges a measuring composition gives anchored page objects: "chapter/<id>" as
// `chapter_page_ranges` over its chapter starts and page count, "passage/<id>" as
// `passage_page_ranges` over the passages it met.
AnchorPageMap build_anchor_page_map(const PdfBuildResult& measured);

// The chapter ranges: each chapter from its first page to the page before the next chapter's
// start, the last chapter to the last page; never ending before it starts. Chapters that open on
// one page follow each other in `order` (the book's), else by id.
std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> chapter_page_ranges(
    const std::map<std::string, std::uint32_t>& starts, std::uint32_t last_page,
    const std::vector<std::string>& order = {});

// The passage ranges from the pages each passage was met on, in any order: "passage/<id>" from
// the lowest page to the highest.
AnchorPageMap passage_page_ranges(const std::vector<PassageAnchor>& passages);

}  // namespace sorvel::print
