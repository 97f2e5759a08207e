// What the print composition records for the page-quality score: one sample per set line of
// running text and one per verse line wider than the text block. Lengths are millimetres; y is
// measured upwards from the page's bottom edge. Installed per thread for one scoring run; an
// ordinary export finds the slot empty and records nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sorvel::domain {

struct LineSample {
  std::string folio;               // the folio text the page prints
  std::vector<float> gap_centres;  // centres of the stretchable word gaps, from the left edge
  std::uint32_t page = 0;          // physical, from 1
  std::uint32_t paragraph = 0;
  float ratio = 0;  // stretch of the word spaces: 1 is 250 % of a normal space, -1 is 75 %
  float content_width = 0;
  float measure = 0;
  float space_width = 0;
  float y = 0;
  std::uint16_t line_index = 0;
  std::uint16_t line_count = 0;
  std::uint16_t span_count = 0;
  std::uint16_t word_count = 0;  // the short last line of a paragraph is judged by its words
  bool justified = false;        // the paragraph is justified and this is not its last line
  bool ragged = false;
  // Justification was asked and the justifier refused the spacing: its gaps would fall outside
  // 75 % to 250 % of a normal space, or the line has no gap to widen. Stretched (a positive
  // ratio), it is over-loose.
  bool over_loose = false;
  bool ends_with_hyphen = false;
};

struct VerseOverflowSample {
  std::string folio;
  std::uint32_t page = 0;
  float overflow = 0;  // mm beyond the text block
};

struct PageScoreCollector {
  std::vector<LineSample> lines;
  std::vector<VerseOverflowSample> verse_overflows;
  std::uint32_t paragraph_counter = 0;
};

void install_page_score_collector(std::shared_ptr<PageScoreCollector> collector);
std::shared_ptr<PageScoreCollector> current_page_score_collector();
// Empties the slot and hands back what was in it.
std::shared_ptr<PageScoreCollector> take_page_score_collector();

// The stretch ratio of a line as the sample stores it.
float line_stretch_ratio(float measure, float content_width, float words_width,
                         std::uint32_t stretchable_gaps, float space_width);

// Appends the sample, counting a new paragraph at its first line and stamping the counter.
void record_line_sample(PageScoreCollector& collector, LineSample sample);
void record_verse_overflow(PageScoreCollector& collector, std::string folio, std::uint32_t page,
                           float overflow);

}  // namespace sorvel::domain
