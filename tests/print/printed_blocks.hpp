// The print tests' usual setup: a short generated novel with the blocks under test at the start
// of its first chapter, exported to PDF in a temporary folder of its own (gone with the value).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "src/export/print/driver/pdf_export.hpp"

namespace sorvel::test_support {

// The book composed by the document builder alone, twice as the driver does it for an export,
// without the driver's checks: what composition does with references the export refuses.
Result<print::PdfExportResult> compose_without_driver_checks(const model::Book& book,
                                                             const std::filesystem::path& project);

struct PrintedBlocks {
  // `adjust` may change the book before it is exported (its style, its settings). With
  // `driver_checks` off the book is composed by `compose_without_driver_checks`.
  PrintedBlocks(const std::string& tag, const std::vector<model::ContentNode>& blocks,
                const std::function<void(model::Book&)>& adjust = {}, bool driver_checks = true);
  ~PrintedBlocks();
  PrintedBlocks(const PrintedBlocks&) = delete;
  PrintedBlocks& operator=(const PrintedBlocks&) = delete;

  std::filesystem::path root;
  std::filesystem::path pdf;  // written when the export succeeded
  Result<print::PdfExportResult> exported;

  // The first page (from 1) whose text holds the words; 0 when none does.
  int page_with(const std::string& words) const;
};

struct WordBox {
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // points from the page's top left
};

// Every word box of the page in pdftotext's order, as pdftotext -bbox gives them.
std::vector<std::pair<std::string, WordBox>> every_word_box(const std::string& pdf, int page);

// The first box of each word on the page, as pdftotext sees it.
std::map<std::string, WordBox> word_boxes(const std::string& pdf, int page);

// A paragraph of one plain run.
model::ContentNode paragraph(const std::string& id, const std::string& text);

}  // namespace sorvel::test_support
