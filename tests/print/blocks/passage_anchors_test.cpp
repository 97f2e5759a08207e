// Passages that page objects are anchored to: the pages the composition records for a block,
// and the page ranges made from them.
#include <gtest/gtest.h>

#include "src/export/print/context/writer_context.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "src/export/print/furniture/page_objects.hpp"

namespace sorvel::print {
namespace {

std::unique_ptr<PdfWriterContext> frame(model::StyleProfile& style, fonts::FontTable& fonts) {
  ContextGeometry geometry{152.4f, 228.6f, 20, 20, 22, 15, 0};
  return make_writer_context("t", geometry, style, fonts);
}

void mark(PdfWriterContext& context) { draw_filled_rect(context, 30, 30, 5, 5); }

TEST(PassageAnchors, ABlockRecordsEveryPageItDrawsOnAndNoOther) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  auto c = frame(style, fonts);
  c->passage_targets = {"letter", "empty"};
  open_passage(*c, "letter");
  open_passage(*c, "untargeted");  // not anchored to: nothing is kept for it
  close_passage(*c, "untargeted");
  start_new_page(*c);  // the block moved on before it set anything: page 1 is not its page
  mark(*c);
  start_new_page(*c);
  mark(*c);
  mark(*c);
  start_new_page(*c);
  mark(*c);
  close_passage(*c, "letter");
  // A block that set nothing at all stands on the page where it was met.
  start_new_page(*c);
  open_passage(*c, "empty");
  close_passage(*c, "empty");
  const std::vector<PassageAnchor> expected{{"letter", 2}, {"letter", 3}, {"letter", 4}, {"empty", 5}};
  EXPECT_EQ(c->passage_anchors, expected);
  EXPECT_TRUE(c->open_passages.empty());
}

TEST(PassageAnchors, RangesWidenToTheLowestAndHighestPageMet) {
  const auto ranges = passage_page_ranges({{"a", 12}, {"b", 4}, {"a", 9}, {"a", 15}, {"b", 4}});
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges.at("passage/a"), std::make_pair(9u, 15u));
  EXPECT_EQ(ranges.at("passage/b"), std::make_pair(4u, 4u));
  EXPECT_TRUE(passage_page_ranges({}).empty());
}

TEST(PassageAnchors, OnlyPassageAnchorsNameTargets) {
  model::Book book;
  auto anchored = [](std::string target) {
    model::PrintPageObject::Source s;
    s.id = "@folio";
    s.anchor = model::PlacementAnchor{std::move(target), 0};
    return s;
  };
  model::PrintPageObject::Image loose;  // no anchor
  book.export_settings.print.page_objects = {anchored("passage/p1"), anchored("chapter/c1"),
                                             anchored("passage/"),   anchored("passage/p1"),
                                             anchored("Passage/p2"), loose};
  EXPECT_EQ(passage_anchor_targets(book), std::set<std::string>{"p1"});
}

}  // namespace
}  // namespace sorvel::print
