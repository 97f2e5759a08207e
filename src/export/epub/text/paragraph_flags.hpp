// Which paragraphs open a section in the ebook: the ones set flush as a first paragraph, and
// the one that carries the chapter's drop capital.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::exporting {

// The text from its first visible character: white space, U+FEFF and U+200B skipped.
std::string_view trim_leading_invisibles(std::string_view text);

// One flag per block: the first paragraph longer than ten UTF-16 units, and after that every
// such paragraph that follows a heading, an image or a scene break other than a page break.
std::vector<bool> first_paragraph_flags(const std::vector<model::ContentNode>& nodes);

struct DropCapParagraph {
  std::size_t index = 0;
  bool has_initial = false;
};

// The first paragraph longer than ten UTF-16 units and whether it has an initial; later
// paragraphs are never tried.
std::optional<DropCapParagraph> drop_cap_paragraph(std::span<const model::ContentNode> nodes);

// The drop-cap initial of a text as the print uses it, except that a paragraph opening with an
// emoji (after an opening quotation mark, if any) gets none.
std::string ebook_drop_cap_initial(std::string_view text);

// The runs with their leading invisible characters and the initial taken off; runs used up
// entirely drop out, every other member of a run is kept.
std::vector<model::TextRun> runs_after_ebook_initial(const std::vector<model::TextRun>& runs);

}  // namespace sorvel::exporting
