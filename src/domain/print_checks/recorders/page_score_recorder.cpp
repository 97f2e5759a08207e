/*
 * Holds a thread's collector between install and take, and appends samples to whichever collector
 * the caller passes in; the record functions never read the slot themselves.
 */
#include "src/domain/print_checks/recorders/page_score_recorder.hpp"

#include <utility>

namespace sorvel::domain {

namespace {
thread_local std::shared_ptr<PageScoreCollector> score_slot;
}

void install_page_score_collector(std::shared_ptr<PageScoreCollector> collector) {
  score_slot = std::move(collector);
}

std::shared_ptr<PageScoreCollector> current_page_score_collector() { return score_slot; }

std::shared_ptr<PageScoreCollector> take_page_score_collector() { return std::exchange(score_slot, nullptr); }

// A gap of 2.5 normal spaces gives (2.5 - 1) / 1.5 = 1 and one of 0.75 gives (0.75 - 1) * 4 = -1,
// so stretching and shrinking use different scales.
float line_stretch_ratio(float measure, float content_width, float words_width,
                         std::uint32_t stretchable_gaps, float space_width) {
  const bool fits = content_width <= measure + 0.0001f;
  if (space_width <= 0) return fits ? 0.f : -2.f;
  if (stretchable_gaps == 0)
    return measure >= content_width ? (measure - content_width) / (1.5f * space_width) : -2.f;
  const float gap = (measure - words_width) / static_cast<float>(stretchable_gaps);
  const float share = gap / space_width;
  return gap >= space_width ? (share - 1) / 1.5f : (share - 1) * 4;
}

void record_line_sample(PageScoreCollector& collector, LineSample sample) {
  // Index 0 is what opens a paragraph, so lines must be recorded in order; the paragraph number
  // the caller set is overwritten.
  if (sample.line_index == 0) ++collector.paragraph_counter;
  sample.paragraph = collector.paragraph_counter;
  collector.lines.push_back(std::move(sample));
}

void record_verse_overflow(PageScoreCollector& collector, std::string folio, std::uint32_t page,
                           float overflow) {
  if (overflow > 0) collector.verse_overflows.push_back({std::move(folio), page, overflow});
}

}  // namespace sorvel::domain
