// The boards of "canvas" blocks are drawn by the canvas renderer over the render context; media
// lists and 3-D models stay empty until their renderers are joined here.
#include "src/export/world_reader/reader_seams.hpp"

#include "src/export/world_reader/canvas/reader_canvases.hpp"
#include "src/export/world_reader/reader_pictures.hpp"
#include "src/export/world_reader/reader_text.hpp"

namespace sorvel::exporting::world_reader {

std::string render_reader_canvases(ReaderRenderContext& context, const model::WikiPageBlock& block) {
  art::EntrySet entries;
  for (const auto& [id, _] : context.entries) entries.insert(entries.end(), id);
  auto images = image_scope(context);
  const Labels& l = context.labels;
  art::CanvasScope scope{context.world,
                         entries,
                         context.selection.horizon,
                         context.selection.include_canvas_drawings,
                         {l.unavailable, l.canvas_empty, l.canvas_cards, l.canvas_groups, l.canvas_image,
                          l.canvas_swatch, l.back_to_contents},
                         images,
                         context.canvases,
                         [&context](std::string_view id, std::string_view text) {
                           return render_entry_link(context, std::string(id),
                                                    text.empty() ? std::nullopt : std::optional<std::string>(text));
                         }};
  return art::render_reader_canvases(scope, block);
}

std::string render_entry_media_section(ReaderRenderContext&, const model::WorldEntity&) { return {}; }

std::string render_reader_model_figure(ReaderRenderContext&, const model::WorldEntity&) { return {}; }

}  // namespace sorvel::exporting::world_reader
