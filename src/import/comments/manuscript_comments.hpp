// The comments of a DOCX or ODT manuscript placed on the blocks of the book imported from it:
// by the source paragraph's text (and which occurrence of it), then by the quoted passage, then
// by a chapter title that was a commented heading. Comments that find no place are counted.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "model/style/feature_records.hpp"
#include "src/import/comments/manuscript_comment_parts.hpp"

namespace sorvel::importers {

struct CommentTargetSection {
  std::string normalized_title;
  std::string section_id;
  std::optional<std::string> first_block_id;
};

struct CommentTargetBlock {
  std::string section_id;
  std::string block_id;
  std::string text;
  std::string normalized_text;
};

struct CommentTargets {
  std::vector<CommentTargetSection> sections;
  std::vector<CommentTargetBlock> blocks;
};

// Both lists in book order; volumes are walked through, parts give a section without blocks.
CommentTargets collect_comment_targets(const std::vector<model::Section>& sections);

struct ManuscriptComments {
  std::vector<model::ImportedComment> comments;
  std::uint32_t dropped = 0;
};

// Places comments read from the source on the book's blocks.
ManuscriptComments attach_manuscript_comments(const std::vector<ManuscriptComment>& read, const model::Book& book);

// The comments of a "docx" or "odt" source placed on `book`; nothing for any other format or a
// package that cannot be read. Never fails.
ManuscriptComments read_manuscript_comments(const std::filesystem::path& source, std::string_view format,
                                            const model::Book& book);

}  // namespace sorvel::importers
