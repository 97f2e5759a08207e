// One print composition: the book, its resolved style, the writer context, and the services the
// section and block composers share (measuring, hyphenation, pictures, notes), plus what a run
// learns about its own pages.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/book/book.hpp"
#include "src/domain/layout/breaking/paragraph.hpp"
#include "src/domain/layout/hyphenation/hyphenator.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/export/common/certificate/provenance_certificate.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "src/export/print/context/writer_context.hpp"
#include "src/export/print/furniture/folios.hpp"
#include "src/export/print/pictures/picture_source.hpp"
#include "src/fonts/faces/font_set.hpp"

namespace sorvel::print {

// What one composition learns about its pagination; the next composition may be given it in
// advance so that contents and references name the right pages.
// Page ranges (first, last) by anchor key, what anchored page objects follow.
using AnchorPageMap = std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>;

// Two compositions paginate alike when their page facts are equal.
struct PageFacts {
  AnchorPageMap chapter_ranges;  // "chapter/<id>"
  std::map<std::string, std::string> anchor_labels;
  std::map<std::string, std::uint32_t> anchor_pages;
  std::map<std::string, std::string> section_labels;  // section id -> label of its first page
  std::map<std::string, std::uint32_t> note_pages;    // note id -> page its text is printed on
  std::vector<std::string> page_labels;               // the label of every physical page
  bool operator==(const PageFacts&) const = default;
};

// Learnt beside the page facts, and no part of their comparison: the pages of every passage,
// which page objects anchored to a passage are placed by (the second pass of anchored objects),
// and the physical page each section begins on (the document build's section page numbers,
// which the page tools and the print sheet read).
struct PagePlaces {
  AnchorPageMap passage_ranges;                        // "passage/<block id>": its first and last page
  std::map<std::string, std::uint32_t> section_pages;  // section id -> its first physical page
  bool operator==(const PagePlaces&) const = default;
};

class PageArtwork;

// Where a chapter at the top level of the book began and ended in one composition: what setting
// that chapter again on its own, from the page before it, needs to give the same pages.
struct ChapterBounds {
  // On entry: the page the section before it ended on and the counters then.
  std::uint32_t entry_page = 0;
  float entry_cursor_mm = 0;
  std::uint32_t entry_body_folio = 0;
  std::uint32_t entry_front_folio = 0;
  bool entry_in_body_matter = false;
  bool entry_after_chapter = false;
  // Nothing ran on into it: the page before held the section before's end, and no note, column,
  // open layer or passage was carried in.
  bool entry_clean = false;
  std::uint32_t first_page = 0;  // the page it opened on
  // On exit: the last page it set, and what the section after it starts from.
  std::uint32_t exit_page = 0;
  float exit_cursor_mm = 0;
  std::uint32_t exit_body_folio = 0;
  bool exit_clean = false;
  // The section after it is a chapter that chose between a page of its own and running on by
  // the room left on the page.
  bool next_opening_by_room = false;
  bool operator==(const ChapterBounds&) const = default;
};

// One chapter set alone, from its recorded entry, with the pages before it as they were.
struct ChapterWindow {
  std::string section_id;
  ChapterBounds bounds;
  const std::vector<PageRecord>* pages_before = nullptr;  // at least bounds.entry_page of them
};

// A font set loaded for chapter styles whose faces differ from the book's, with what measures
// and breaks text in it.
struct StyleFonts {
  fonts::FontTable table;
  std::unique_ptr<domain::FontTableMeasurer> measurer;
  std::unique_ptr<domain::LayoutContext> layout;
};

struct Composition {
  Composition(const model::Book& book, const model::StyleProfile& style, PictureSource& pictures)
      : book(book), book_style(style), style_in_force(style), pictures(pictures) {}

  const model::Book& book;
  const model::StyleProfile book_style;
  // The book's profile, or while a chapter is set, that chapter's effective style (its design and
  // overrides over the profile); the writer context points at it too.
  model::StyleProfile style_in_force;
  const model::StyleProfile& style = style_in_force;
  std::unique_ptr<PdfWriterContext> context;
  std::unique_ptr<domain::FontTableMeasurer> measurer;
  domain::Hyphenator hyphenator;
  std::unique_ptr<domain::LayoutContext> layout;
  PictureSource& pictures;
  LineStatistics statistics;
  // The request's: the page label of each section in the pass before, for the contents.
  const std::map<std::string, std::string>* toc_page_labels = nullptr;
  // The authorship certificate the copyright page marks, when the book asks for the mark.
  std::optional<exporting::ExportCertificate> provenance_certificate;
  std::map<std::string, std::uint32_t> chapter_start_pages;
  std::vector<std::string> chapter_start_order;  // the keys above in the order the book sets them
  std::map<std::string, std::string> section_labels;
  std::map<std::string, std::uint32_t> section_pages;
  std::map<std::string, std::uint32_t> note_pages;
  // The folio and physical page where the main matter begins (its first chapter's page).
  SetOnceMarker set_once_marker;
  // Pictures reworked for print (flattened, faded, tinted), by what they were made from.
  std::map<std::string, PlacedPicture> reworked_pictures;
  bool watermark = false;
  // Folios and running heads as the style's page furniture, else the print settings, ask.
  bool page_numbers_shown = true;
  bool running_heads_shown = false;
  const std::atomic<bool>* superseded = nullptr;

  LineBreakCache* line_breaks = nullptr;
  // When set, every top-level chapter's bounds are recorded here by its id.
  std::map<std::string, ChapterBounds>* chapter_bounds = nullptr;
  // When set, only that chapter is set, and its exit is recorded in window_exit.
  const ChapterWindow* window = nullptr;
  ChapterBounds window_exit;
  // The book's print artwork, when it has layers.
  PageArtwork* artwork = nullptr;

  // The book's own fonts, and those of chapter styles by their font key (use_style_fonts).
  const std::filesystem::path* project = nullptr;
  const fonts::FontTable* book_fonts = nullptr;
  std::map<std::string, std::unique_ptr<StyleFonts>> style_fonts;
  std::string style_fonts_key;                             // the set in force, empty for the book's
  const domain::LayoutContext* layout_in_force = nullptr;  // that set's, null for the book's
  LineBreakCache* line_breaks_held = nullptr;              // the cache, while another set is in force

  ParagraphServices paragraph_services() {
    return {layout_in_force ? *layout_in_force : *layout, statistics, line_breaks};
  }
};

}  // namespace sorvel::print
