// A canvas block of a reader page: one board drawn as inline SVG (shapes, pictures, swatches,
// numbered cards, tinted group frames, routed connectors, drawings; no board text inside the
// picture), then the numbered card list and the group list that carry the board's words.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/feature/world/world_operations.hpp"
#include "model/world/world_document.hpp"
#include "src/export/world_reader/canvas/world_reader_canvas.hpp"
#include "src/export/world_reader/images/reader_pictures.hpp"

namespace sorvel::exporting::world_reader::art {

using model::ReaderCanvasSummary;

struct CanvasLabels {
  std::string_view unavailable, canvas_empty, canvas_cards, canvas_groups, canvas_image, canvas_swatch,
      back_to_contents;
  std::string_view canvas_links;  // the heading of the links' words: the reader's word for related
};

// An entry id and a link text → the link to that entry's article (the driver's entry link).
using EntryLink = std::function<std::string(std::string_view entry_id, std::string_view text)>;

// What a canvas block needs of the render context.
struct CanvasScope {
  const model::World& world;
  const EntrySet& entries;  // ids of the entries with an article in this reader
  std::optional<std::uint32_t> horizon;
  bool include_drawings = false;
  CanvasLabels labels;
  ReaderImageScope& images;  // carries the issue push
  std::vector<ReaderCanvasSummary>& summaries;
  EntryLink entry_link;
};

// Never fails: a refusal becomes an issue and the unavailable paragraph.
std::string render_reader_canvases(CanvasScope& scope, const model::WikiPageBlock& block);

}  // namespace sorvel::exporting::world_reader::art
