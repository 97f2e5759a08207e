// One body paragraph broken into lines: the total-fit breaker for justified text, greedy
// fillers for the rest, the character wrapper when no body font is loaded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/story/parts.hpp"
#include "src/domain/layout/breaking/total_fit.hpp"

namespace sorvel::domain {

// Lines beside a floating object, set to a narrower measure. A ragged paragraph with a band
// takes its first-line indent off line 0 as well (a justified one always does).
struct NarrowBand {
  bool active = false;
  std::uint64_t first_line = 0;
  float width = 0;
  std::uint64_t line_count = 0;
};

// What a caller hands over to lay out one paragraph.
struct StyledParagraph {
  std::vector<model::TextRun> runs;
  std::string prefix;  // set before the runs (a list marker); may be empty
  TextSlot slot;
  std::uint64_t character_limit = 0;  // used when no body font is loaded; 0 = no limit
  float font_size = 11;
  float measure = 0;  // 0 or less: not wrapped
  std::uint8_t plain_face = face_regular;
  std::uint8_t base_face = face_regular;  // merged into every span
};

// The size factor of a run against the paragraph's size: its `sizePt` (clamped to 1..200) over
// the size when positive and finite, else its `sizeEm` clamped to 0.5..3 (1 when absent).
float run_scale(const model::TextRun& run, float size);

// The spans of a paragraph: prefix first, one span per word, sizes scaled against the size.
std::vector<StyledSpan> build_paragraph_spans(const StyledParagraph& paragraph);

// Where measuring and hyphenation come from.
struct LayoutContext {
  const TextMeasurer& measurer;
  const Hyphenator& hyphenator;
};

struct ParagraphBreakRequest {
  float size = 11;
  float measure = 0;
  std::uint64_t character_limit = 0;
  float first_line_indent = 0;
  bool justify = false;
  bool small_capitals = false;
  bool capitals_first_line = false;
  NarrowBand band;
};

std::vector<SpanLine> break_paragraph_lines(const LayoutContext& context,
                                            const std::vector<model::TextRun>& runs,
                                            const ParagraphBreakRequest& request);

// Words (spans up to one with its space after) joined while they fit the width of the line
// being filled; a word on an empty line always joins it and is never split. The space before a
// word is measured in the style of its first span.
std::vector<SpanLine> fill_words_greedily(
    std::vector<StyledSpan> spans, const std::function<float(const StyledSpan&, std::string_view)>& width_of,
    const std::function<float(std::size_t line)>& available);

// The plain greedy filler: words joined while they fit the measure; no hyphenation.
std::vector<SpanLine> greedy_fill(const TextMeasurer& measurer, std::vector<StyledSpan> spans,
                                  const TextSlot& slot, float size, float measure);

}  // namespace sorvel::domain
