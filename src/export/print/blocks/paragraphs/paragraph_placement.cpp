#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/story/utf.hpp"
#include "src/domain/layout/bidi/visual_order.hpp"
#include "src/domain/layout/breaking/styled_wrapping.hpp"
#include "src/domain/layout/drawing/redacted_span.hpp"
#include "src/domain/layout/dropcap/drop_cap.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_page_breaks.hpp"
#include "src/export/print/blocks/wrap/wrap_region.hpp"
#include "src/export/print/context/line_placements.hpp"
#include "src/export/print/headings/heading_text.hpp"
#include "src/fonts/pdf/text_fitting.hpp"
#include "src/fonts/shaping/drop_cap_initial.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

std::string joined_text(const std::vector<model::TextRun>& runs) {
  std::string text;
  for (const auto& run : runs) text += run.text;
  return text;
}

model::TextRun plain_run(std::string text) {
  model::TextRun run;
  run.text = std::move(text);
  return run;
}

double LineStatistics::mean_space_ratio() const {
  return justified_lines ? space_ratio_sum / static_cast<double>(justified_lines) : 0.0;
}

double LineStatistics::space_ratio_spread() const {
  if (!justified_lines) return 0.0;
  const double mean = mean_space_ratio();
  return std::sqrt(std::max(0.0, space_ratio_squares / static_cast<double>(justified_lines) - mean * mean));
}

namespace {

// A note stands at 0.85 of the size of the line that calls it; a note set in the flow on its own
// at 0.85 of the base size.
float note_size(const PdfWriterContext& context, float line_size_pt = 0) {
  return (line_size_pt > 0 ? line_size_pt : context.base_size_pt()) * 0.85f;
}

// The notes of a page stand one and a half note lines below the text (the rule sits in that
// space).
float note_separator_mm(const PdfWriterContext& context, float size_pt) {
  return 1.5f * context.line_height(size_pt);
}

using d::drawn_span_width;
using d::span_draw_size;

bool same_style_flags(const d::StyledSpan& a, const d::StyledSpan& b) {
  return a.keep_whole == b.keep_whole && a.underline == b.underline && a.strikethrough == b.strikethrough &&
         a.small_caps == b.small_caps && a.superscript == b.superscript && a.subscript == b.subscript &&
         a.code == b.code;
}

}  // namespace

float draw_small_caps_span(PdfWriterContext& context, std::string_view text, std::uint8_t face,
                           const fonts::FontSlot& slot, float size_pt, float x_mm, float baseline_mm,
                           const std::optional<pdfwriter::RgbColor>& colour) {
  const std::optional<float> tracking = context.measurer ? context.measurer->small_caps_tracking_em()
                                        : context.style  ? context.style->typography.small_caps_tracking_em
                                                         : std::nullopt;
  const float tracking_em = tracking && std::isfinite(*tracking) ? d::clamp_tracking_em(*tracking) : 0.0f;
  if (colour) set_fill_color(context, *colour);
  d::LayoutCanvas canvas = layout_canvas_of(context);
  const float end = d::draw_small_caps_text(canvas, slot, face, text, size_pt, x_mm, baseline_mm, tracking_em,
                                            slot_has_small_caps(context, slot, face));
  if (colour) set_fill_color(context, context.default_color);
  return end;
}

