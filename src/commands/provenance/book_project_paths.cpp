/*
 * Judges each path by its last component alone and copies the original path text, unchanged, into
 * the result.
 */
#include "src/commands/provenance/book_project_paths.hpp"

#include <string_view>

#include "src/commands/desktop/path_text.hpp"

namespace sorvel::commands {

std::vector<std::string> keep_book_project_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  for (const auto& path : paths) {
    auto name = last_path_component(path, /*backslash_separates=*/false);
    if (!name) continue;
    const std::size_t dot = name->rfind('.');
    // "a.b.bookproj" has its last dot at 3 and is kept; ".bookproj" has it at 0 and is dropped.
    if (dot == std::string::npos || dot == 0) continue;
    if (std::string_view(*name).substr(dot + 1) == "bookproj") kept.push_back(path);
  }
  return kept;
}

}  // namespace sorvel::commands
