// The PDF work done with qpdf lives in a module of its own, loaded on first use: qpdf and the
// TLS and crypto libraries it needs would otherwise be loaded by every start of the program,
// headless commands included, and cost most of a short command's time.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/domain/print_checks/pdf_reading/pdf_reader.hpp"

namespace sorvel::domain {

// The module's functions, as its one exported symbol answers them.
struct QpdfFunctions {
  Result<PdfFacts> (*read_pdf_facts)(std::string_view bytes, std::string_view name, const PdfReadLimits& limits);
  Result<std::uint32_t> (*read_pdf_page_count)(std::string_view bytes, std::string_view name,
                                               const PdfReadLimits& limits);
  std::string (*fold_duplicate_images)(std::string bytes);
  Result<std::string> (*rewrite_title_author)(std::string bytes, const std::optional<std::string>& title,
                                              const std::optional<std::string>& author);
  Result<std::string> (*passage_pages)(std::string bytes, std::uint32_t page, const std::vector<std::string>& ids,
                                       const std::atomic<bool>* cancel);
};
inline constexpr const char* kQpdfModuleEntry = "sorvel_qpdf_functions";

// The loaded module's functions, or why the module could not be loaded (a sentence).
Result<const QpdfFunctions*> qpdf_functions();

// Inside the module (the PDF reader's fuzz target compiles the reader alone).
namespace qpdf_module {

// As read_pdf_facts (pdf_reader.hpp).
Result<PdfFacts> read_pdf_facts(std::string_view bytes, std::string_view name, const PdfReadLimits& limits);
// The number of pages the page tree's root counts, read within the limits as read_pdf_facts
// reads the file, without the pages themselves or the document's information (a file without
// pages fails as there).
Result<std::uint32_t> read_pdf_page_count(std::string_view bytes, std::string_view name,
                                          const PdfReadLimits& limits);
// The document with its duplicate images folded, or the input unchanged when parsing fails.
std::string fold_duplicate_images(std::string bytes);
// The document saved again with the given /Title and /Author text strings (already encoded).
Result<std::string> rewrite_title_author(std::string bytes, const std::optional<std::string>& title,
                                         const std::optional<std::string>& author);
// Page `page` (from 1) copied once per id into a new document, each copy drawing only what that
// id's marked sequence draws; "Print page unavailable" for a page the document lacks,
// "Print update superseded" when `cancel` is set before a copy.
Result<std::string> passage_pages(std::string bytes, std::uint32_t page, const std::vector<std::string>& ids,
                                  const std::atomic<bool>* cancel);

}  // namespace qpdf_module
}  // namespace sorvel::domain
