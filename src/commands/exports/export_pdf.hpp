// The print PDF export command and the bodies the release pack will share with it.
#pragma once

#include <filesystem>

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

void register_export_pdf_commands(app::AppContext& app);

}  // namespace sorvel::commands