namespace {

// The text of a laid-out line as a note prints it: its spans' words with the spaces between.
std::string line_text(const d::SpanLine& line) {
  std::string text;
  for (const auto& span : line) {
    text += span.text;
    if (span.space_after) text += ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A note as a paragraph of its own: the lead text, the runs in the body slot at the note size
// across the text width, hard line breaks kept.
std::vector<d::NoteLine> laid_out_note(const PdfWriterContext& context, std::string lead,
                                       const std::vector<model::TextRun>& runs, float size_pt) {
  // Without a measurer no body font is loaded: the lines are wrapped by their length.
  const d::CharacterCountMeasurer estimate;
  const d::TextMeasurer& measurer = context.measurer ? *context.measurer : estimate;
  d::StyledParagraph paragraph;
  paragraph.runs = runs;
  paragraph.prefix = std::move(lead);
  paragraph.font_size = size_pt;
  paragraph.measure = context.page_width_mm - context.margin_inner_mm - context.margin_outer_mm;
  paragraph.character_limit = characters_per_line(paragraph.measure, paragraph.font_size);
  const d::ParagraphLines laid = d::layout_text_with_breaks(measurer, paragraph);
  std::vector<d::NoteLine> lines;
  if (!laid.styled) {
    for (const auto& line : laid.plain) lines.push_back({line});
    return lines;
  }
  lines.reserve(laid.lines.size());
  for (const auto& line : laid.lines) lines.push_back({line_text(line), line});
  return lines;
}

}  // namespace

std::vector<d::NoteLine> note_text_lines(const PdfWriterContext& context, const std::string& marker,
                                         const std::vector<model::TextRun>& runs, float line_size_pt) {
  return laid_out_note(context, "[" + marker + "] ", runs, note_size(context, line_size_pt));
}

float note_height(const PdfWriterContext& context, const std::vector<model::TextRun>& runs,
                  float line_size_pt) {
  const float size = note_size(context, line_size_pt);
  float line = context.line_height(size);
  float height = static_cast<float>(laid_out_note(context, "", runs, size).size()) * line;
  if (context.page_notes.empty()) height += note_separator_mm(context, size);
  return height;
}

namespace {

// How many of `count` note lines of height `line` the page has room for: the room below the
// calling line, at most half the text block, holds one and a half lines above all the page's note
// lines.
std::size_t fitting_note_lines(const PdfWriterContext& context, float line, float calling_line_mm,
                               std::size_t count) {
  const float half_block = (context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm) * 0.5f;
  const float room =
      std::min(context.cursor_y_mm - calling_line_mm - context.margin_bottom_mm + 0.001f, half_block);
  std::size_t fit = 0;
  while (fit < count && room >= 1.5f * line + line * static_cast<float>(context.note_line_count + fit + 1))
    ++fit;
  return fit;
}

}  // namespace

void queue_note_lines(PdfWriterContext& context, const std::string& label, std::vector<d::NoteLine> lines,
                      float size_pt, float calling_line_mm, bool page_break_allowed) {
  if (lines.empty()) return;
  const float line = context.line_height(size_pt);
  std::size_t fit = fitting_note_lines(context, line, calling_line_mm, lines.size());
  if (fit == 0) {
    if (!page_break_allowed) {
      // Nothing waits here: the caller took the carried lines out before.
      context.carried_note_lines.insert(context.carried_note_lines.begin(), lines.begin(), lines.end());
      return;
    }
    start_new_page(context);
    fit = std::max<std::size_t>(1, fitting_note_lines(context, line, calling_line_mm, lines.size()));
  }
  if (fit < lines.size()) {
    // What waits already came first (a note longer than half a page, still running on), so it
    // keeps its place ahead of these.
    context.carried_note_lines.insert(context.carried_note_lines.end(),
                                      lines.begin() + static_cast<std::ptrdiff_t>(fit), lines.end());
    lines.resize(fit);
  }
  context.note_line_count += fit;
  context.note_reserve_mm = 1.5f * line + line * static_cast<float>(context.note_line_count);
  context.note_size_pt = size_pt;
  QueuedNote note;
  note.marker = label;
  note.lines = std::move(lines);
  context.page_notes.push_back(std::move(note));
}

void queue_note(PdfWriterContext& context, const std::string& id, const NoteEntry& note, float line_size_pt,
                float calling_line_mm) {
  if (!id.empty() && context.placed_note_ids.count(id)) return;
  auto lines = note_text_lines(context, note.marker, note.runs, line_size_pt);
  if (lines.empty()) return;
  if (!id.empty()) context.placed_note_ids.insert(id);
  queue_note_lines(context, id, std::move(lines), note_size(context, line_size_pt), calling_line_mm, true);
}

void place_carried_notes(PdfWriterContext& context, float calling_line_mm) {
  if (context.carried_note_lines.empty()) return;
  // The lines were broken at their own note's size, which they keep.
  const float size = context.note_size_pt > 0 ? context.note_size_pt : note_size(context);
  if (calling_line_mm < 0) calling_line_mm = context.line_height(context.base_size_pt());
  queue_note_lines(context, "", std::exchange(context.carried_note_lines, {}), size, calling_line_mm, false);
}

float measure_span_with_space(const d::TextMeasurer& measurer, const d::SpanLine& spans, std::size_t index,
                              float size_pt, const d::TextSlot& slot) {
  const auto& span = spans[index];
  if (!span.space_after) return drawn_span_width(measurer, span, span.text, slot, size_pt);
  const d::StyledSpan* next = index + 1 < spans.size() ? &spans[index + 1] : nullptr;
  // Measured as one text with the space, so that kerning and shaping run across it; the face
  // may differ.
  if (span.scale == 1 && (!next || (next->scale == 1 && same_style_flags(span, *next) &&
                                    next->font_override == span.font_override)))
    return drawn_span_width(measurer, span, span.text + " ", slot, size_pt);
  // Else a space in the next span's style (in its small capitals too), or in its own at the end.
  const auto& spacer = next ? *next : span;
  return drawn_span_width(measurer, span, span.text, slot, size_pt) +
         drawn_span_width(measurer, spacer, " ", slot, size_pt);
}

// A line's anchors on the page it stands on: the blocks waiting for their first line and the
// index marks its spans carry.
void record_anchor_page_labels(PdfWriterContext& context, const d::SpanLine& line) {
  std::vector<PlacedItem> items = std::exchange(context.anchors_waiting, {});
  for (const auto& span : line)
    if (span.index_ref && !span.index_ref->empty())
      items.push_back(PlacedItem{index_mark_anchor(*span.index_ref)});
  record_anchor_pages(context, items);
}

namespace {

// The natural widths of a line's spans and of the word spaces after them. A gap follows a span
// that says so (its space may measure nothing in an odd face: the gap is still the line's, and
// widened with the others).
struct MeasuredSpans {
  std::vector<float> widths, spaces;
  float natural = 0, space_total = 0;
  std::size_t space_count = 0;
};

bool gap_after(const d::SpanLine& line, std::size_t i) { return line[i].space_after && i + 1 < line.size(); }

MeasuredSpans measure_spans(const d::TextMeasurer& measurer, const d::SpanLine& line, const d::TextSlot& slot,
                            float size_pt) {
  MeasuredSpans measured;
  measured.widths.resize(line.size());
  measured.spaces.assign(line.size(), 0.0f);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto& span = line[i];
    // What the breaker kept for the span, else measured here: the same numbers either way.
    const d::DrawnWidths* kept = d::kept_drawn_widths(measurer, span, slot, size_pt);
    measured.widths[i] = kept ? kept->text : drawn_span_width(measurer, span, span.text, slot, size_pt);
    measured.natural += measured.widths[i];
    if (gap_after(line, i)) {
      measured.spaces[i] = kept ? kept->space : d::drawn_space_width(measurer, span, slot, size_pt);
      measured.space_total += measured.spaces[i];
      ++measured.space_count;
    }
  }
  return measured;
}

// Draws the spans from x along the baseline y, each gap as wide as `gap_width` gives it.
template <typename GapWidth>
void draw_spans(PdfWriterContext& context, const d::TextMeasurer& measurer, const d::SpanLine& line,
                const std::vector<float>& widths, const d::TextSlot& slot, float size_pt, float x, float y,
                bool redaction, const GapWidth& gap_width) {
  float at = x;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto& span = line[i];
    auto span_slot = d::effective_slot(span, slot);
    const fonts::LoadedFace* face = face_for_slot(context, span_slot, span.face);
    float size = span_draw_size(span, size_pt);
    // Raised and lowered as every span drawer sets them, by a share of the span's own size.
    const float rise = (span.superscript || span.footnote_ref) ? 0.33f * size * mm_per_pt
                       : span.subscript                        ? -0.18f * size * mm_per_pt
                                                               : 0.0f;
    // A note call is set as a superscript whether or not its run says so: its bars and rules
    // are drawn at the size and height of its figures.
    d::StyledSpan marked = span;
    if (span.footnote_ref) marked.superscript = true;
    const bool barred = redaction && span.text.find("\xE2\x96\x88") != std::string::npos;
    if (context.draft) {
      // Marks the page as used, as the glyphs would.
      if (i == 0) pw::layer_add_operation(context.current_layer(), "n");
    } else if (barred) {
      // The hidden characters as bars, the rest of the span in its own look.
      d::LayoutCanvas canvas = layout_canvas_of(context);
      canvas.small_caps_tracking_em = measurer.small_caps_tracking_em();
      d::StyledSpan shown = marked;
      shown.space_after = false;
      d::draw_span_with_redaction(canvas, measurer, shown, slot, size_pt, at, y, true);
    } else if (face && !span.text.empty() && span.small_caps) {
      std::optional<pw::RgbColor> colour;
      if (span.colour) colour = pw::RgbColor{span.colour->r, span.colour->g, span.colour->b};
      draw_small_caps_span(context, span.text, span.face, d::font_slot_for(span_slot), size, at, y + rise,
                           colour);
    } else if (face && !span.text.empty()) {
      if (span.colour) set_fill_color(context, {span.colour->r, span.colour->g, span.colour->b});
      fonts::EmitOptions options;
      options.beside = true;
      emit_slot_text(context, span.text, size, span.face, d::font_slot_for(span_slot), at, y + rise, options);
      if (span.colour) set_fill_color(context, context.default_color);
    } else if (!span.text.empty()) {
      // No font set for the slot: the span in the standard face of its face bits, where the
      // estimate measured it, so that no text is lost.
      if (span.colour) set_fill_color(context, {span.colour->r, span.colour->g, span.colour->b});
      draw_text_at_position(context, span.text, size, span.face, span_slot, at, y + rise);
      if (span.colour) set_fill_color(context, context.default_color);
    }
    if ((span.underline || span.strikethrough) && !barred) {
      d::LayoutCanvas canvas = layout_canvas_of(context);
      d::draw_span_rules(canvas, measurer, marked, slot, size_pt, at, y + rise);
    }
    at += widths[i];
    if (gap_after(line, i)) at += gap_width(i);
  }
}

}  // namespace

