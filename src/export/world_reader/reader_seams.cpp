// The boards, media lists and 3-D models of a reader until their renderers are joined here: a
// board block cannot be drawn yet (a blocking finding), and entries list no media or model.
#include "src/export/world_reader/reader_seams.hpp"

#include "src/export/world_reader/reader_sections.hpp"

namespace sorvel::exporting::world_reader {

std::string render_reader_canvases(ReaderRenderContext& context, const model::WikiPageBlock& block) {
  context.push_issue("canvasUnavailable", block.source_id, true);
  return unavailable_paragraph(context);
}

std::string render_entry_media_section(ReaderRenderContext&, const model::WorldEntity&) { return {}; }

std::string render_reader_model_figure(ReaderRenderContext&, const model::WorldEntity&) { return {}; }

}  // namespace sorvel::exporting::world_reader
