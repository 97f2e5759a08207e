// The ink a rendered page leaves: item marks, glyph runs, images and paths.
#include "src/domain/page_ink/page_ink_collector.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace sorvel::domain::page_ink {
namespace {

using Kind = PathSegment::Kind;

void expect_near(const InkBox& got, const InkBox& want) {
  EXPECT_NEAR(got.x0, want.x0, 1e-9);
  EXPECT_NEAR(got.y0, want.y0, 1e-9);
  EXPECT_NEAR(got.x1, want.x1, 1e-9);
  EXPECT_NEAR(got.y1, want.y1, 1e-9);
}

TEST(PageInk, MarksOpenItemsOnlyForTheirPrefixAndValidUtf8) {
  PageInkCollector c;
  mark_begin(c, "SorvelEdit-outer");
  for (std::string_view tag : {std::string_view("Span"), std::string_view("SorvelEdit"),
                               std::string_view("sorvelEdit-x"), std::string_view("SorvelEdit-\xff\xfe")}) {
    mark_begin(c, tag);
    EXPECT_FALSE(c.open_marks.back()) << tag;
    ink_image(c, 10, 10, {});  // goes to the nearest enclosing item with a key
    mark_end(c);
  }
  mark_begin(c, "SorvelEdit-");
  ink_image(c, 200, 100, {1, 0, 0, 1, 5, 5});  // the innermost item only
  mark_end(c);
  mark_end(c);
  mark_end(c);  // nothing left open: nothing happens
  EXPECT_TRUE(c.open_marks.empty());
  ink_image(c, 1000, 1000, {});  // no open item: dropped
  EXPECT_EQ(c.keys, (std::vector<std::string>{"outer", ""}));
  EXPECT_EQ(c.boxes.at("outer"), (InkBox{0, 0, 10, 10}));
  EXPECT_EQ(c.boxes.at(""), (InkBox{5, 5, 205, 105}));
}

TEST(PageInk, GlyphRunsAppendTextAndAFullHeightBox) {
  PageInkCollector c;
  mark_begin(c, "SorvelEdit-p1");
  const Type3Widths type3{32, {std::nullopt, 600.0f}, 250.0f, 0.002f};
  std::vector<InkGlyph> run(3);
  run[0].text = U'a';
  run[0].advance = 400;
  run[1].text = std::string("b");  // no advance from its font: 500
  run[1].transform = {1, 0, 0, 1, 400, 0};
  run[2].type3 = &type3;  // no text
  run[2].code = 33;
  run[2].transform = {1, 0, 0, 1, 900, 0};
  ink_glyphs(c, run, {0.01, 0, 0, 0.01, 100, 200});  // 10 pt text at (100, 200)
  EXPECT_EQ(c.text, "ab ");
  // 600 × 0.002 × 1000 = 1200 units for the Type 3 glyph: 900 + 1200 across in all.
  expect_near(c.boxes.at("p1"), {100, 198.2, 121, 208.2});
  ink_glyphs(c, {}, {});
  EXPECT_EQ(c.text, "ab  ");

  InkGlyph outside;
  outside.type3 = &type3;
  outside.code = 10;
  EXPECT_FLOAT_EQ(glyph_advance(outside), 500.0f);  // default width 250 × 0.002 × 1000
  outside.code = 32;
  EXPECT_FLOAT_EQ(glyph_advance(outside), 500.0f);  // listed without a width
  outside.type3 = nullptr;
  EXPECT_EQ(glyph_advance(outside), 500.0);
  InkGlyph space;
  space.text = U' ';
  space.advance = 250;
  PageInkCollector s;
  mark_begin(s, "SorvelEdit-s");
  ink_glyphs(s, {space}, {});
  EXPECT_EQ(s.boxes.at("s"), (InkBox{0, -180, 250, 820}));  // a space still spans 1000 units
  EXPECT_EQ(s.text, "  ");
}

TEST(PageInk, PathsUseTheirCurvesNotTheirControlPoints) {
  PageInkCollector c;
  mark_begin(c, "SorvelEdit-line");
  ink_path(c, {{Kind::move, {0, 0}}, {Kind::line, {10, 0}}}, {1, 0, 0, 1, 0, 0, 3.5});
  EXPECT_EQ(c.boxes.at("line"), (InkBox{0, 0, 10, 0}));
  mark_end(c);
  mark_begin(c, "SorvelEdit-curve");
  // Control points at y = 40 above a curve that peaks at 30.
  ink_path(c, {{Kind::move, {0, 0}}, {Kind::cubic, {0, 40, 10, 40, 10, 0}}}, {2, 0, 0, 2, 1, 1});
  const InkBox curve = c.boxes.at("curve");
  EXPECT_DOUBLE_EQ(curve.x0, 1);
  EXPECT_DOUBLE_EQ(curve.x1, 21);
  EXPECT_DOUBLE_EQ(curve.y0, 1);
  EXPECT_NEAR(curve.y1, 61, 1e-9);
  // A box with a number that is not finite changes nothing.
  accumulate_ink_bounds(c, {0, 0, INFINITY, 1});
  accumulate_ink_bounds(c, {NAN, 0, 1, 1});
  EXPECT_EQ(c.boxes.at("curve"), curve);
  EXPECT_EQ(c.keys, (std::vector<std::string>{"line", "curve"}));
}

}  // namespace
}  // namespace sorvel::domain::page_ink