bool draw_span_list(PdfWriterContext& context, const d::TextMeasurer& measurer, const d::SpanLine& line,
                    const LineDrawRequest& request, const d::TextSlot& slot, float y,
                    LineStatistics* statistics, bool paragraph_line, bool redaction) {
  const bool recording = paragraph_line && records_lines(context);
  if (!request.justify && !recording) return false;
  const float size_pt = request.size;
  const float x = request.start_x;
  const float measure = request.target_width;
  const bool justify = request.justify;
  // Natural widths first, so that a justified line can spread what is left over its spaces.
  const MeasuredSpans measured = measure_spans(measurer, line, slot, size_pt);
  const auto& widths = measured.widths;
  const float natural = measured.natural;
  const std::size_t space_count = measured.space_count;
  // One normal space of the body face, whatever the line is set in: the yardstick of the
  // justifier and of the line record.
  const float natural_space = measurer.text_width(d::TextSlot{}, " ", d::face_regular, size_pt);
  // The justifier's verdict is what the page score is told (and only it: asked for only when
  // the line is recorded); the line itself is set justified whenever its gaps come to three
  // quarters of a space at least, however wide they grow, and is left to the caller at natural
  // spacing only when they would have to shrink further.
  std::optional<std::vector<float>> accepted;
  if (recording && justify && space_count > 0) {
    std::vector<bool> word_gaps(line.size() - 1);
    for (std::size_t i = 0; i + 1 < line.size(); ++i) word_gaps[i] = gap_after(line, i);
    accepted = d::justified_word_space(measure, widths, word_gaps, natural_space);
  }
  const float even_gap = space_count > 0 ? (measure - natural) / static_cast<float>(space_count) : 0.0f;
  const bool widths_finite = std::isfinite(natural);
  const bool spread = justify && line.size() >= 2 && space_count > 0 && std::isfinite(measure) &&
                      measure != 0 && std::isfinite(natural_space) && natural_space > 0 && widths_finite &&
                      even_gap >= 0.75f * natural_space - 0.0001f;
  if (justify && space_count > 0 && statistics && natural_space > 0) {
    ++statistics->justified_lines;
    if (!spread) ++statistics->natural_spacing_lines;
    const float set = spread ? even_gap : measured.space_total / static_cast<float>(space_count);
    const double ratio = set / natural_space;
    if (ratio > 1.5) ++statistics->loose_lines;
    if (ratio > 2.0) ++statistics->very_loose_lines;
    statistics->space_ratio_sum += ratio;
    statistics->space_ratio_squares += ratio * ratio;
  }
  if (spread)
    draw_spans(context, measurer, line, widths, slot, size_pt, x, y, redaction,
               [&](std::size_t) { return even_gap; });
  if (recording) {
    // The record names the widened gaps where they stand on the page.
    std::vector<float> gap_centres;
    if (spread && measure > 0) {
      float at = x;
      for (std::size_t i = 0; i < line.size(); ++i) {
        at += widths[i];
        if (!gap_after(line, i)) continue;
        gap_centres.push_back(at + even_gap * 0.5f);
        at += even_gap;
      }
    }
    SetLine set;
    set.place = {saturated_count(request.line_index), saturated_count(request.line_count),
                 request.ragged_paragraph};
    set.measure = measure;
    set.words_width = natural;
    for (std::size_t i = 0; i < line.size(); ++i)
      set.natural_width +=
          i + 1 < line.size() ? measure_span_with_space(measurer, line, i, size_pt, slot) : widths[i];
    set.space_width = natural_space;
    set.gaps = static_cast<std::uint32_t>(space_count);
    set.spans = saturated_count(line.size());
    set.words = saturated_count(line.empty() ? 0 : space_count + 1);
    set.baseline_mm = y;
    set.gap_centres = std::move(gap_centres);
    set.justified = justify;
    set.refused = justify && !accepted;
    set.ends_with_hyphen = !line.empty() && !line.back().text.empty() && line.back().text.back() == '-';
    record_set_line(context, set);
  }
  return spread;
}

void draw_span_at(PdfWriterContext& context, const d::TextMeasurer& measurer, const d::StyledSpan& span,
                  const d::TextSlot& slot, float size_pt, float x_mm) {
  const d::SpanLine line{span};
  const MeasuredSpans measured = measure_spans(measurer, line, slot, size_pt);
  draw_spans(context, measurer, line, measured.widths, slot, size_pt, x_mm, context.cursor_y_mm, false,
             [](std::size_t) { return 0.0f; });
}

void draw_spans_at_natural_spacing(PdfWriterContext& context, const d::TextMeasurer& measurer,
                                   const d::SpanLine& line, const LineDrawRequest& request,
                                   const d::TextSlot& slot, float y, bool redaction) {
  const MeasuredSpans measured = measure_spans(measurer, line, slot, request.size);
  draw_spans(context, measurer, line, measured.widths, slot, request.size, request.start_x, y, redaction,
             [&](std::size_t i) { return measured.spaces[i]; });
}

namespace {

// How a line left at natural spacing moves on after a span a word gap follows: by the span's own
// space (the drawer's default), or as a body paragraph sets it.
enum class NaturalGaps { spans_own, paragraph, paragraph_small_caps };

bool set_line(PdfWriterContext& context, const d::TextMeasurer& measurer, const d::SpanLine& line,
              const LineDrawRequest& request, const d::TextSlot& slot, float y, LineStatistics* statistics,
              bool paragraph_line, bool redaction, NaturalGaps gaps) {
  record_anchor_page_labels(context, line);
  if (statistics) ++statistics->lines;
  context.line_log.push_back({context.page_count, y});
  if (draw_span_list(context, measurer, line, request, slot, y, statistics, paragraph_line, redaction))
    return true;
  if (gaps == NaturalGaps::spans_own) {
    draw_spans_at_natural_spacing(context, measurer, line, request, slot, y, redaction);
    return false;
  }
  const MeasuredSpans measured = measure_spans(measurer, line, slot, request.size);
  // In small capitals one space follows the span, with the tracking every small capital takes.
  float tracking_mm = 0;
  if (const auto tracking = measurer.small_caps_tracking_em(); tracking && std::isfinite(*tracking))
    tracking_mm = mm_per_pt * request.size * d::clamp_tracking_em(*tracking);
  draw_spans(context, measurer, line, measured.widths, slot, request.size, request.start_x, y, redaction,
             [&](std::size_t i) {
               if (gaps == NaturalGaps::paragraph_small_caps)
                 return d::drawn_space_width(measurer, line[i], slot, request.size) + tracking_mm;
               // The span with its space, measured as the line's widths are: what is past the
               // span's own width is the gap.
               return measure_span_with_space(measurer, line, i, request.size, slot) - measured.widths[i];
             });
  return false;
}

}  // namespace

bool set_span_line(PdfWriterContext& context, const d::TextMeasurer& measurer, const d::SpanLine& line,
                   const LineDrawRequest& request, const d::TextSlot& slot, float y,
                   LineStatistics* statistics, bool paragraph_line, bool redaction) {
  return set_line(context, measurer, line, request, slot, y, statistics, paragraph_line, redaction,
                  NaturalGaps::spans_own);
}

namespace {

// Notes the line calls that are not placed yet, with their height.
float pending_note_height(const PdfWriterContext& context, const d::SpanLine& line, float size_pt) {
  float height = 0;
  bool first = context.page_notes.empty();
  for (const auto& span : line) {
    if (!span.footnote_ref || context.placed_note_ids.count(*span.footnote_ref)) continue;
    auto found = context.note_table.find(*span.footnote_ref);
    if (found == context.note_table.end()) continue;
    // A long note runs on over the next pages: the line needs room for its first line only.
    const float size = note_size(context, size_pt);
    const float separator = first ? note_separator_mm(context, size) : 0.0f;
    height +=
        std::min(note_height(context, found->second.runs, size_pt), separator + context.line_height(size));
    first = false;
  }
  return height;
}

}  // namespace

