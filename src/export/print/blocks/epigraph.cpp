#include "src/export/print/blocks/epigraph.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/utf.hpp"
#include "src/export/print/blocks/block_presets.hpp"
#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_page_breaks.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "src/export/print/blocks/plates/colour_text.hpp"
#include "src/export/print/blocks/section_blocks.hpp"
#include "src/export/print/context/line_placements.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

constexpr std::string_view kOpeningMark = "\u201C";
constexpr std::string_view kClosingMark = "\u201D";
// The marks stand 3.5 times the epigraph's size; the rest of the block's room is kept in units of
// that size in millimetres (e), so the marks clear the text at every size.
constexpr float kMarkScale = 3.5f;
// A light warm grey, so the marks frame the text without competing with it.
constexpr std::string_view kMarkColour = "#CFCBC2";

// One large mark with its baseline at (x, y), in the mark colour; the book colour comes back after.
void draw_quote_mark(PdfWriterContext& context, std::string_view mark, float x_mm, float y_mm,
                     float size_pt) {
  draw_text_at_position(context, mark, size_pt, d::face_regular, {}, x_mm, y_mm,
                        parse_color_text(kMarkColour));
}

bool has_words(const std::vector<model::TextRun>& runs) {
  return std::any_of(runs.begin(), runs.end(),
                     [](const auto& run) { return !model::utf::is_blank(run.text); });
}

// Half the profile's base size of space around the block (Large Print too), at the top of a page
// too; it starts no page of its own.
void space_around(Composition& composition) {
  auto& context = *composition.context;
  context.cursor_y_mm -= spacing_b_mm(composition, 0.5f);
}

}  // namespace

std::optional<std::string> epigraph_attribution_text(const model::OptionalText& source,
                                                     const model::OptionalText& work) {
  if (!source) return std::nullopt;
  return work ? "  \u2014 " + *source + ", " + *work : "  \u2014 " + *source;
}

void draw_epigraph(Composition& composition, const model::EpigraphBlock& epigraph, bool centred) {
  auto& context = *composition.context;
  const BlockPreset preset = block_style_preset(BlockFamily::epigraph, &composition.style).preset;
  const float size = context.base_size_pt() * preset.size_factor;
  const float e = size * mm_per_pt;
  const std::uint8_t face = preset.italic ? d::face_italic : d::face_regular;
  const float width = context.content_width_mm();
  const float measure = 0.8f * width;
  const float offset = preset.centred ? std::max(0.0f, (width - measure) / 2) : 0.0f;

  ParagraphStyle style;
  style.size_pt = size;
  style.base_face = face;
  style.alignment = preset.centred ? Alignment::centre : Alignment::left;
  style.left_indent_mm = offset;
  style.right_indent_mm = std::max(0.0f, width - offset - measure);
  // The block makes the keep decision for its lines itself, below.
  style.keep_rule_off = true;
  // Where no body font measures the lines: eight tenths of a full line's characters at the size.
  style.line_length_estimate =
      size > 0 ? std::max<std::size_t>(
                     1, static_cast<std::size_t>(0.8f * static_cast<float>(characters_per_line(width, size))))
               : 48;
  auto services = composition.paragraph_services();

  const bool words = has_words(epigraph.runs);
  const auto attribution = epigraph_attribution_text(epigraph.source, epigraph.work);
  const float line = context.line_height(size);
  const float closing_room = 1.91f * e;
  const std::size_t laid_out =
      words ? static_cast<std::size_t>(
                  std::max(1L, std::lround(paragraph_height(context, services, epigraph.runs, style) / line)))
            : 0;
  std::size_t lines = laid_out;
  if (!attribution && lines > 0) --lines;  // the closing mark stands level with the last line's foot
  const bool marks = preset.quote_marks && (words || attribution);

  space_around(composition);
  if (marks) {
    const float needed = 2.41f * e + line * static_cast<float>(lines) + closing_room;
    if (!at_page_top(context) &&
        context.cursor_y_mm - needed < context.margin_bottom_mm + context.note_reserve_mm)
      start_new_page(context);
    context.cursor_y_mm -= 2.41f * e;
  }
  // The lines move on whole rather than leave fewer than two of them here, marks or none.
  keep_paragraph_lines_together(context, laid_out, line, centred);
  const float x0 = context.margin_left_mm + offset;
  const float mark_size = kMarkScale * size;
  if (marks) {
    draw_quote_mark(context, kOpeningMark, std::max(context.margin_left_mm, x0 + 0.15f * measure),
                    context.cursor_y_mm - 0.18f * e, mark_size);
  }
  // Plain lines centred in the block's own measure.
  style.plain_line_drawing = true;
  if (preset.centred) style.band = AlignmentBand{x0, measure};
  if (words) draw_paragraph(context, services, epigraph.runs, style);
  const float attribution_size = 0.85f * size;
  // The attribution may move to the next page; the closing mark goes with it.
  if (attribution) ensure_line_room(context, context.line_height(attribution_size));
  // The closing mark hangs from the attribution's baseline, or without one from the last line's.
  const float reference = attribution || !words
                              ? context.cursor_y_mm
                              : context.cursor_y_mm + paragraph_line_advance(context, style);
  if (attribution) {
    if (preset.centred) {
      draw_centered_line_in_band(context, *attribution, attribution_size, face, x0, measure);
    } else {
      draw_aligned_line(context, *attribution, attribution_size, face, {}, Alignment::left);
    }
  }
  if (marks) {
    const float mark_width = measure_text_width(context, {}, kClosingMark, d::face_regular, mark_size);
    draw_quote_mark(context, kClosingMark, std::max(context.margin_left_mm, x0 + 0.85f * measure - mark_width),
                    reference - 3.59f * e, mark_size);
    context.cursor_y_mm = std::min(context.cursor_y_mm, reference - closing_room - 0.75f * e);
  }
  space_around(composition);
}

}  // namespace sorvel::print
