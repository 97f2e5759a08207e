// A Markdown manuscript read into a new book: "#" headings divide chapters, lists, quotes,
// scene breaks and fenced code are kept, and picture lines bring their files in.
//
// Pictures are looked up beside the manuscript. A picture reached through a symbolic link is
// never read (it counts as dropped); a picture outside the manuscript's folder is brought in
// but named in `outside_files`, so the review shows the author every such file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/import/import_types.hpp"

namespace sorvel::importers {

struct MarkdownImport {
  model::Book book;
  std::uint32_t pictures_dropped = 0;
  std::vector<std::string> outside_files;
};

Result<MarkdownImport> import_markdown(const std::filesystem::path& source, const std::filesystem::path& staging,
                                       ChapterSplit split, const ImportProgress& progress);

// "![alt](source)" alone on a trimmed line: the alt text and the source.
std::optional<std::pair<std::string, std::string>> parse_markdown_image_line(std::string_view line);

}  // namespace sorvel::importers
