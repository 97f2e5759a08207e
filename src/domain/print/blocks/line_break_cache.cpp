#include "src/domain/print/blocks/line_break_cache.hpp"

namespace sorvel::print {

const std::vector<domain::SpanLine>* LineBreakCache::find(const LineBreakKey& key,
                                                          const std::vector<model::TextRun>& runs) const {
  auto found = entries_.find(key);
  if (found == entries_.end() || found->second.runs != runs) return nullptr;
  return &found->second.lines;
}

const std::vector<domain::SpanLine>& LineBreakCache::keep(const LineBreakKey& key,
                                                          const std::vector<model::TextRun>& runs,
                                                          std::vector<domain::SpanLine> lines) {
  auto& entry = entries_[key];
  entry.runs = runs;
  entry.lines = std::move(lines);
  return entry.lines;
}

}  // namespace sorvel::print
