// The boards, media lists and 3-D model figures of a reader, drawn by their renderers over the
// render context.
#include "src/export/world_reader/reader_seams.hpp"

#include "src/export/world_reader/canvas/reader_canvases.hpp"
#include "src/export/world_reader/media/reader_media.hpp"
#include "src/export/world_reader/models/reader_models.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"
#include "src/export/world_reader/reader_pictures.hpp"

namespace sorvel::exporting::world_reader {

std::string render_reader_canvases(ReaderRenderContext& context, const model::WikiPageBlock& block) {
  art::EntrySet entries;
  // The entries map is sorted by id, so each id belongs at the end and the hint fits.
  for (const auto& [id, _] : context.entries) entries.insert(entries.end(), id);
  auto images = image_scope(context);
  const Labels& l = context.labels;
  // The labels are matched by position, so their order here must follow the fields of the
  // receiving struct; `entries` and `images` are declared first so that they outlive the scope.
  art::CanvasScope scope{context.world,
                         entries,
                         context.selection.horizon,
                         context.selection.include_canvas_drawings,
                         {l.unavailable, l.canvas_empty, l.canvas_cards, l.canvas_groups, l.canvas_image,
                          l.canvas_swatch, l.back_to_contents, l.related},
                         images,
                         context.canvases,
                         // A card always gives its link text, an empty label included.
                         [&context](std::string_view id, std::string_view text) {
                           return render_entry_link(context, std::string(id), std::string(text));
                         }};
  return art::render_reader_canvases(scope, block);
}

// Uses the selection as received, not the narrowed `included` copy, so the caller decides which
// entries get a section.
std::string render_entry_media_section(ReaderRenderContext& context, const model::WorldEntity& entry) {
  return art::render_entry_media_section(entry, context.selection, context.labels.media);
}

// Gives only the figure. The driver renders the models themselves between the passes and appends
// their script once, after the body.
std::string render_reader_model_figure(ReaderRenderContext& context, const model::WorldEntity& entry) {
  const art::ModelLabels labels(context.labels.models.begin(), context.labels.models.end());
  return art::render_reader_model_figure(entry.id, entry.name, context.selection, labels);
}

}  // namespace sorvel::exporting::world_reader
