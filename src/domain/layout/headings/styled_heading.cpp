#include "src/domain/layout/headings/styled_heading.hpp"

#include "model/story/utf.hpp"
#include "src/domain/layout/bidi/visual_order.hpp"
#include "src/domain/layout/breaking/paragraph.hpp"

namespace sorvel::domain {

namespace {

// The advances of a line's spans as they are drawn: every span bold, each with its blank.
std::vector<float> bold_advances(const TextMeasurer& measurer, SpanLine line, const TextSlot& slot,
                                 float size) {
  for (StyledSpan& span : line) span = bold_span_style(span);
  std::vector<float> advances;
  for (std::size_t j = 0; j < line.size(); ++j)
    advances.push_back(span_advance(measurer, line, j, slot, size));
  return advances;
}

}  // namespace

HeadingFace heading_face(const model::StyleProfile& profile, std::uint8_t level) {
  const model::HeadingStyleRule* rule = nullptr;
  for (const auto& candidate : profile.heading_rules) {
    if (candidate.level == level) {
      rule = &candidate;
      break;
    }
  }
  HeadingFace face;
  face.slot.kind = TextSlot::Kind::heading;
  if (rule && rule->font_family && !model::utf::trim(*rule->font_family).empty()) {
    face.slot.kind = TextSlot::Kind::heading_level;
    face.slot.level = level;
  }
  const float base = profile.typography.base_font_size_pt;
  face.size = rule ? rule->font_size_pt : base * (level == 1 ? 2.0f : level == 2 ? 1.5f : 1.2f);
  return face;
}

float heading_line_start(const std::string& alignment, float page_width, float left, float right_margin,
                         float width) {
  if (alignment == "left") return left;
  if (alignment == "right") return page_width - right_margin - width;
  return (page_width - width) * 0.5f;
}

HeadingLayout layout_styled_heading(const TextMeasurer& measurer, const model::StyleProfile& profile,
                                    std::uint8_t level, const std::vector<model::TextRun>& runs,
                                    const std::string& alignment, const HeadingPage& page,
                                    float line_spacing) {
  HeadingLayout layout;
  layout.face = heading_face(profile, level);
  const float size = layout.face.size;
  const TextSlot& slot = layout.face.slot;
  const float base = profile.typography.base_font_size_pt;
  const float advance = size * mm_per_point * profile.typography.line_height_multiplier * line_spacing;
  const float measure = page.width - page.left - page.right_margin;

  float baseline = page.baseline - 0.5f * base * mm_per_point;
  StyledParagraph paragraph;
  paragraph.runs = runs;
  paragraph.font_size = size;
  auto spans = build_paragraph_spans(paragraph);
  std::vector<SpanLine> lines;
  if (!spans.empty()) {
    if (measure <= 0) {
      lines.push_back(std::move(spans));
    } else {
      lines = greedy_fill(measurer, std::move(spans), slot, size, measure);
    }
  }

  float reserve = page.footnote_reserve;
  for (auto& spans_of_line : lines) {
    HeadingLine line;
    if (page.bottom_margin + reserve > baseline - advance) {
      line.new_page_before = true;
      baseline = page.top_baseline;
      reserve = 0;  // a fresh page holds no notes yet
    }
    const int paragraph_level = detected_paragraph_level(join_span_text(spans_of_line));
    if (has_right_to_left(spans_of_line, paragraph_level))
      spans_of_line = visual_span_order(spans_of_line, paragraph_level);
    const std::vector<float> advances = bold_advances(measurer, spans_of_line, slot, size);
    for (float advance : advances) line.width += advance;
    float x = heading_line_start(alignment, page.width, page.left, page.right_margin, line.width);
    for (std::size_t j = 0; j < spans_of_line.size(); ++j) {
      spans_of_line[j] = bold_span_style(spans_of_line[j]);
      line.x.push_back(x);
      x += advances[j];
    }
    line.spans = std::move(spans_of_line);
    line.baseline = baseline;
    layout.lines.push_back(std::move(line));
    baseline -= advance;
  }
  layout.baseline_after = baseline - 0.25f * base * mm_per_point;
  layout.line_advance = advance;
  return layout;
}

}  // namespace sorvel::domain
