// An RTF manuscript into a new book: level-1 headings start chapters, level-2 and level-3
// headings stay headings inside them, paragraphs keep their whole-paragraph bold and italic,
// and PNG and JPEG pictures are written into the staging folder's "assets".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/import/formats/rtf_reader.hpp"
#include "src/import/formats/text_importer.hpp"
#include "src/import/import_types.hpp"

namespace sorvel::importers {

inline constexpr std::string_view kNotRtfDocument = "File does not appear to be a valid RTF document.";

struct RtfManuscript {
  model::Book book;
  std::uint32_t pictures_dropped = 0;
};

// Errors: "Cannot read file: …", or `kNotRtfDocument` when the text does not open with "{".
// With `InlineMarks::kept`, paragraphs keep their runs of bold, italic, underline and size (as
// `sizes` measures them) in place of the whole-paragraph marks.
Result<RtfManuscript> read_rtf_manuscript(const std::filesystem::path& path,
                                          const std::filesystem::path& staging,
                                          const ImportProgress& progress,
                                          InlineMarks marks = InlineMarks::dropped, RtfSizes sizes = {});

// The blocks of one RTF text without chapters (headings of every level stay headings); the
// pictures go through the caller's context.
Result<std::vector<model::ContentNode>> rtf_to_content_nodes(std::string_view rtf,
                                                             ImportedPictures& pictures);

}  // namespace sorvel::importers
