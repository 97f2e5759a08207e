// Glyphs matched against their paragraph's text, the ink of space glyphs, and what a passage
// picture keeps of a page's content.
#include "src/domain/page_ink/writing_glyphs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "src/domain/page_ink/page_device.hpp"
#include "src/domain/page_ink/page_ink.hpp"
#include "src/domain/page_ink/passage_filter.hpp"

namespace sorvel::domain::page_ink {
namespace {

// A glyph of 10 pt type at x, baseline 700 of a 612 × 792 page (y down, glyph space up).
PlacedGlyph glyph(std::string text, double x, std::optional<double> advance = 500) {
  PlacedGlyph placed;
  placed.text = std::move(text);
  placed.to_page = {0.01, 0, 0, -0.01, x, 700};
  placed.advance = advance;
  return placed;
}

struct Located {
  std::uint64_t offset, end;
};

std::vector<Located> located(const std::string& paragraph, const std::vector<std::vector<std::string>>& runs,
                             ParagraphStates* carried = nullptr) {
  ParagraphStates own;
  ParagraphStates& states = carried ? *carried : own;
  if (!states.count("p")) states["p"] = {paragraph, 0, 0};
  GlyphLocator device(states, {612, 792});
  device.begin_marked("SorvelEdit-p");
  for (const auto& run : runs) {
    std::vector<PlacedGlyph> glyphs;
    for (const auto& text : run) glyphs.push_back(glyph(text, 72));
    device.match_glyph_run(glyphs);
  }
  device.end_marked();
  std::vector<Located> out;
  for (const auto& g : device.glyphs) out.push_back({g.offset, g.end});
  return out;
}

TEST(WritingGlyphs, GlyphsFindTheirPlaceInTheParagraphText) {
  struct Case {
    const char* what;
    std::string paragraph;
    std::vector<std::vector<std::string>> runs;
    std::vector<Located> want;
  };
  const std::vector<Case> cases = {
      {"white space dropped at a line end and doubled counts in the next glyph's offset",
       "ab  c\nd",
       {{"a", "b"}, {"c"}, {"d"}},
       {{0, 1}, {1, 2}, {4, 5}, {6, 7}}},
      {"a hyphen added at a break matches nothing and the cursor stays",
       "abc",
       {{"a", "-"}, {"b", "c"}},
       {{0, 1}, {1, 2}, {2, 3}}},
      {"a ligature spans its two letters",
       "first",
       {{"fi", "r", "s", "t"}},
       {{0, 2}, {2, 3}, {3, 4}, {4, 5}}},
      {"a character outside the BMP counts two units",
       "a\xF0\x9F\x98\x80"
       "b",
       {{"a", "\xF0\x9F\x98\x80", "b"}},
       {{0, 1}, {1, 3}, {3, 4}}},
      {"a glyph without text is passed over", "ab", {{"a", "", "b"}}, {{0, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    const auto got = located(c.paragraph, c.runs);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].offset, c.want[i].offset) << c.what << " #" << i;
      EXPECT_EQ(got[i].end, c.want[i].end) << c.what << " #" << i;
    }
  }
}

TEST(WritingGlyphs, OffsetsCarryOverFromTheEarlierPageAndOtherBlocksAreNotLocated) {
  ParagraphStates states;
  states["p"] = {"one two", 0, 0};
  located("", {{"o", "n", "e"}}, &states);                      // the page before
  const auto second = located("", {{"t", "w", "o"}}, &states);  // this page
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second.front().offset, 4u);

