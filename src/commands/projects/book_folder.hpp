#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"

namespace sorvel::commands {

// The path as a book folder: absolute, an existing folder, and either named *.bookproj
// (any ASCII case) or readable as a project. Changes nothing.
Result<std::filesystem::path> require_book_folder(const std::string& path);

// Shows `path` selected in the file manager (org.freedesktop.FileManager1), else opens
// its parent folder with xdg-open.
Result<void> reveal_with_file_manager(const std::filesystem::path& path);

}  // namespace sorvel::commands
