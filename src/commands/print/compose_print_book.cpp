/*
 * Composes the print PDF through the export's own path, keeps the page count and the page and
 * bleed settings, and passes a failure on as it came.
 */
#include "src/commands/print/compose_recording.hpp"

#include "src/export/print/driver/pdf_export.hpp"

namespace sorvel::commands {

Result<ComposedPrintBook> compose_print_book(const model::Book& book, const std::string& project) {
  print::PdfExportRequest request(book, project);
  auto run = print::collect_cover_risks(request);
  if (!run) return std::move(run).take_error();
  const auto& print = book.export_settings.print;
  ComposedPrintBook composed;
  composed.page_count = static_cast<std::uint32_t>(run->pages.size());
  composed.page_settings = print.page_settings;
  // Bleed settings that are absent count as bleed off, as do those not enabled.
  composed.bleed = print.bleed && print.bleed->enabled;
  return composed;
}

}  // namespace sorvel::commands
