// The cached print layout of the writing view: the book as the editor holds it, typeset through
// the print export in its preview form and kept by project and revision, with the parts of
// every block on every page; and the slot passage pictures are cut from.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/export/print/driver/pdf_export.hpp"

namespace sorvel::commands {

using CancelToken = std::shared_ptr<std::atomic<bool>>;

inline constexpr const char* kPrintSuperseded = "Print update superseded";

struct PrintLayout {
  std::string project;  // the folder as `project_key` gives it
  std::string revision;
  std::string pdf;
  std::vector<print::BlockPageSpan> regions;  // in the order the composition set them
  print::PageFacts facts;                     // handed to the next composition of the project
  domain::FrameOverflows frame_overflows;     // by page
  std::uint32_t page_count = 0;
  // When only the edited chapter was set again: its pages, the only ones `pdf` holds; regions,
  // facts and frame overflows are still the whole book's.
  std::optional<print::PageWindow> window;
  // What the next revision may set one chapter from.
  std::shared_ptr<const print::PreviewBase> base;
  print::PagePlaces places;  // the passages' and sections' pages, beside the facts
  // Set from the book with its fixed frames and placed pictures taken off (the chapter pages'
  // book): never the page of the book itself, though its revision is the same.
  bool flowing_frames_only = false;

  // Whether `pdf` holds the book's page.
  bool holds(std::uint32_t page) const { return !window || (page >= window->first && page <= window->last); }
  // The page's number in `pdf`.
  std::uint32_t pdf_page(std::uint32_t page) const { return window ? page - window->offset : page; }
};

// The folder as compared: component by component, so "book", "book/" and "book/./" are one
// project, while "shelf/../book" is not "book".
std::string project_key(const std::string& path);

// The layout of `revision`, typeset now unless it is the one kept (one project, one revision): the folder
// checked, the book's music and branch record checked, the stored book's identity compared with the editor's.
Result<std::shared_ptr<const PrintLayout>> obtain_print_layout(const std::string& project,
                                                               std::shared_ptr<const model::Book> book,
                                                               const std::string& revision,
                                                               const CancelToken& token);

// The same for the book the chapter pages are set from, which keeps of its page objects the text
// frames the text flows around: kept apart from the layout of the book as the editor holds it.
Result<std::shared_ptr<const PrintLayout>> obtain_flowing_frames_layout(
    const std::string& project, std::shared_ptr<const model::Book> book, const std::string& revision,
    const CancelToken& token);

// The same for the writing page, which may be answered from the edited chapter alone: the
// layout may then hold only that chapter's pages (`window`).
Result<std::shared_ptr<const PrintLayout>> obtain_writing_layout(const std::string& project,
                                                                 std::shared_ptr<const model::Book> book,
                                                                 const std::string& revision,
                                                                 const CancelToken& token);

// Fails with "Print update superseded" once the token is set.
Result<void> check_print_update_superseded(const std::atomic<bool>& token);

// The slot chapter pages leave their layout in; passage pictures are cut from it alone. Both
// answer "Reopen the manuscript" once the slot is broken.
Result<void> keep_passage_art_layout(std::shared_ptr<const PrintLayout> layout);
// The kept layout when it was made for this project and revision; "The print layout changed".
Result<std::shared_ptr<const PrintLayout>> passage_art_layout(const std::string& project,
                                                              const std::string& revision);

// For one export: after the first box-set book that holds a chapter (kept with every book before
// it), only books that hold a chapter are kept, in their order; `any_chapter` is set when any
// book holds one.
void drop_empty_box_set_books(std::vector<model::BoxSetBook>& books, bool& any_chapter);

// The anchor pages as JSON: every anchored key with its first and last page.
std::string anchor_pages_json(const print::PageFacts& facts, const print::PagePlaces& places);
// The regions as JSON objects {frame?, nodeId, page, top, bottom}.
std::string regions_json(const std::vector<print::BlockPageSpan>& regions);

}  // namespace sorvel::commands
