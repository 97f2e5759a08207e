// The cover wrap PDF: back cover, spine and front cover on one sheet with bleed or case-wrap
// allowance, a TrimBox and a BleedBox, artwork or a marked placeholder on each panel, and the
// title and author set along the spine when it is wide enough.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/book/book.hpp"
#include "pdfwriter/layer_drawing.hpp"
#include "src/domain/layout/cover/cover_wrap.hpp"
#include "src/domain/print_checks/cover_wrap/cover_checks.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::domain {

struct CoverWrapResult {
  std::string path;
  double width_in = 0;
  double height_in = 0;
  double spine_in = 0;
  std::uint32_t page_count = 0;
  std::string paper;
  std::string channel;
  std::string binding;
  std::vector<std::string> placeholders;  // "back cover", "front cover", "spine", in drawing order
  bool spine_typeset = false;
  bool operator==(const CoverWrapResult&) const = default;
};
SORVEL_JSON_RECORD(CoverWrapResult);

struct CoverWrapPdf {
  std::string bytes;
  CoverWrapResult result;  // without `path`, which the caller fills when it writes
};

// `branch_mark` is the text that marks a branch or companion book ("<label>: <branch name>"): it is
// printed at the top of the front cover. `marked_title` is the book's title with an experimental
// branch's mark (`branch_marked_title`), which the PDF's title carries; the title alone when absent.
// Fails with the groundwood sentence, with "Cannot render the cover wrap PDF: ..." when the
// writer refuses, or with the title fix-up's account.
// The artwork is found as the cover checks find it (`read_project_asset`) and read through `files`.
Result<CoverWrapPdf> render_cover_wrap_pdf(const model::Book& book, const std::filesystem::path& project,
                                           std::uint32_t page_count, const CoverArtFiles& files,
                                           const std::optional<std::string>& branch_mark = std::nullopt,
                                           const std::optional<std::string>& marked_title = std::nullopt);

// The spine's title and author lines as the cover wrap would set them, without writing a PDF:
// empty when the geometry sets no spine text or when the wrap's fonts cannot be loaded.
std::vector<fonts::SpineTextItem> measure_spine_text(const model::Book& book,
                                                     const std::filesystem::path& project,
                                                     const CoverWrapLayout& layout);

std::string cover_wrap_result_to_json(const CoverWrapResult& result);

// The wrap's drawing primitives, on a rectangle in inches with the origin at the sheet's
// bottom-left: a filled rectangle in an RGB colour, and the 1 pt brick-red outline that marks a
// placeholder.
void fill_cover_rect(pdfwriter::PdfLayer& layer, const Rect& rect, pdfwriter::RgbColor colour);
void stroke_placeholder_rect(pdfwriter::PdfLayer& layer, const Rect& rect);

// What the author reads when the cover wrap file cannot be written: the system's own words after
// "Cannot write the cover wrap PDF: ".
std::string cover_wrap_write_error(const std::string& io_error);

}  // namespace sorvel::domain
