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

// One flag per block: the first paragraph longer than ten UTF-16 units, and after that every
// such paragraph that follows a heading, an image or a scene break other than a page break.
std::vector<bool> mark_first_paragraphs(std::span<const model::ContentNode> nodes);

struct DropCapParagraph {
  std::size_t index = 0;
  bool has_initial = false;
};

// The first paragraph longer than ten UTF-16 units and whether it has an initial (as the shared
// chooser of `fonts::drop_cap_initial` takes it); later paragraphs are never tried.
std::optional<DropCapParagraph> find_drop_cap_paragraph(std::span<const model::ContentNode> nodes);

}  // namespace sorvel::exporting
