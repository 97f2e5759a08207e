/*
 * Sets styled runs into a fixed box on a page, working in millimetres with y growing upwards.
 * layout_text_frame cuts the runs at line feeds, fills each piece greedily to the padded width and
 * steps down line by line. Breaking and placing use the same width function, so span positions
 * agree with the breaks. Lines below the box are dropped and lines too wide are kept, and either
 * sets the overflow flag.
 */
#include "src/domain/layout/frames/text_frame.hpp"

#include <algorithm>
#include <cmath>

#include "src/domain/layout/breaking/paragraph.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::domain {

namespace {

const TextSlot body_slot{};

std::vector<SpanLine> fill_frame_lines(const TextMeasurer& measurer, std::vector<StyledSpan> spans,
                                       float size, float measure) {
  return fill_words_greedily(
      std::move(spans),
      [&](const StyledSpan& span, std::string_view text) {
        return frame_text_width(measurer, span, text, size);
      },
      [&](std::size_t) { return measure; });
}

}  // namespace

void record_frame_overflow(FrameOverflows& overflows, std::uint32_t page, const std::string& id) {
  auto& ids = overflows[page];
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

std::vector<std::vector<model::TextRun>> split_text_lines(const std::vector<model::TextRun>& runs) {
  // Always one line at least: no runs, or only empty ones, make one empty line.
  std::vector<std::vector<model::TextRun>> paragraphs(1);
  for (const auto& run : runs) {
    std::size_t start = 0;
    while (true) {
      std::size_t feed = run.text.find('\n', start);
      // Copying the whole run keeps its styling on each piece. Empty pieces are not stored, so
      // "a", two feeds and "b" give three lines with the middle one empty, which layout_text_frame
      // tests for.
      model::TextRun piece = run;
      piece.text = run.text.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
      if (!piece.text.empty()) paragraphs.back().push_back(std::move(piece));
      if (feed == std::string::npos) break;
      paragraphs.emplace_back();
      start = feed + 1;
    }
  }
  return paragraphs;
}

float frame_text_width(const TextMeasurer& measurer, const StyledSpan& span, std::string_view text,
                       float size) {
  const float s = span.superscript || span.subscript ? size * 0.65f : size;
  const TextSlot slot = effective_slot(span, body_slot);
  // Without a loaded font each character counts 0.45 of the size: four characters at 10 points
  // make 18 points. The span's scale is applied afterwards, so it acts on both cases.
  float width = measurer.has_loaded_font(slot)
                    ? measurer.text_width(slot, text, span.face, s)
                    : s * 0.45f * mm_per_point * static_cast<float>(count_characters(text));
  if (span.scale != 1) width *= span.scale;
  return width;
}

TextFrameLayout layout_text_frame(const TextMeasurer& measurer, const PageTextFrame& frame, float page_width,
                                  float page_height) {
  TextFrameLayout layout;
  const float left = page_width * frame.x;
  // The frame's y runs down from the top, so it is flipped: on a 200 mm page, y 0.25 and height
  // 0.5 put the top at 150 and the bottom at 50.
  const float top = page_height * (1 - frame.y);
  const float w = page_width * frame.width;
  const float h = page_height * frame.height;
  const float bottom = top - h;
  layout.clip = FrameClip{left / mm_per_point, bottom / mm_per_point, w / mm_per_point, h / mm_per_point};

  const float pad = frame.padding * mm_per_point;
  float available = w - 2 * pad;
  // Keeps the measure positive when the padding uses up the whole width.
  if (available <= 0.1f) available = 0.1f;
  const float text_bottom = bottom + pad;
  const float text_left = left + pad;
  // The extra 0.01 mm keeps float rounding on a full line from counting as overflow.
  const float right_limit = left + w - pad + 0.01f;
  const float size = frame.size;

  float y = top - pad;
  for (const auto& runs : split_text_lines(frame.runs)) {
    if (runs.empty()) {
      y -= size * 1.2f * mm_per_point;
      continue;
    }
    StyledParagraph paragraph;
    paragraph.runs = runs;
    paragraph.font_size = size;
    for (auto& spans : fill_frame_lines(measurer, build_paragraph_spans(paragraph), size, available)) {
      float line_size = size;
      for (const auto& span : spans)
        if (std::isfinite(span.scale)) line_size = std::max(line_size, size * span.scale);
      // The baseline lies one line size below y, while y then drops by 1.2 sizes: at 10 points the
      // baselines fall 10, 22 and 34 points below the padded top.
      const float baseline = y - line_size * mm_per_point;
      // Once the text reaches the bottom, y stays: every later paragraph's first line fails too.
      if (baseline < text_bottom) {
        layout.overflowed = true;
        break;
      }
      FrameLine line;
      line.baseline = baseline;
      line.size = line_size;
      float x = text_left;
      for (const auto& span : spans) {
        line.x.push_back(x);
        x += frame_text_width(measurer, span, span.text, size);
        if (x > right_limit) layout.overflowed = true;
        if (span.space_after) x += frame_text_width(measurer, span, " ", size);
      }
      // Moved only after the loop above has read the spans for their positions.
      line.spans = std::move(spans);
      layout.lines.push_back(std::move(line));
      y -= 1.2f * line_size * mm_per_point;
    }
  }
  return layout;
}

}  // namespace sorvel::domain
