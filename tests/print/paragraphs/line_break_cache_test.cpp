// The line breaks kept across the passes of one export: a collecting walk notes paragraphs,
// which are then broken side by side into the same lines one at a time would give.
#include <gtest/gtest.h>

#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/export/print/blocks/paragraphs/line_break_cache.hpp"

namespace sorvel::print {
namespace {

struct Paragraphs {
  fonts::FontTable fonts;  // no faces: widths are estimated
  domain::FontTableMeasurer measurer{fonts};
  domain::Hyphenator hyphenator;
  const domain::LayoutContext layout{measurer, hyphenator};
  std::vector<std::vector<model::TextRun>> runs = std::vector<std::vector<model::TextRun>>(300);
  domain::ParagraphBreakRequest request;

  Paragraphs() {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      runs[i].emplace_back();
      for (std::size_t w = 0; w <= i % 40; ++w) runs[i].back().text += "word" + std::to_string(w) + " ";
    }
    request.measure = 60;
    request.justify = true;
  }
  LineBreakKey key(const std::vector<model::TextRun>& paragraph) const {
    return {&paragraph, request.size, request.measure};
  }
  void note_all(LineBreakCache& cache) const {
    for (const auto& paragraph : runs) {
      cache.note({key(paragraph), paragraph, paragraph, request});
      cache.note({key(paragraph), paragraph, paragraph, request});  // met twice (measured, then set): noted once
    }
  }
};

// Broken after the walk, or beside it as the paragraphs are noted: the same lines either way.
TEST(LineBreakCache, NotedParagraphsBreakSideBySideIntoTheLinesOfOneAtATime) {
  for (bool beside_the_walk : {false, true}) {
    SCOPED_TRACE(beside_the_walk);
    Paragraphs paragraphs;
    LineBreakCache cache;
    cache.start_collecting();
    if (beside_the_walk) cache.break_while_collecting(paragraphs.layout);
    paragraphs.note_all(cache);
    cache.break_noted(paragraphs.layout);
    EXPECT_FALSE(cache.collecting());
    for (const auto& runs : paragraphs.runs) {
      const auto* kept = cache.find(paragraphs.key(runs), runs);
      ASSERT_NE(kept, nullptr);
      EXPECT_EQ(*kept, domain::break_paragraph_lines(paragraphs.layout, runs, paragraphs.request));
    }
    // An entry is used only for the runs it was made from.
    auto changed = paragraphs.runs[5];
    changed.back().text += "more";
    EXPECT_EQ(cache.find(paragraphs.key(paragraphs.runs[5]), changed), nullptr);
  }
}

// A walk that fails stops the threads breaking beside it: nothing it noted is kept, and the next
// walk notes the same paragraphs again.
TEST(LineBreakCache, AStoppedWalkKeepsNothingAndTheNextNotesAgain) {
  Paragraphs paragraphs;
  LineBreakCache cache;
  cache.start_collecting();
  cache.break_while_collecting(paragraphs.layout);
  paragraphs.note_all(cache);
  cache.stop_breaking();
  for (const auto& runs : paragraphs.runs) EXPECT_EQ(cache.find(paragraphs.key(runs), runs), nullptr);

  cache.break_while_collecting(paragraphs.layout);
  paragraphs.note_all(cache);
  cache.break_noted(paragraphs.layout);
  for (const auto& runs : paragraphs.runs) EXPECT_NE(cache.find(paragraphs.key(runs), runs), nullptr);
}

}  // namespace
}  // namespace sorvel::print
