// A measurer for layout tests: every character is `unit` millimetres wide in every slot and
// size, so hand-worked breaks are easy to follow.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/domain/layout/spans/styled_span.hpp"

namespace sorvel::domain::testing {

class FixedMeasurer : public TextMeasurer {
 public:
  explicit FixedMeasurer(float unit = 1, bool loaded = true) : unit_(unit), loaded_(loaded) {}
  float text_width(const TextSlot&, std::string_view text, std::uint8_t, float) const override {
    return unit_ * static_cast<float>(count_characters(text));
  }
  bool has_loaded_font(const TextSlot&) const override { return loaded_; }

 private:
  float unit_;
  bool loaded_;
};

// Spans of plain words separated by single spaces.
inline std::vector<StyledSpan> words(const std::string& text) {
  std::vector<StyledSpan> spans;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    StyledSpan span;
    span.text = word;
    span.space_after = true;
    spans.push_back(span);
  }
  if (!spans.empty()) spans.back().space_after = false;
  return spans;
}

// Lines as text: spans joined, a blank where a span has its space after.
inline std::vector<std::string> texts(const std::vector<SpanLine>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      text += line[i].text;
      if (line[i].space_after && i + 1 < line.size()) text += ' ';
    }
    out.push_back(text);
  }
  return out;
}

}  // namespace sorvel::domain::testing