void place_line_footnotes(PdfWriterContext& context, const d::SpanLine& line, float advance_mm,
                          float size_pt) {
  if (context.carried_note_lines.empty() && context.note_table.empty()) return;
  // What an earlier page had no room for comes first, on the page of this line of running text.
  place_carried_notes(context, advance_mm);
  for (const auto& span : line) {
    if (!span.footnote_ref) continue;
    auto found = context.note_table.find(*span.footnote_ref);
    if (found == context.note_table.end()) continue;
    queue_note(context, *span.footnote_ref, found->second, size_pt, advance_mm);
  }
}

namespace {

// Lines [first, first + count) of a paragraph that stand beside a wrap region: `width` wide
// (side indents included), starting `offset` right of the margin.
struct LinesBeside {
  std::size_t first = 0, count = 0;
  float width = 0, offset = 0;
};

const std::vector<d::SpanLine>& paragraph_lines(const PdfWriterContext& context,
                                                const ParagraphServices& services,
                                                const std::vector<model::TextRun>& runs,
                                                const ParagraphStyle& style,
                                                std::vector<d::SpanLine>& storage,
                                                const LinesBeside* beside = nullptr);

// What the paragraph is broken by: its size, its measure between the side indents (beside a
// region, the band's), its first-line indent, justification, capitals and characters per line.
d::ParagraphBreakRequest paragraph_break_request(const PdfWriterContext& context, const ParagraphStyle& style,
                                                 const LinesBeside* beside) {
  float measure = context.content_width_mm() - style.left_indent_mm - style.right_indent_mm;
  d::ParagraphBreakRequest request;
  request.size = style.size_pt;
  request.measure = measure;
  request.first_line_indent = style.first_line_indent_mm;
  request.justify = style.justify;
  request.capitals_first_line = style.capitals_first_line;
  request.small_capitals = style.small_caps;
  // Without a body font lines are wrapped by characters: the block's estimate of how many fit.
  request.character_limit = style.line_length_estimate > 0 ? style.line_length_estimate
                                                           : characters_per_line(measure, style.size_pt);
  if (beside) {
    request.band = {true, beside->first, beside->width - style.left_indent_mm - style.right_indent_mm,
                    beside->count};
  } else if (!style.justify && style.first_line_indent_mm > 0) {
    // The banded filler takes the indent off the first line.
    request.band = {true, 0, measure, 0};
  }
  return request;
}

const std::vector<d::SpanLine>& paragraph_lines(const PdfWriterContext& context,
                                                const ParagraphServices& services,
                                                const std::vector<model::TextRun>& runs,
                                                const ParagraphStyle& style,
                                                std::vector<d::SpanLine>& storage,
                                                const LinesBeside* beside) {
  const d::ParagraphBreakRequest request = paragraph_break_request(context, style, beside);
  const LineBreakKey key{&runs,
                         request.size,
                         request.measure,
                         request.first_line_indent,
                         request.justify,
                         style.base_face,
                         request.band.active,
                         request.band.width,
                         request.band.first_line,
                         request.band.line_count,
                         request.capitals_first_line,
                         request.small_capitals};
  if (services.line_breaks) {
    if (const auto* kept = services.line_breaks->find(key, runs)) return *kept;
    if (const auto* foreseen = services.line_breaks->keep_foreseen(key, request)) return *foreseen;
  }
  std::vector<model::TextRun> styled = runs_in_base_face(runs, style.base_face);
  if (services.line_breaks && services.line_breaks->collecting()) {
    services.line_breaks->note({key, runs, std::move(styled), request});
    storage.clear();
    return storage;
  }
  storage = d::compose_paragraph_lines(services.layout, styled, request);
  if (services.line_breaks) return services.line_breaks->keep(key, runs, std::move(storage));
  return storage;
}

}  // namespace

float paragraph_line_advance(const PdfWriterContext& context, const ParagraphStyle& style) {
  return context.line_height(style.size_pt) * style.advance_factor;
}

float runs_advance_factor(const std::vector<model::TextRun>& runs, float size_pt) {
  float factor = 1;
  for (const auto& run : runs) {
    float own = 1;
    if (run.size_pt && *run.size_pt > 0 && std::isfinite(*run.size_pt))
      own = std::min(200.0f, std::max(1.0f, *run.size_pt)) / size_pt;
    else if (run.size_em && std::isfinite(*run.size_em))
      own = std::clamp(*run.size_em, 0.5f, 3.0f);
    if (std::isfinite(own)) factor = std::max(factor, own);
  }
  return factor;
}

namespace {

// The runs with the style's first-line marker in front, and the style without it.
std::pair<std::vector<model::TextRun>, ParagraphStyle> with_first_line_marker(
    const std::vector<model::TextRun>& runs, const ParagraphStyle& style) {
  std::vector<model::TextRun> marked;
  marked.reserve(runs.size() + 1);
  marked.emplace_back().text = style.first_line_marker;
  marked.insert(marked.end(), runs.begin(), runs.end());
  ParagraphStyle rest = style;
  rest.first_line_marker.clear();
  return {std::move(marked), std::move(rest)};
}

}  // namespace

float paragraph_height(const PdfWriterContext& context, const ParagraphServices& services,
                       const std::vector<model::TextRun>& runs, const ParagraphStyle& style) {
  if (!style.first_line_marker.empty()) {
    const auto [marked, rest] = with_first_line_marker(runs, style);
    return paragraph_height(context, services, marked, rest);
  }
  std::vector<d::SpanLine> storage;
  const auto& lines = paragraph_lines(context, services, runs, style, storage);
  return paragraph_line_advance(context, style) * static_cast<float>(std::max<std::size_t>(lines.size(), 1));
}

