// The page boxes of a named trim size, read back by qpdf from the exported PDF: exact points, with
// a bleed as without, where single-precision millimetres once wrote 612.00005 for US Letter.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

// Every box of every page as qpdf writes it, e.g. "/MediaBox [ 0 0 612 792 ]".
std::set<std::string> page_boxes(const std::string& pdf) {
  const std::string qdf = pdf + ".qdf";
  test_support::run("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'");
  const std::string text = test_support::run("cat '" + qdf + "'");
  static const std::regex box(R"(/(MediaBox|TrimBox|BleedBox) \[[^\]]*\])");
  std::set<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), box); it != std::sregex_iterator(); ++it)
    out.insert(std::regex_replace(it->str(), std::regex(R"(\s+)"), " "));
  return out;
}

TEST(PageBoxes, ANamedTrimSizeGivesExactBoxesWithAndWithoutBleed) {
  struct Case {
    float width_in, height_in, bleed_mm;
    std::set<std::string> boxes;
  };
  for (const Case& c : {
           Case{8.5f, 11, 0, {"/MediaBox [ 0 0 612 792 ]", "/TrimBox [ 0 0 612 792 ]"}},
           Case{6, 9, 0, {"/MediaBox [ 0 0 432 648 ]", "/TrimBox [ 0 0 432 648 ]"}},
           Case{5, 8, 0, {"/MediaBox [ 0 0 360 576 ]", "/TrimBox [ 0 0 360 576 ]"}},
           Case{5.25f, 8, 0, {"/MediaBox [ 0 0 378 576 ]", "/TrimBox [ 0 0 378 576 ]"}},
           Case{5.5f, 8.5f, 0, {"/MediaBox [ 0 0 396 612 ]", "/TrimBox [ 0 0 396 612 ]"}},
           Case{7, 10, 0, {"/MediaBox [ 0 0 504 720 ]", "/TrimBox [ 0 0 504 720 ]"}},
           Case{8, 10, 0, {"/MediaBox [ 0 0 576 720 ]", "/TrimBox [ 0 0 576 720 ]"}},
           Case{8.5f, 8.5f, 0, {"/MediaBox [ 0 0 612 612 ]", "/TrimBox [ 0 0 612 612 ]"}},
           // An eighth of an inch of bleed: nine points on the outer edges, the trim moving with the side.
           Case{8.5f,
                11,
                3.175f,
                {"/MediaBox [ 0 0 621 810 ]", "/BleedBox [ 0 0 621 810 ]", "/TrimBox [ 0 9 612 801 ]",
                 "/TrimBox [ 9 9 621 801 ]"}},
       }) {
    SCOPED_TRACE(std::to_string(c.width_in) + " x " + std::to_string(c.height_in) + ", bleed " +
                 std::to_string(c.bleed_mm));
    // Pages enough for a left-hand page and a right-hand one.
    std::string words;
    for (int i = 0; i < 120; ++i) words += "harbour ";
    std::vector<model::ContentNode> nodes;
    for (int i = 0; i < 30; ++i) nodes.push_back(test_support::paragraph("p" + std::to_string(i), words));
    test_support::PrintedBlocks printed("page-boxes", nodes, [&](model::Book& book) {
      auto& print = book.export_settings.print;
      print.page_settings.trim_width_in = c.width_in;
      print.page_settings.trim_height_in = c.height_in;
      print.bleed.reset();
      if (c.bleed_mm > 0) print.bleed = model::BleedSettings{true, c.bleed_mm};
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    EXPECT_EQ(page_boxes(printed.pdf.string()), c.boxes);
  }
}

}  // namespace
}  // namespace sorvel::print
