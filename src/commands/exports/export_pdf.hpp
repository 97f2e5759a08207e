// The print PDF export command, the PDF bodies the release pack shares with it, and the EPUB
// export's body.
#pragma once

#include <filesystem>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/app/app_context.hpp"

namespace sorvel::commands {

// The finished PDF of the book, or the first overflowing text box's sentence, or the driver's.
Result<std::string> compose_print_pdf(const model::Book& book, const std::filesystem::path& project,
                                      bool watermark);

// Composes under the storage lock and stores the file atomically; nothing is written on failure.
Result<void> write_print_pdf_file(const model::Book& book, const std::filesystem::path& project,
                                  const std::filesystem::path& output, bool watermark);

// One EPUB per target through the EPUB export run (no review stamp): the paths written, in the
// run's order, or the run's text.
Result<std::vector<std::filesystem::path>> export_epub_files(const model::Book& book,
                                                             const std::filesystem::path& project,
                                                             const std::filesystem::path& output, bool watermark);

void register_export_pdf_commands(app::AppContext& app);

}  // namespace sorvel::commands
