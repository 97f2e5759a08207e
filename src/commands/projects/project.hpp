// The project commands: opening, creating, saving, renaming and deleting book projects, the
// sample book, recent projects, application settings, shelf reads, assets and plain files.
#pragma once

#include <string_view>

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_project_commands(app::AppContext& app);

// The sample book carried in the program: its text and its two pictures.
std::string_view sample_book_text();
std::string_view sample_swatch_png();
std::string_view sample_map_png();

// The size limits of answers that carry whole files.
inline constexpr std::size_t kAssetAnswerLimit = 32u * 1024 * 1024;
inline constexpr std::size_t kFontFileLimit = 16u * 1024 * 1024;
inline constexpr std::size_t kFontsAnswerLimit = 64u * 1024 * 1024;

namespace detail {
void register_project_file_commands(app::AppContext& app);
}

}  // namespace sorvel::commands
