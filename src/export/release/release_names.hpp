// The names a release pack and a publishing package give their folders and files:
// "<date>-<slug>" folders under the project's exports, and "Title – Label – date.ext" files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "model/book/book.hpp"
#include "model/style/export_options.hpp"

namespace sorvel::exporting {

// The book title made safe for a file name on every system (no device names, no characters
// Windows refuses, at most 140 bytes); "book" when nothing is left.
std::string safe_title_stem(std::string_view title);

// "Kindle EPUB", "Paperback 6×9", "Large print 5.5×8.5", ...
std::string release_format_label(const model::Book& book, model::ReleaseFormat format);

std::string release_artifact_file_name(const model::Book& book, model::ReleaseFormat format, std::string_view date);

// project/exports/<today's UTC date>-<slug of name, or "release">.
std::filesystem::path release_pack_folder_path(const std::filesystem::path& project, std::string_view preset_name);

const char* release_format_name(model::ReleaseFormat format);

}  // namespace sorvel::exporting
