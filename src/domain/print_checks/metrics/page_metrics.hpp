// Measuring a book by typesetting it as the print composition does, without writing a file: the
// page metrics that the print sheet, the gutter fix and the cover wrap start from, and
// the folio each contents line, section and index entry received.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/domain/print_checks/sheet/print_sheet.hpp"

namespace sorvel::domain {

// What one typesetting run reports.
struct TypesetSummary {
  std::uint32_t page_count = 0;
  bool large_print = false;
  std::map<std::string, std::string> contents_folios;
  std::map<std::string, std::uint32_t> section_pages;
  std::map<std::string, std::string> index_folios;
  std::map<std::string, std::uint32_t> index_pages;
};

// The folios of an earlier run, which a second run prints in the contents and the index.
struct EarlierFolios {
  std::optional<std::map<std::string, std::string>> contents_folios;
  std::optional<std::pair<std::map<std::string, std::string>, std::map<std::string, std::uint32_t>>> index;
};

// The address the authorship mark of an export links to, when the book prints one.
using ExportMark = std::optional<std::string>;

// One whole typesetting run with fresh caches, printing the mark it is given. The print
// composition installs its own at start-up; until it does, measuring answers that printing is
// not available.
using BookTypesetter =
    std::function<Result<TypesetSummary>(const model::Book& book, const std::filesystem::path& project,
                                         const EarlierFolios& earlier, const ExportMark& mark)>;
void set_book_typesetter(BookTypesetter typesetter);

// Reads the project's authorship mark for exports; installed beside the typesetter. A
// measurement reads it once and gives every run the same mark. Without one there is no mark.
using ExportMarkReader = std::function<ExportMark(const std::filesystem::path& project)>;
void set_export_mark_reader(ExportMarkReader reader);

// The print PDF of a book as bytes, as the print composition renders it; installed beside the
// typesetter.
using PrintRenderer =
    std::function<Result<std::string>(const model::Book& book, const std::filesystem::path& project)>;
void set_print_renderer(PrintRenderer renderer);
Result<std::string> render_pdf_bytes(const model::Book& book, const std::filesystem::path& project);

struct FolioMap {
  std::uint32_t page_count = 0;
  std::map<std::string, std::string> contents_folios;
  std::map<std::string, std::uint32_t> section_pages;
  std::map<std::string, std::string> index_folios;
  std::map<std::string, std::uint32_t> index_pages;
};

// A book with index folios is typeset twice, so the index prints the pages its entries landed on.
Result<PageMetrics> measure_page_metrics(const model::Book& book, const std::filesystem::path& project);
Result<FolioMap> build_folio_map(const model::Book& book, const std::filesystem::path& project);

// The page settings of the book's print export settings, as stored.
PageMetrics page_metrics_of(const model::Book& book, std::uint32_t page_count, bool large_print);

std::string write_folio_map_json(const FolioMap& map);

}  // namespace sorvel::domain
