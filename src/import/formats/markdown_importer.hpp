// A Markdown manuscript read into a new book: "#" headings divide chapters, lists, quotes,
// scene breaks and fenced code are kept, and picture lines bring their files in.
//
// Pictures are looked up beside the manuscript, the path resolved by the system as written (a
// ".." after a linked folder leads out of the link's target). A picture that is itself a
// symbolic link is never read (it counts as dropped).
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
};

Result<MarkdownImport> import_markdown(const std::filesystem::path& source,
                                       const std::filesystem::path& staging, ChapterSplit split,
                                       const ImportProgress& progress);

// The same for a copy of a manuscript: its relative pictures are looked up beside `original`,
// the file it was copied from, as they were when that file was first imported. With
// `InlineMarks::kept`, paragraphs, list items and quotes keep their italic, bold, struck-through
// and code runs (the portable folder's copies come back with what they carry), and the copy's
// own forms are read as its writer means them: headings, attributions and verse lines through
// the same escapes as paragraphs; "| " lines (no "|" of their own unescaped) as verse, a "— "
// line after them its attribution; fenced code as a code block (its language after the fence,
// ended by a fence of its own character); a line holding only "\" as an empty paragraph; a form
// feed as a page break; headings down to six levels.
Result<MarkdownImport> import_markdown(const std::filesystem::path& source,
                                       const std::filesystem::path& original,
                                       const std::filesystem::path& staging, ChapterSplit split,
                                       const ImportProgress& progress,
                                       InlineMarks marks = InlineMarks::dropped);

}  // namespace sorvel::importers
