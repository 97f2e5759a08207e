// The lines a paragraph was broken into, kept for the passes of one export: every pass sets the
// same paragraphs at the same measures, and breaking them is most of a pass's work. An entry is
// found by the runs' address and the breaking request, and used only when the runs still hold
// the same text and marks.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "model/story/parts.hpp"
#include "src/domain/layout/spans/styled_span.hpp"

namespace sorvel::print {

struct LineBreakKey {
  const void* runs = nullptr;
  float size = 0, measure = 0, first_line_indent = 0;
  bool justify = false;
  std::uint8_t base_face = 0;
  bool band = false;
  float band_width = 0;
  std::size_t band_first = 0, band_count = 0;
  auto tied() const {
    return std::tie(runs, size, measure, first_line_indent, justify, base_face, band, band_width, band_first,
                    band_count);
  }
  bool operator<(const LineBreakKey& other) const { return tied() < other.tied(); }
};

class LineBreakCache {
 public:
  const std::vector<domain::SpanLine>* find(const LineBreakKey& key, const std::vector<model::TextRun>& runs) const;
  const std::vector<domain::SpanLine>& keep(const LineBreakKey& key, const std::vector<model::TextRun>& runs,
                                            std::vector<domain::SpanLine> lines);

 private:
  struct Entry {
    std::vector<model::TextRun> runs;
    std::vector<domain::SpanLine> lines;
  };
  std::map<LineBreakKey, Entry> entries_;
};

}  // namespace sorvel::print
