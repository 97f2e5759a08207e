// The total-fit line breaker: every word space and hyphenation point is a candidate break,
// and the sequence of breaks with the least summed demerits wins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/domain/layout/hyphenation/hyphenator.hpp"
#include "src/domain/layout/spans/styled_span.hpp"

namespace sorvel::domain {

struct LineBreakParams {
  unsigned max_consecutive_hyphens = 2;
  unsigned max_active_nodes = 48;
  float loose_line_demerits = 1'000'000;
  float consecutive_hyphen_demerits = 50'000;
  bool strict_pass_first = true;
};

// How far a word space stretches at badness 100 and how far it shrinks before the line is
// overfull, in natural spaces: the search and `justified_word_space` share these limits, so a
// justified line is always spread within what its breaks were chosen for.
inline constexpr float space_stretch = 1.5f;
inline constexpr float space_shrink = 0.25f;

// The width available to line k (from 0), in one of the breaker's three forms.
struct LineWidthRule {
  enum class Form : std::uint8_t { first_line_and_measure, banded, leading_narrow };
  Form form = Form::first_line_and_measure;
  float first_line_width = 0;  // first_line_and_measure
  float measure = 0;           // the full width
  float narrow_width = 0;      // banded, leading_narrow
  std::size_t first = 0;       // banded: first narrowed line
  std::size_t count = 0;       // banded, leading_narrow: narrowed lines
  float indent = 0;            // banded: taken off line 0

  static LineWidthRule first_line_and(float first_line_width, float measure);
  static LineWidthRule banded(float narrow_width, std::size_t first, std::size_t count, float measure,
                              float indent);
  static LineWidthRule leading_narrow(float narrow_width, std::size_t count, float measure);

  float width(std::size_t line) const;
};

// A break: before span `span` (offset 0) or inside it after `offset` bytes.
struct BreakCandidate {
  std::uint32_t span = 0;
  std::uint32_t offset = 0;
  float prefix_width = 0;     // H: the span up to the break, with its hyphen
  float remainder_width = 0;  // R: the span from the break on
};

// The running sums of one paragraph, built once per call.
struct BreakTables {
  std::vector<float> widths;          // W
  std::vector<std::uint32_t> spaces;  // S
  std::vector<float> space_widths;    // G
  float natural_space = 0;            // K
};

struct BreakSearchResult {
  float total = 0;
  std::vector<std::size_t> breaks;  // candidate indices, 0 to the last
};

// The text up to byte p with a hyphen-minus appended unless one ends it already.
std::string hyphenated_prefix(std::string_view text, std::size_t p);

// Context of one call: the spans and how to measure them.
struct BreakInput {
  const std::vector<StyledSpan>& spans;
  const TextMeasurer& measurer;
  float base_size;
};

BreakTables build_break_tables(const BreakInput& input);
std::vector<BreakCandidate> break_candidates(const BreakInput& input, const Hyphenator& hyphenator);

std::optional<BreakSearchResult> search_breaks(const BreakInput& input, const BreakTables& tables,
                                               const std::vector<BreakCandidate>& candidates,
                                               const LineWidthRule& rule, const LineBreakParams& params,
                                               bool strict);

std::vector<SpanLine> total_fit_break(std::vector<StyledSpan> spans, const LineWidthRule& rule,
                                      const Hyphenator& hyphenator, const TextMeasurer& measurer,
                                      float base_size, const LineBreakParams& params = {});

// The first-line-and-measure entry: exception words marked, then the total-fit breaker.
std::vector<SpanLine> break_spans_into_lines(std::vector<StyledSpan> spans, float first_line_width,
                                             float measure, const Hyphenator& hyphenator,
                                             const TextMeasurer& measurer, float base_size,
                                             const LineBreakParams& params = {});

// The greedy filler the breaker falls back on when no break sequence exists.
std::vector<SpanLine> greedy_fill_with_hyphenation(std::vector<StyledSpan> spans, const LineWidthRule& rule,
                                                   const Hyphenator& hyphenator, const BreakInput& input,
                                                   float natural_space, const LineBreakParams& params);

// Word spacing of a justified line: per-gap widths (0 for gaps that are not word spaces), or
// nothing when the line is to be set at natural spacing.
std::optional<std::vector<float>> justified_word_space(float line_width,
                                                       const std::vector<float>& span_widths,
                                                       const std::vector<bool>& word_gaps,
                                                       float natural_space);

// Marks the spans of every word that holds one of the book's exception words as keep-whole.
// The prefix is put in front of the first word (the letters a drop capital took away).
void mark_exception_words(const Hyphenator& hyphenator, std::vector<StyledSpan>& spans,
                          std::string_view prefix);

}  // namespace sorvel::domain
