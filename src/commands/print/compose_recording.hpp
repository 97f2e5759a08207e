// One composition of the book with a check's recorder in this thread's slot.
#pragma once

#include <string>
#include <utility>

#include "model/book/book.hpp"
#include "src/export/print/driver/pdf_export.hpp"

namespace sorvel::commands {

// `install` puts the recorder in the slot and `take` empties it again, whether the composition
// succeeds or not; answers the composition and what was taken.
template <class Install, class Take>
auto compose_recording(const model::Book& book, const std::string& project, Install install, Take take) {
  install();
  print::PdfExportRequest request(book, project);
  auto run = print::collect_cover_risks(request);
  auto collector = take();
  return std::make_pair(std::move(run), std::move(collector));
}

}  // namespace sorvel::commands
