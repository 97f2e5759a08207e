// The project commands: opening, creating, saving, renaming and deleting book projects, the
// sample book, recent projects, application settings, shelf reads, assets and plain files.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/book/book.hpp"
#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_project_commands(app::AppContext& app);

// A new, empty book with this title: a new id, no author, language "en-GB", the settings of a
// new book. New projects and the manuscript template start from it.
model::Book new_book(const std::string& name);

// The sample book carried in the program: its text and its two pictures.
std::string_view sample_book_text();
std::string_view sample_swatch_png();
std::string_view sample_map_png();

// An asset and the project's fonts are answered whole, whatever their size.
inline constexpr std::uint64_t kNoSizeLimit = UINT64_MAX;

namespace detail {
void register_project_file_commands(app::AppContext& app);
}

}  // namespace sorvel::commands
