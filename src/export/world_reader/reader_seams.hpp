// The renderers of boards, media lists, stat cards and 3-D models that the articles and page
// blocks call. Each returns an HTML fragment and records its own findings in the context.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "src/export/world_reader/reader_context.hpp"

namespace sorvel::exporting::world_reader {

// The boards of a "canvas" block.
std::string render_reader_canvases(ReaderRenderContext& context, const model::WikiPageBlock& block);

// The media section of an entry's article.
std::string render_entry_media_section(ReaderRenderContext& context, const model::WorldEntity& entry);

// The 3-D model figure of an entry's article.
std::string render_reader_model_figure(ReaderRenderContext& context, const model::WorldEntity& entry);

// One statistic of a stat card: `<div><dt>label</dt><dd>value</dd></div>`, both escaped.
std::string stat_card_row(std::string_view label, std::string_view value);

// The stat card of an entry, when the selection asks for cards.
std::string render_entry_stat_card(ReaderRenderContext& context, const model::WorldEntity& entry);

}  // namespace sorvel::exporting::world_reader
