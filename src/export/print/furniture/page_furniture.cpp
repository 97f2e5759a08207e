#include "src/export/print/furniture/page_furniture.hpp"

#include "src/domain/layout/pictures/raster/flipbook_frames.hpp"
#include "src/export/print/context/writer_page_flow.hpp"
#include "src/export/print/furniture/page_objects.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

std::vector<d::PageNote> laid_out_notes(const PdfWriterContext& context) {
  std::vector<d::PageNote> notes;
  for (const auto& note : context.page_notes) {
    notes.push_back(d::PageNote{note.lines});
  }
  return notes;
}

}  // namespace

void draw_running_heads(PdfWriterContext& context) {
  // Once a page: its notes are flushed and its heads drawn when it is left.
  if (context.running_heads_drawn) return;
  context.running_heads_drawn = true;
  auto& record = context.current_page();
  record.label = page_label(context);
  if (!context.fonts || !context.font_table || !context.style || !context.measurer) return;

  const d::FinishingPage page = finishing_page_of(context);

  auto& state = context.finishing;
  state.finished = false;
  state.page_number = context.page_count;
  state.front_matter_counter = context.front_folio;
  state.body_counter = context.body_folio;
  state.body_counter_active = context.in_body_matter;
  const bool bare = record.blank && !record.keeps_furniture;
  state.shows_folio = context.show_folio && !bare && !context.plate_page;
  record.folio_printed = state.shows_folio && !d::folio_text(state, *context.style).empty();
  // A draft's document is dropped unseen, and nothing it learns depends on the heads, folio and
  // notes drawn here: of its furniture, the page record's label and folio are all it keeps.
  if (context.draft) return;
  // Whether a section's pages carry running heads is the section's to say (front matter included).
  state.shows_running_head =
      context.show_running_heads && !context.page_opens_chapter && !bare && !context.plate_page;
  state.running_head_suppressed = context.page_suppresses_head;
  state.opens_chapter = context.page_opens_chapter;
  state.full_page_element = context.plate_page;
  state.front_or_back_matter = context.in_matter_section;
  state.left_head_text = context.running_head_left;
  state.right_head_text = context.running_head_right;
  state.note_size_pt = context.note_size_pt > 0 ? context.note_size_pt : context.base_size_pt() * 0.85f;
  state.pending_notes = laid_out_notes(context);
  state.line_spacing = context.line_scale;
  state.line_height_multiplier = context.line_height_multiplier();
  // A flip-book frame is laid on the page's own paper.
  state.flattening_colour.reset();
  if (context.page_color)
    state.flattening_colour =
        d::SpanColour{context.page_color->red, context.page_color->green, context.page_color->blue};

  d::LayoutCanvas canvas = layout_canvas_of(context);
  d::FinishingTools tools{*context.style, *context.measurer};
  tools.frames = d::flipbook_frame_picture;
  // The running head and the folio are layers the author may move, scale or send behind.
  std::string open_layer;
  tools.begin_marked_content = [&](std::string_view name) {
    open_layer = name;
    begin_marked_content(context, name);
  };
  tools.end_marked_content = [&] { end_marked_content(context, open_layer); };
  d::draw_running_heads(canvas, page, state, tools);
}

}  // namespace sorvel::print
