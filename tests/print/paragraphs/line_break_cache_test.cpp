// The line breaks kept across the passes of one export: a collecting walk notes paragraphs,
// which are then broken side by side into the same lines one at a time would give; a walk that
// breaks as it goes has the paragraphs ahead foreseen.
#include <gtest/gtest.h>

#include "src/domain/layout/breaking/styled_wrapping.hpp"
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
      // Each paragraph its own text: equal runs would share their lines wherever they stand.
      runs[i].back().text = "p" + std::to_string(i) + " ";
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

// A walk that breaks as it goes takes the lines foreseen for a paragraph only under its own
// key: where the set changes (an opening paragraph without indent, a bold stretch, a narrower
// measure), the guesses made from the paragraph before are passed over and the lines are still
// those of the paragraph's own request.
TEST(LineBreakCache, ForeseenLinesAreThoseOfEachParagraphsOwnRequest) {
  Paragraphs paragraphs;
  std::vector<const std::vector<model::TextRun>*> order;
  for (const auto& runs : paragraphs.runs) order.push_back(&runs);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    LineBreakCache cache;
    cache.foresee(paragraphs.layout, order);
    std::size_t taken = 0;
    for (std::size_t i = 0; i < paragraphs.runs.size(); ++i) {
      const auto& runs = paragraphs.runs[i];
      domain::ParagraphBreakRequest request = paragraphs.request;
      request.first_line_indent = i % 25 == 0 ? 0.0f : 4.0f;
      if (i / 60 == 2) request.measure = 45;
      const std::uint8_t face = i / 60 == 3 ? domain::face_bold : domain::face_regular;
      LineBreakKey key{&runs, request.size, request.measure, request.first_line_indent, request.justify, face};
      const auto expected = domain::compose_paragraph_lines(paragraphs.layout, runs_in_base_face(runs, face), request);
      ASSERT_EQ(cache.find(key, runs), nullptr);
      if (const auto* foreseen = cache.keep_foreseen(key, request)) {
        ++taken;
        EXPECT_EQ(*foreseen, expected) << i;
        // Kept as the walk would keep them: found again by these runs.
        EXPECT_EQ(cache.find(key, runs), foreseen) << i;
      } else {
        EXPECT_EQ(cache.keep(key, runs, domain::compose_paragraph_lines(paragraphs.layout,
                                                                        runs_in_base_face(runs, face), request)),
                  expected)
            << i;
      }
      if (pass == 1 && i == 150) cache.stop_foreseeing();  // the rest is broken by the walk alone
    }
    // How many are taken depends on the threads' pace (none on a machine too busy to run them);
    // the lines never do.
    RecordProperty("foreseen_paragraphs_taken_pass_" + std::to_string(pass), static_cast<int>(taken));
  }
}

// Every pass composes a copy of the book of its own: lines kept for runs in one copy are found for
// equal runs in the next, under the same request only, and never for changed runs.
TEST(LineBreakCache, LinesKeptForOneCopyOfTheRunsServeAnEqualCopyElsewhere) {
  Paragraphs paragraphs;
  LineBreakCache cache;
  const auto& first = paragraphs.runs[7];
  const auto& lines = cache.keep(paragraphs.key(first), first,
                                 domain::break_paragraph_lines(paragraphs.layout, first, paragraphs.request));
  const std::vector<model::TextRun> copy = first;
  const auto* found = cache.find(paragraphs.key(copy), copy);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, &lines);
  LineBreakKey narrower = paragraphs.key(copy);
  narrower.measure = 45;
  EXPECT_EQ(cache.find(narrower, copy), nullptr);
  auto changed = copy;
  changed.back().bold = true;
  EXPECT_EQ(cache.find(paragraphs.key(changed), changed), nullptr);
}

}  // namespace
}  // namespace sorvel::print
