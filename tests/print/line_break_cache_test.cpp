// The line breaks kept across the passes of one export: a collecting walk notes paragraphs,
// which are then broken side by side into the same lines one at a time would give.
#include <gtest/gtest.h>

#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/domain/print/blocks/line_break_cache.hpp"

namespace sorvel::print {
namespace {

TEST(LineBreakCache, NotedParagraphsBreakSideBySideIntoTheLinesOfOneAtATime) {
  fonts::FontTable fonts;  // no faces: widths are estimated
  domain::FontTableMeasurer measurer(fonts);
  domain::Hyphenator hyphenator;
  const domain::LayoutContext layout{measurer, hyphenator};

  std::vector<std::vector<model::TextRun>> paragraphs(300);
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    paragraphs[i].emplace_back();
    for (std::size_t w = 0; w <= i % 40; ++w) paragraphs[i].back().text += "word" + std::to_string(w) + " ";
  }
  domain::ParagraphBreakRequest request;
  request.measure = 60;
  request.justify = true;

  LineBreakCache cache;
  cache.start_collecting();
  for (const auto& runs : paragraphs) {
    const LineBreakKey key{&runs, request.size, request.measure};
    cache.note({key, runs, runs, request});
    cache.note({key, runs, runs, request});  // met twice (measured, then set): noted once
  }
  cache.break_noted(layout);
  EXPECT_FALSE(cache.collecting());
  for (const auto& runs : paragraphs) {
    const auto* kept = cache.find({&runs, request.size, request.measure}, runs);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, domain::break_paragraph_lines(layout, runs, request));
  }
  // An entry is used only for the runs it was made from.
  auto changed = paragraphs[5];
  changed.back().text += "more";
  EXPECT_EQ(cache.find({&paragraphs[5], request.size, request.measure}, changed), nullptr);
}

}  // namespace
}  // namespace sorvel::print