namespace {

// A body paragraph's breaks are planned where a body font measures its lines; without one the
// lines go over by the fit rule.
bool breaks_are_planned(const PdfWriterContext& context, const ParagraphStyle& style) {
  return style.plan_breaks && face_for_slot(context, d::TextSlot{}, d::face_regular) != nullptr;
}

// The room the paragraph keeps below its last line: a body line of what follows when kept with
// the next block (the next block's line, not this paragraph's larger one), or the reserve asked for.
float room_kept_after(const PdfWriterContext& context, const ParagraphStyle& style) {
  return std::max(style.reserve_after_mm, style.keep_with_next ? context.line_height(style.size_pt) : 0.0f);
}

// Sets lines [first, end) from the cursor; with the fit rule a line that does not fit (with the
// notes it calls) moves to a new page.
bool may_hold_right_to_left(const d::SpanLine& line) {
  for (const auto& span : line) {
    for (unsigned char c : span.text)
      if (c >= 0x80) return true;
  }
  return false;
}

// A draft's line is placed, never drawn: it keeps what the pass learns from it (the page its
// index marks stand on, its place in the line log, its page marked used) and leaves its spans
// unmeasured, since their widths serve only the drawing, the spacing statistics and the line
// records, all of which the final pass makes afresh.
void place_draft_line(PdfWriterContext& context, const d::SpanLine& line, LineStatistics& statistics) {
  record_anchor_page_labels(context, line);
  ++statistics.lines;
  context.line_log.push_back({context.page_count, context.cursor_y_mm});
  if (!line.empty()) pw::layer_add_operation(context.current_layer(), "n");
}

// How a paragraph's lines go over the page: by the fit rule alone (the caller has made room, or
// decided for the whole paragraph), by the simple rule, or at the breaks planned for it.
struct LinePageTurns {
  bool fit_rule = false;
  bool simple = false;
  bool planned = false;
  std::vector<std::size_t> breaks;  // with a plan: the lines, counted from the first, that turn a page
  std::size_t recorded_chunks = 0;  // the risk recorder's fragments before the plan recorded its own
};

// The keep decision, made before the first line is drawn: whether the `count` lines start on a
// new page so that none of them is stranded, and how they go over the pages after.
LinePageTurns keep_paragraph_lines(PdfWriterContext& context, const ParagraphStyle& style,
                                   std::size_t count) {
  LinePageTurns turns;
  turns.fit_rule = true;
  turns.simple = style.simple_breaks;
  turns.planned = !turns.simple && breaks_are_planned(context, style);
  if (count == 0) return turns;
  const float height = paragraph_line_advance(context, style);
  const float keep_after = room_kept_after(context, style);
  const float whole = keep_after + height * static_cast<float>(count);
  const float bottom = context.margin_bottom_mm + context.note_reserve_mm;
  if (style.keep_together &&
      whole <= context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm &&
      context.cursor_y_mm - whole < bottom && !at_page_top(context)) {
    start_new_page(context);
  } else if (turns.simple) {
    // With or without a body font to measure the lines: moved whole when fewer than two fit here
    // or one would be left alone on the next page.
    if (moves_whole_by_simple_rule(context, count, height)) start_new_page(context);
  } else if (!turns.planned) {
    keep_paragraph_lines_together(context, count, height, style.keep_rule_off);
  }
  if (turns.planned) {
    if (context.risk_recorder) turns.recorded_chunks = context.risk_recorder->fragments.size();
    turns.breaks = plan_paragraph_page_breaks(context, height, count, keep_after, style.relax_breaks);
  }
  return turns;
}

// Draws lines [first, end) of the paragraph from the cursor, each going over the page as `turns`
// says; answers the baseline of the last line drawn (the cursor at entry when none is).
float draw_paragraph_lines(PdfWriterContext& context, const ParagraphServices& services,
                           const std::vector<d::SpanLine>& lines, const ParagraphStyle& style,
                           std::size_t first, std::size_t end, const LinePageTurns& turns,
                           const LinesBeside* beside = nullptr) {
  float measure = context.content_width_mm() - style.left_indent_mm - style.right_indent_mm;
  float height = paragraph_line_advance(context, style);
  float last_baseline = context.cursor_y_mm;
  const bool fit_rule = turns.fit_rule;
  if (lines.empty()) {
    // No line: the cursor stays where it is. A collecting walk, which sets every paragraph as no
    // lines, still gives each the room of its lines, so that its pages go on as the set ones do.
    if (!(services.line_breaks && services.line_breaks->collecting())) return last_baseline;
    if (fit_rule) ensure_line_room(context, height);
    context.cursor_y_mm -= height * static_cast<float>(std::max<std::size_t>(end - first, 1));
    return last_baseline;
  }
  const std::size_t last_line = std::min(end, lines.size());
  const bool simple = fit_rule && turns.simple;
  const bool planned = fit_rule && turns.planned;
  const auto& breaks = turns.breaks;
  std::size_t next_break = 0;
  const std::size_t recorded_chunks = turns.recorded_chunks;
  bool unplanned_turn = false;
  std::vector<std::uint32_t> line_pages;
  const std::uint32_t first_page = context.page_count;
  std::uint32_t page_of_last_line = context.page_count;
  std::size_t lines_on_page = 0;
  d::SpanLine visual, small_capitals;
  for (std::size_t k = first; k < last_line; ++k) {
    const auto* shown = &lines[k];
    float notes = pending_note_height(context, *shown, style.size_pt);
    if (planned) {
      const bool planned_turn = next_break < breaks.size() && breaks[next_break] == k - first;
      while (next_break < breaks.size() && breaks[next_break] <= k - first) ++next_break;
      // The notes a line calls raise the foot reserve, which the plan did not know: a line they
      // leave no room for goes over too.
      const bool crowded =
          context.cursor_y_mm - height - notes < context.margin_bottom_mm + context.note_reserve_mm - 0.001f;
      if (!at_page_top(context) && (planned_turn || crowded)) {
        unplanned_turn = unplanned_turn || !planned_turn;
        start_new_page(context);
      }
    } else if (simple) {
      if (!at_page_top(context) && !line_fits(context, height + notes)) start_new_page(context);
    } else if (fit_rule && !at_page_top(context)) {
      // A scene break that follows needs the paragraph's end with it, or the break would stand
      // unseen at a page turn: the last line goes on with it when two lines stay here.
      const float reserve = style.reserve_after_mm;
      const bool goes_with_break = reserve > 0 && k + 1 == last_line && k >= first + 2 &&
                                   lines_on_page >= 2 && !line_fits(context, height + notes + reserve);
      if (goes_with_break || !line_fits(context, height + notes)) start_new_page(context);
    }
    // A note with no room on this page takes its line to the next one.
    place_line_footnotes(context, *shown, height, style.size_pt);
    if (context.page_count != page_of_last_line) lines_on_page = 0;
    page_of_last_line = context.page_count;
    ++lines_on_page;
    if (records_risks(context)) line_pages.push_back(context.page_count);
    if (style.right_to_left || may_hold_right_to_left(*shown)) {
      const int level = style.right_to_left ? 1 : 0;
      if (style.right_to_left || d::has_right_to_left(*shown, level)) {
        visual = d::visual_span_order(*shown, level);
        shown = &visual;
      }
    }
    // In small capitals the words without marks are drawn as the filler measured them; an
    // underlined or code word, or one in a family of its own, keeps its look.
    if (style.small_caps) {
      small_capitals = *shown;
      for (auto& span : small_capitals)
        if (!span.any_style_flag() && !span.font_override) span.small_caps = true;
      shown = &small_capitals;
    }
    const auto& line = *shown;
    last_baseline = context.cursor_y_mm;
    if (context.draft) {
      place_draft_line(context, line, services.statistics);
      context.cursor_y_mm -= height;
      continue;
    }
    // A page turned by the notes a line calls leaves the picture behind: full measure again.
    const bool narrowed =
        beside && context.page_count == first_page && k >= beside->first && k < beside->first + beside->count;
    float indent = k == 0 ? style.first_line_indent_mm : 0.0f;
    float line_measure =
        (narrowed ? beside->width - style.left_indent_mm - style.right_indent_mm : measure) - indent;
    float x = context.margin_left_mm + style.left_indent_mm + (narrowed ? beside->offset : 0.0f) +
              (style.right_to_left ? 0.0f : indent);
    bool last = k + 1 == lines.size();
    bool justify = style.justify && !last;
    if (!justify && style.alignment != Alignment::left) {
      // Each span with the word space after it, the last one without its own; a centred block
      // counts that one too.
      float width = 0;
      const auto& measurer = services.layout.measurer;
      for (std::size_t i = 0; i < line.size(); ++i)
        width += i + 1 < line.size() || style.centred_block
                     ? measure_span_with_space(measurer, line, i, style.size_pt, style.slot)
                     : drawn_span_width(measurer, line[i], line[i].text, style.slot, style.size_pt);
      // The line stands in the whole measure: the indent only narrowed its breaking. A
      // right-to-left first line keeps its indent at its start, on the right.
      float room = line_measure;
      if (!style.right_to_left) {
        x -= indent;
        room += indent;
      }
      float free = std::max(0.0f, room - width);
      x += style.alignment == Alignment::centre ? free * 0.5f : free;
    }
    // Plain left: flush left, not justified.
    const bool plain_left = !style.justify && style.alignment == Alignment::left;
    const LineDrawRequest request{k, lines.size(), line_measure, x, style.size_pt, justify, plain_left};
    set_line(context, services.layout.measurer, line, request, style.slot, context.cursor_y_mm,
             &services.statistics, true, style.redaction,
             style.small_caps ? NaturalGaps::paragraph_small_caps : NaturalGaps::paragraph);
    context.cursor_y_mm -= height;
  }
  if (!planned) {
    record_paragraph_pages(context, line_pages);
  } else if (unplanned_turn && context.risk_recorder) {
    // The notes moved a line the plan had kept: the split as printed replaces the plan's.
    context.risk_recorder->fragments.resize(recorded_chunks);
    record_paragraph_pages(context, line_pages);
  }
  return last_baseline;
}

}  // namespace

