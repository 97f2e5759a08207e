// Story blocks in their styled presentation: one self-contained `<section>` whose whole look is in
// inline style attributes, so that it needs no rule of the book's style sheet; and the plain
// quotation form of a written note.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/story/story.hpp"
#include "model/style/style_profile.hpp"
#include "src/export/epub/node_markup.hpp"

namespace sorvel::exporting {

// The block's text parts (in `language`), drawn in the palette the style gives the block.
std::string story_document_xhtml(const model::ContentNode& block, std::string_view language,
                               const model::StyleProfile* style, MarkupContext& context);

// `<blockquote class="written-note written-note--{style}">` with the author and the words.
std::string written_note_xhtml(const model::WrittenNote& note, MarkupContext& context);

// The block's own alternative text, trimmed, even when nothing is left of it; else the asset's
// text when it is not blank.
std::optional<std::string> image_alt_text(const std::optional<std::string>& own, const model::ImageAsset& asset);

}  // namespace sorvel::exporting