  // A heading's glyphs, and glyphs in a block nested inside the paragraph, are not the paragraph's.
  ParagraphStates only{{"p", {"ab", 0, 0}}};
  GlyphLocator device(only, {612, 792});
  device.begin_marked("SorvelEdit-p");
  device.begin_marked("Span");
  device.glyph_run({glyph("a", 72)});  // another tag inside the paragraph: still the paragraph's
  device.end_marked();
  device.begin_marked("SorvelEdit-inner");
  device.glyph_run({glyph("b", 80)});
  device.end_marked();
  device.end_marked();
  ASSERT_EQ(device.glyphs.size(), 1u);
  EXPECT_EQ(device.glyphs[0].end, 1u);
  // The box: the advance across, the em band from 0.82 em above the baseline to 0.18 below.
  const double em = 10.0 / 792;
  EXPECT_NEAR(device.glyphs[0].x, 72.0 / 612, 1e-12);
  EXPECT_NEAR(device.glyphs[0].right, 77.0 / 612, 1e-12);
  EXPECT_NEAR(device.glyphs[0].top, 700.0 / 792 - 0.82 * em, 1e-12);
  EXPECT_NEAR(device.glyphs[0].bottom, 700.0 / 792 + 0.18 * em, 1e-12);
}

// The device hands each run to the collector: a space glyph keeps its box like any other, a
// glyph whose font gives no advance is 500 units wide, and a Type 3 glyph takes its font's width.
TEST(WritingGlyphs, AGlyphIsWrittenWithEveryKeyInOrderAndNoNumberThatJsonLacks) {
  std::string out;
  write_writing_glyph({"p", 3, 5, 0.5, 0.75, INFINITY, NAN}, out);
  EXPECT_EQ(out, R"({"nodeId":"p","offset":3,"end":5,"x":0.5,"right":0.75,"top":null,"bottom":null})");
}

TEST(PageInkDevice, EveryGlyphOfARunIsBoxedByTheCollectorsRules) {
  const struct {
    const char* name;
    std::vector<PlacedGlyph> run;
    double x0, x1;
  } cases[] = {
      {"leading spaces are boxed", {glyph("\xE2\x80\x83", 45), glyph(" ", 50), glyph("A", 55)}, 45, 60},
      {"a trailing space is boxed", {glyph("A", 55), glyph(" ", 60)}, 55, 65},
      {"no advance from the font", {glyph("A", 55, std::nullopt)}, 55, 60},
      {"a glyph without text", {glyph("", 55, 300)}, 55, 58},
  };
  for (const auto& c : cases) {
    InkDevice device;
    device.begin_marked("SorvelEdit-q");
    device.glyph_run(c.run);
    device.end_marked();
    ASSERT_EQ(device.collector.keys, std::vector<std::string>{"q"}) << c.name;
    const InkBox& box = device.collector.boxes.at("q");
    EXPECT_NEAR(box.x0, c.x0, 1e-9) << c.name;
    EXPECT_NEAR(box.x1, c.x1, 1e-9) << c.name;
    // The em band of 10 pt type: 1.8 pt below the baseline to 8.2 pt above it.
    EXPECT_NEAR(box.y0, 700 - 8.2, 1e-9) << c.name;
    EXPECT_NEAR(box.y1, 700 + 1.8, 1e-9) << c.name;
  }
  InkDevice device;
  device.glyph_run({glyph("\xE2\x80\x83", 45), glyph(" ", 50), glyph("A", 55)});
  device.glyph_run({glyph("x", 300)});  // outside every block: text, no box
  EXPECT_TRUE(device.collector.keys.empty());
  EXPECT_EQ(device.collector.text, "\xE2\x80\x83 A x ");

  PlacedGlyph type3 = glyph("B", 55, 900);
  type3.code = 66;
  type3.type3 = std::make_shared<Type3Widths>(Type3Widths{65, {100.0f, 400.0f}, 50.0f, 0.002f});
  device.begin_marked("SorvelEdit-t");
  device.glyph_run({type3});
  device.end_marked();
  EXPECT_NEAR(device.collector.boxes.at("t").x1, 55 + 8, 1e-6);  // 400 × 0.002 × 1000 units
}

TEST(PassageFilter, OnlyTheBlocksOwnDrawingIsKept) {
  using K = Kept;
  const std::vector<OperationHead> ops = {
      {"re", {}},
      {"f", {}},  // a clip painted outside the block: ended, still clipping
      {"W", {}},
      {"n", {}},
      {"BMC", "SorvelEdit-p1"},
      {"Tj", {}},
      {"BDC", "Span"},
      {"Tj", {}},
      {"EMC", {}},
      {"BMC", "SorvelEdit-p10"},
      {"Tj", {}},
      {"EMC", {}},  // a longer id is another block
      {"EMC", {}},
      {"EMC", {}},  // without an open sequence: ignored
      {"BDC", {}},
      {"Do", {}},
      {"EMC", {}},  // no name: the state around it (outside)
      {"rg", {}},
      {"Tj", {}},
  };
  const std::vector<Kept> want = {K::copy, K::end_path, K::copy, K::copy, K::drop, K::copy, K::drop,
                                  K::copy, K::drop,     K::drop, K::drop, K::drop, K::drop, K::drop,
                                  K::drop, K::drop,     K::drop, K::copy, K::drop};
  EXPECT_EQ(passage_operations(ops, "p1"), want);
  // The id that is a prefix of another matches its own sequence only; the other block keeps its text.
  const auto other = passage_operations(ops, "p10");
  EXPECT_EQ(other[5], K::drop);
  EXPECT_EQ(other[10], K::copy);
}

// A page whose one text run is set in a Type 3 font, with its object offsets worked out.
std::string type3_pdf() {
  const std::string content = "/SorvelEdit-k BMC BT /F1 10 Tf 72 92 Td (ABC) Tj ET EMC";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix [0.002 0 0 0.002 0 0] "
      "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [65 /a /a /a] >> "
      "/FirstChar 65 /LastChar 66 /Widths [100 400] /FontDescriptor 7 0 R >>",
      "<< /Length 9 >>\nstream\n0 0 0 0 d0\nendstream",
      "<< /Type /FontDescriptor /FontName /T3 /Flags 32 /FontBBox [0 0 500 500] /ItalicAngle 0 "
      "/MissingWidth 300 >>",
  };
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t at : offsets) {
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Through the interpreter: A and B take their widths from the font's table and C, past its end,
// the descriptor's missing width, each times the font matrix's 0.002 (10 pt type).
TEST(PageInkDevice, AType3FontGivesItsOwnWidths) {
  auto pdf = open_interpreted_pdf(type3_pdf());
  ASSERT_TRUE(pdf) << pdf.error();
  InkDevice device;
  (*pdf)->interpret(1, device);
  ASSERT_EQ(device.collector.keys, std::vector<std::string>{"k"});
  const InkBox& box = device.collector.boxes.at("k");
  EXPECT_NEAR(box.x0, 72, 1e-6);
  EXPECT_NEAR(box.x1, 72 + 2 + 8 + 6, 1e-4);
}

}  // namespace
}  // namespace sorvel::domain::page_ink