namespace {

// Whether setting `count` lines beside a region from the cursor turns a page: the keep rule, or
// a break of the plan anywhere in the paragraph (the wrap then gives way to the full measure);
// without a plan, a line beside the region (before `before`) that does not fit.
bool turns_page_beside(const PdfWriterContext& context, const ParagraphStyle& style, std::size_t count,
                       std::size_t before) {
  if (count == 0) return false;
  const float height = paragraph_line_advance(context, style);
  const float keep_after = room_kept_after(context, style);
  const float whole = keep_after + height * static_cast<float>(count);
  if (style.keep_together &&
      whole <= context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm &&
      context.cursor_y_mm - whole < context.margin_bottom_mm + context.note_reserve_mm &&
      !at_page_top(context))
    return true;
  if (!style.simple_breaks && breaks_are_planned(context, style))
    return !paragraph_page_breaks(context, height, count, keep_after, style.relax_breaks).empty();
  return lines_fitting_here(context, height, count) < std::min(count, before);
}

// The lines beside the region, when the paragraph can narrow them.
std::optional<LinesBeside> lines_beside(const PdfWriterContext& context, const ParagraphStyle& style) {
  if (!style.beside || style.beside->page != context.page_count || style.alignment != Alignment::left)
    return std::nullopt;
  const auto& region = *style.beside;
  if (region.side != WrapSide::left && region.side != WrapSide::right) return std::nullopt;
  const float width = wrap_width_beside_region(context, region);
  const auto counted =
      lines_beside_region(region, context.cursor_y_mm, paragraph_line_advance(context, style));
  if (!(width > 0) || counted.beside == 0) return std::nullopt;
  LinesBeside beside;
  beside.first = counted.above;
  beside.count = counted.beside;
  beside.width = width;
  beside.offset = region.side == WrapSide::left ? region.right - context.margin_left_mm : 0.0f;
  return beside;
}

void lower_to_clear_line(PdfWriterContext& context, const ParagraphStyle& style) {
  if (style.beside && style.beside->page == context.page_count)
    context.cursor_y_mm = std::min(context.cursor_y_mm, style.beside->clear_line);
}

}  // namespace

void draw_redacted_plain_line(PdfWriterContext& context, std::string_view text, const d::TextSlot& slot,
                              std::uint8_t face, float size_pt, float advance_mm) {
  ensure_line_room(context, advance_mm);
  const d::RedactionBar bar = d::redaction_bar(face_for_slot(context, slot, face), size_pt);
  const float baseline = context.cursor_y_mm;
  float x = context.margin_left_mm;
  for (const auto& segment : d::split_redacted_runs(text)) {
    const float width = measure_text_width(context, slot, segment.text, face, size_pt);
    if (segment.redacted) {
      // In the colour the text is set in: the fill colour is left as it stands.
      d::LayoutCanvas canvas = layout_canvas_of(context);
      d::draw_filled_rect(canvas, x, baseline + bar.bottom, width, bar.height);
    } else {
      draw_text_at_position(context, segment.text, size_pt, face, slot, x, baseline);
    }
    x += width;
  }
  context.cursor_y_mm -= advance_mm;
}

float draw_paragraph_lines(PdfWriterContext& context, const ParagraphServices& services,
                           const d::ParagraphLines& laid_out, const d::StyledParagraph& paragraph,
                           const ParagraphStyle& style) {
  if (laid_out.styled) return draw_paragraph_lines(context, services, laid_out.lines, style);
  const auto& plain = laid_out.plain;
  const float advance = context.line_height(style.size_pt);
  const auto any_run = [&](auto&& has) {
    return std::any_of(paragraph.runs.begin(), paragraph.runs.end(), has);
  };
  const bool anchored = any_run([](const model::TextRun& run) { return run.index_ref.has_value(); });
  const bool noted = any_run([](const model::TextRun& run) { return run.footnote_ref.has_value(); });
  // The page score samples every set line of running text: it reads the line's words.
  const bool recording = records_lines(context);
  std::vector<d::SpanLine> dealt;
  if (anchored || noted || recording)
    dealt = d::deal_spans_to_plain_lines(plain, d::build_paragraph_spans(paragraph));
  const d::SpanLine none;
  const float first_margin = context.margin_left_mm;
  float last_baseline = context.cursor_y_mm;
  for (std::size_t j = 0; j < plain.size(); ++j) {
    const d::SpanLine& spans = j < dealt.size() ? dealt[j] : none;
    if (anchored) {
      std::vector<PlacedItem> anchors;
      for (const auto& span : spans)
        if (span.index_ref && !span.index_ref->empty())
          anchors.push_back(PlacedItem{index_mark_anchor(*span.index_ref)});
      if (!anchors.empty()) {
        ensure_line_room(context, advance);
        record_anchor_pages(context, anchors);
      }
    }
    d::SpanLine notes;
    if (noted)
      for (const auto& span : spans)
        if (span.footnote_ref) notes.push_back(span);
    if (!notes.empty() || !context.carried_note_lines.empty()) {
      // A line without notes of its own still takes the note lines an earlier page had no room for.
      ensure_line_room(context, advance);
      place_line_footnotes(context, notes, advance, style.size_pt);
    }
    last_baseline = context.cursor_y_mm;
    if (style.band) {
      // The band is placed against the margin of the page the paragraph starts on; a line the fit
      // rule takes over a page turn (which swaps the margins) keeps its place in the text block.
      ensure_line_room(context, advance);
      draw_centered_line_in_band(context, plain[j], style.size_pt, style.base_face,
                                 style.band->left_mm + context.margin_left_mm - first_margin,
                                 style.band->width_mm);
    } else {
      const std::string text = style.lead_text + plain[j];
      if (style.redaction && text.find("\xE2\x96\x88") != std::string::npos)
        draw_redacted_plain_line(context, text, style.slot, style.base_face, style.size_pt, advance);
      else
        draw_aligned_line(context, text, style.size_pt, style.base_face, style.slot, Alignment::left);
    }
    // Where the line was set, for the logs that judge the pages.
    const float baseline = context.cursor_y_mm + advance;
    ++services.statistics.lines;
    context.line_log.push_back({context.page_count, baseline});
    if (recording) {
      const float measure = context.content_width_mm() - style.left_indent_mm - style.right_indent_mm;
      const LineDrawRequest request{
          j,     plain.size(), measure, context.margin_left_mm + style.left_indent_mm, style.size_pt,
          false, true};
      draw_span_list(context, services.layout.measurer, spans, request, style.slot, baseline,
                     &services.statistics, true);
    }
  }
  return last_baseline;
}

