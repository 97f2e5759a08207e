// The renderers of boards, media lists, stat cards and 3-D models that the articles and page
// blocks call. Each returns an HTML fragment and records its own findings in the context.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A card design from the entry table: the value itself when it is an object with `version` the
// integer 1 and a known `palette`, `frame` and `finish`, else none.
const json::Value* valid_card_design(const json::Value* value);

// The rows of an entry's stat card: each chosen statistic, in order, that is no archived property
// of the entry's kind, is revealed by the horizon and has a value reading as a finite number.
std::vector<std::pair<std::string, std::string>> entry_stat_card_rows(const ReaderRenderContext& context,
                                                                      const model::WorldEntity& entry);

// The stat card of an entry: the first live design record of the entry in the entry table (or
// none), else the table's default, else the built-in look; the portrait is written as given.
std::string render_entry_stat_card(const json::Value* table, std::string_view entry_id,
                                   std::string_view entry_name, std::string_view kind_text,
                                   std::string_view portrait,
                                   const std::vector<std::pair<std::string, std::string>>& rows);

}  // namespace sorvel::exporting::world_reader