namespace {

// A paragraph of running text outside the body laid out as the line layout lays it out, the
// first-line marker its lead; when it gives plain lines they are kept together and drawn here,
// and the answer is true. Styled lines are left to the caller.
bool draw_plain_lines_paragraph(PdfWriterContext& context, const ParagraphServices& services,
                                const std::vector<model::TextRun>& runs, const ParagraphStyle& style) {
  const d::StyledParagraph paragraph =
      d::ragged_paragraph(runs_in_base_face(runs, style.base_face),
                          paragraph_break_request(context, style, nullptr), style.first_line_marker);
  const d::ParagraphLines laid_out = d::layout_text_with_breaks(services.layout.measurer, paragraph);
  if (laid_out.styled) return false;
  keep_paragraph_lines_together(context, laid_out.plain.size(), context.line_height(style.size_pt),
                                style.keep_rule_off);
  draw_paragraph_lines(context, services, laid_out, paragraph, style);
  return true;
}

}  // namespace

void draw_paragraph(PdfWriterContext& context, const ParagraphServices& services,
                    const std::vector<model::TextRun>& runs, const ParagraphStyle& style) {
  // (A collecting walk sets every paragraph as no lines.)
  if (style.plain_line_drawing && !style.beside &&
      !(services.line_breaks && services.line_breaks->collecting()) &&
      draw_plain_lines_paragraph(context, services, runs, style))
    return;
  if (!style.first_line_marker.empty()) {
    const auto [marked, rest] = with_first_line_marker(runs, style);
    draw_paragraph(context, services, marked, rest);
    return;
  }
  std::vector<d::SpanLine> storage;
  auto beside = lines_beside(context, style);
  if (beside) {
    const auto& lines = paragraph_lines(context, services, runs, style, storage, &*beside);
    // An empty paragraph sets no line beside the region: the text goes on where it stands. (A
    // collecting walk sets every paragraph as no lines.)
    if (lines.empty() && !(services.line_breaks && services.line_breaks->collecting())) return;
    // A paragraph the plan breaks over a page is set below the region instead, at the full
    // measure, and planned again.
    if (!turns_page_beside(context, style, lines.size(), beside->first + beside->count)) {
      const auto turns = keep_paragraph_lines(context, style, lines.size());
      draw_paragraph_lines(context, services, lines, style, 0, std::max<std::size_t>(lines.size(), 1), turns,
                           &*beside);
      return;
    }
  }
  // Set below the region instead.
  lower_to_clear_line(context, style);
  const auto& lines = paragraph_lines(context, services, runs, style, storage);
  const auto turns = keep_paragraph_lines(context, style, lines.size());
  draw_paragraph_lines(context, services, lines, style, 0, std::max<std::size_t>(lines.size(), 1), turns);
}

float draw_paragraph_lines(PdfWriterContext& context, const ParagraphServices& services,
                           const std::vector<d::SpanLine>& lines, const ParagraphStyle& style) {
  LinePageTurns turns;
  turns.fit_rule = true;
  return draw_paragraph_lines(context, services, lines, style, 0, std::max<std::size_t>(lines.size(), 1),
                              turns);
}

void place_paragraph_lines(PdfWriterContext& context, const ParagraphServices& services,
                           const std::vector<model::TextRun>& runs, const ParagraphStyle& style,
                           std::size_t first, std::size_t end) {
  if (end <= first) return;
  if (!style.first_line_marker.empty()) {
    const auto [marked, rest] = with_first_line_marker(runs, style);
    place_paragraph_lines(context, services, marked, rest, first, end);
    return;
  }
  std::vector<d::SpanLine> storage;
  const auto& lines = paragraph_lines(context, services, runs, style, storage);
  draw_paragraph_lines(context, services, lines, style, first, end, LinePageTurns{});
}

bool draw_drop_cap_paragraph(PdfWriterContext& context, const ParagraphServices& services,
                             const std::vector<model::TextRun>& runs, const ParagraphStyle& style,
                             const std::optional<model::ParagraphLayout>& layout,
                             const std::optional<model::TextAlignment>& alignment) {
  if (!context.style) return false;
  d::DropCapRequest request;
  request.runs = runs;
  request.initial = fonts::drop_cap_initial(joined_text(runs));
  request.runs_after_initial = fonts::runs_after_initial(runs);
  request.size = style.size_pt;
  request.leading = paragraph_line_advance(context, style);
  request.alignment = alignment;
  request.body_alignment = context.style->typography.body_alignment;
  request.ragged = !style.justify;
  request.page.left = context.margin_left_mm;
  request.page.measure = context.content_width_mm();
  request.page.baseline = context.cursor_y_mm;
  request.page.bottom_limit = context.margin_bottom_mm + context.note_reserve_mm;
  request.page.top_baseline = context.page_height_mm - context.margin_top_mm;
  const auto setting = d::choose_drop_cap_setting(services.layout, context.style->drop_cap, layout, request);
  if (!setting) return false;
  // Broken once for the passes of the export: the page moves the lines, never breaks them.
  std::optional<std::vector<d::SpanLine>> broken;
  const std::vector<d::SpanLine>* lines = nullptr;
  DropCapBreakKey key;
  if (services.line_breaks) {
    key = drop_cap_break_key(request.runs_after_initial, setting->initial, request.size, request.page.measure,
                             setting->narrow, setting->lines_spanned, setting->ragged);
    lines = services.line_breaks->find_drop_cap(key, request.runs_after_initial);
  }
  if (!lines) {
    broken = d::break_drop_cap_lines(services.layout, *setting, request);
    if (!broken) return false;
    // Measured once with the words at hand, for the drawing of every pass.
    d::keep_drawn_widths(services.layout.measurer, *broken, request.size);
    lines = services.line_breaks
                ? &services.line_breaks->keep_drop_cap(key, request.runs_after_initial, std::move(*broken))
                : &*broken;
  }
  // Only once the paragraph takes its capital: the note lines an earlier page had no room for take
  // their place at the foot first, and the capital's lines are planned against what is left.
  place_carried_notes(context, request.leading);
  request.page.baseline = context.cursor_y_mm;
  request.page.bottom_limit = context.margin_bottom_mm + context.note_reserve_mm;
  const auto plan = d::place_drop_cap_lines(*setting, lines->size(), request);
  if (plan.new_page_before_cap) start_new_page(context);
  // The plan's x positions are relative to the margin it was given; a page turn inside the
  // paragraph may swap the margins, so positions are re-based on the page each line lands on.
  const float planned_left = request.page.left;
  const fonts::LoadedFace* cap_face = face_for_slot(context, plan.cap_slot, d::face_regular);
  if (cap_face) {
    if (plan.cap_colour)
      set_fill_color(context, {plan.cap_colour->r, plan.cap_colour->g, plan.cap_colour->b});
    emit_slot_text(context, plan.initial, plan.cap_size_pt, d::face_regular, d::font_slot_for(plan.cap_slot),
                   context.margin_left_mm + (plan.cap_x - planned_left), plan.cap_baseline);
    if (plan.cap_colour) set_fill_color(context, context.default_color);
  }
  std::vector<std::uint32_t> line_pages;
  // The lines below the capital turn the page against the foot as it stands when each is set:
  // the notes the lines above them call take room there.
  float baseline = plan.lines.empty() ? plan.baseline_after : plan.lines.front().baseline;
  bool moved_by_notes = false;  // a note took a line beside the capital to the next page
  for (std::size_t k = 0; k < plan.lines.size(); ++k) {
    const auto& line = plan.lines[k];
    const d::SpanLine& spans = (*lines)[k];
    if (k < plan.lines_spanned) {
      if (!moved_by_notes) baseline = line.baseline;
    } else if (context.margin_bottom_mm + context.note_reserve_mm > baseline - request.leading) {
      start_new_page(context);
      baseline = context.cursor_y_mm;
    }
    // The notes the line calls go to the foot of its page, as from any other line.
    context.cursor_y_mm = baseline;
    const std::uint32_t page = context.page_count;
    place_line_footnotes(context, spans, request.leading, style.size_pt);
    if (context.page_count != page) {
      baseline = context.cursor_y_mm;
      moved_by_notes = true;
    }
    if (records_risks(context)) line_pages.push_back(context.page_count);
    float x = context.margin_left_mm + (line.x - planned_left);
    const LineDrawRequest drawn{
        k, plan.lines.size(), line.measure, x, style.size_pt, line.justify, !style.justify};
    set_span_line(context, services.layout.measurer, spans, drawn, style.slot, baseline, &services.statistics,
                  true, style.redaction);
    baseline -= request.leading;
  }
  if (plan.lines.size() < plan.lines_spanned)
    baseline -= static_cast<float>(plan.lines_spanned - plan.lines.size()) * request.leading;
  record_paragraph_pages(context, line_pages);
  context.cursor_y_mm = baseline;
  return true;
}

namespace {

// The width of a capital set in the standard bold face, where no font of the slot can measure
// it: the face's own advances for A to Z, a full em for anything else, so that the lines beside
// it never run into it (the plain estimate of 0.45 em is half of an "M").
float standard_bold_capital_width(std::string_view initial, float size_pt) {
  static constexpr float kAdvances[26] = {
      0.722f, 0.667f, 0.722f, 0.722f, 0.667f, 0.611f, 0.778f, 0.778f, 0.389f, 0.500f, 0.778f, 0.667f, 0.944f,
      0.722f, 0.778f, 0.611f, 0.778f, 0.722f, 0.556f, 0.667f, 0.722f, 0.722f, 1.000f, 0.722f, 0.722f, 0.667f};
  float em = 0;
  for (std::size_t i = 0; i < initial.size();) {
    const char32_t c = model::utf::next(initial, i);
    em += c >= U'A' && c <= U'Z' ? kAdvances[c - U'A'] : 1.0f;
  }
  return em * size_pt * mm_per_pt;
}

}  // namespace

bool place_plain_drop_cap_paragraph(PdfWriterContext& context, const ParagraphServices& services,
                                    const std::vector<model::TextRun>& runs, const ParagraphStyle& style,
                                    const std::optional<model::ParagraphLayout>& layout) {
  std::string initial = fonts::drop_cap_initial(joined_text(runs));
  if (initial.empty()) return false;
  initial = d::full_uppercase(initial);
  // The capital stands as deep as the paragraph asks (two to four lines), else as the profile's
  // drop capital, else three lines.
  float depth = 3;
  if (layout && layout->drop_cap_lines)
    depth = static_cast<float>(std::clamp<int>(*layout->drop_cap_lines, 2, 4));
  else if (context.style && context.style->drop_cap)
    depth = static_cast<float>(context.style->drop_cap->lines);
  const float cap_size = style.size_pt * depth;
  const d::TextSlot body{};
  const float cap_width = face_for_slot(context, body, d::face_bold)
                              ? measure_text_width(context, body, initial, d::face_bold, cap_size)
                              : standard_bold_capital_width(initial, cap_size);
  const float beside_offset = cap_width + 1.5f;
  ParagraphStyle plain = style;
  plain.alignment = Alignment::left;
  plain.justify = false;
  plain.first_line_indent_mm = 0;
  plain.beside.reset();
  const std::vector<model::TextRun> rest = fonts::runs_after_initial(runs);
  const float measure = context.content_width_mm() - plain.left_indent_mm - plain.right_indent_mm;
  // The lines beside the capital are broken to the room it leaves them, so that none runs past
  // the right margin.
  LinesBeside beside;
  beside.first = 0;
  beside.count = static_cast<std::size_t>(std::max(depth, 0.0f));
  beside.width = measure - beside_offset + plain.left_indent_mm + plain.right_indent_mm;
  beside.offset = beside_offset;
  const bool narrows = beside.count > 0 && beside.width > 0;
  // Broken afresh: the kept breaks know a paragraph by where its runs live, and these are a copy.
  ParagraphServices own = services;
  own.line_breaks = nullptr;
  std::vector<d::SpanLine> storage;
  const auto& lines = paragraph_lines(context, own, rest, plain, storage, narrows ? &beside : nullptr);
  if (lines.empty() || lines.front().empty()) return false;
  // The page decisions come before the capital is drawn, so that it stands with its lines: the
  // paragraph kept together, then moved whole when fewer than two lines fit or one would be left
  // alone, then the capital's own depth.
  const float advance = paragraph_line_advance(context, plain);
  const float bottom = context.margin_bottom_mm + context.note_reserve_mm;
  const float whole = room_kept_after(context, plain) + advance * static_cast<float>(lines.size());
  if (plain.keep_together &&
      whole <= context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm &&
      context.cursor_y_mm - whole < bottom && !at_page_top(context))
    start_new_page(context);
  else if (moves_whole_by_simple_rule(context, lines.size(), advance))
    start_new_page(context);
  if (context.cursor_y_mm - cap_size * mm_per_pt < bottom && !at_page_top(context)) start_new_page(context);
  // The capital drops from the first line: it stands on the baseline of the last line beside it,
  // never rising over what stands above the paragraph.
  const float lines_beside = std::max(depth, 1.0f);
  const float cap_baseline = context.cursor_y_mm - (lines_beside - 1) * advance;
  const std::uint32_t cap_page = context.page_count;
  draw_text_at_position(context, initial, cap_size, d::face_bold, body,
                        context.margin_left_mm + plain.left_indent_mm, cap_baseline);
  const auto turns = keep_paragraph_lines(context, plain, lines.size());
  draw_paragraph_lines(context, own, lines, plain, 0, lines.size(), turns, narrows ? &beside : nullptr);
  // A paragraph shorter than its capital takes the capital's depth.
  if (context.page_count == cap_page)
    context.cursor_y_mm = std::min(context.cursor_y_mm, cap_baseline - advance);
  return true;
}

}  // namespace sorvel::print
