// The printed cover sheet against the worked figures for both services and both bindings, and
// and every size, zero or negative included, laid out as given.
#include "src/domain/style/cover_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "json/record.hpp"

namespace sorvel::domain {
namespace {

struct Worked {
  const char* name;
  PrintChannel channel;
  bool hardback;
  double width, height, panel_width, panel_height, spine_span, outer, inset_spine, inset_foot;
  bool case_wrap, verified;
  double case_spine;
};

TEST(CoverGeometry, WorkedFiguresForSixByNineWithHalfInchSpine) {
  const std::vector<Worked> cases = {
      {"kdp paperback", PrintChannel::kdp, false, 12.75, 9.25, 6, 9, 0.5, 0.125, 0.25, 0.25, false, false, 0},
      {"ingramspark paperback", PrintChannel::ingramspark, false, 12.75, 9.25, 6, 9, 0.5, 0.125, 0.25, 0.25,
       false, false, 0},
      {"kdp hardback", PrintChannel::kdp, true, 14.26378, 10.41732, 6.19685, 9.23622, 0.68898, 0.59055,
       0.6437007874015748, 0.76, true, true, 0.68898},
      {"ingramspark hardback", PrintChannel::ingramspark, true, 14.696, 10.5, 6.125, 9.25, 1.196, 0.625, 0.25,
       0.25, true, false, 0.696},
  };
  for (const Worked& w : cases) {
    SCOPED_TRACE(w.name);
    const CoverGeometry g = cover_geometry(6, 9, 0.5, w.channel, w.hardback);
    EXPECT_NEAR(g.width_in, w.width, 5e-6);
    EXPECT_NEAR(g.height_in, w.height, 5e-6);
    EXPECT_NEAR(g.panel_width_in, w.panel_width, 5e-6);
    EXPECT_NEAR(g.panel_height_in, w.panel_height, 5e-6);
    EXPECT_NEAR(g.spine_span_in, w.spine_span, 5e-6);
    EXPECT_NEAR(g.outer_allowance_in, w.outer, 5e-6);
    EXPECT_EQ(g.barcode.inset_from_spine_in, w.inset_spine);
    EXPECT_EQ(g.barcode.inset_from_foot_in, w.inset_foot);
    EXPECT_EQ(g.spine_in, 0.5);
    EXPECT_EQ(g.bleed_in, 0.125);
    EXPECT_EQ(g.binding, w.hardback ? "hardback" : "paperback");
    EXPECT_EQ(g.channel, w.channel == PrintChannel::kdp ? "kdp" : "ingramspark");
    EXPECT_EQ(g.barcode_note,
              "Keep the bottom-right 2 in \u00d7 1.2 in of the back cover clear \u2014 the ISBN barcode is "
              "printed there.");
    // The sheet is the sum of its parts.
    EXPECT_NEAR(g.width_in, 2 * (g.outer_allowance_in + g.panel_width_in) + g.spine_span_in, 1e-12);
    EXPECT_NEAR(g.height_in, g.panel_height_in + 2 * g.outer_allowance_in, 1e-12);
    ASSERT_EQ(g.case_wrap.has_value(), w.case_wrap);
    if (w.case_wrap) {
      EXPECT_NEAR(g.case_wrap->case_spine_in, w.case_spine, 5e-6);
      EXPECT_EQ(g.case_wrap->allowances_verified, w.verified);
      EXPECT_EQ(g.case_wrap->turn_in_in, g.outer_allowance_in);
    }
  }
  // The kdp hardback inset from the spine is 0.25 plus the kdp panel hinge, bit for bit.
  auto kdp = cover_geometry(6, 9, 0.5, PrintChannel::kdp, true);
  EXPECT_EQ(kdp.barcode.inset_from_spine_in, 0.25 + kdp.case_wrap->panel_hinge_in);
}

TEST(CoverGeometry, WrittenForm) {
  auto paperback = cover_geometry(6, 9, 0.5, PrintChannel::kdp, false);
  std::string zone = "[";
  write_barcode_zone(paperback.barcode, zone);
  EXPECT_EQ(zone, R"([{"widthIn":2.0,"heightIn":1.2,"insetFromSpineIn":0.25,"insetFromFootIn":0.25})");
  const std::string text = json::write_compact(paperback);
  // The cover's `barcode` is the zone as its writer writes it, in every form.
  EXPECT_NE(
      text.find(R"("barcode":{"widthIn":2.0,"heightIn":1.2,"insetFromSpineIn":0.25,"insetFromFootIn":0.25})"),
      std::string::npos);
  EXPECT_EQ(json::to_value(paperback).as_object().find("barcode")->as_object().size(), 4u);
  EXPECT_EQ(text.find("caseWrap"), std::string::npos);
  EXPECT_EQ(text.rfind(R"({"widthIn":12.75,"heightIn":9.25,"spineIn":0.5,"bleedIn":0.125,"barcodeNote":)", 0),
            0u)
      << text;
  auto hardback = cover_geometry(6, 9, 0.5, PrintChannel::ingramspark, true);
  EXPECT_NE(json::write_compact(hardback).find(R"("caseWrap":{"boardThicknessIn":0.098,"hingeGapIn":0.25,)"),
            std::string::npos);
}

TEST(CoverGeometry, EverySizeIsLaidOutAsGiven) {
  // A zero spine is a real sheet: the paperback spine span is 0, a hardback keeps its boards and,
  // for IngramSpark, its hinge gaps.
  const double kdp_board = 2.4 * (1 / 25.4);
  struct Zero {
    PrintChannel channel;
    bool hardback;
    double spine_span;
  };
  for (const Zero& z : std::vector<Zero>{{PrintChannel::kdp, false, 0},
                                         {PrintChannel::ingramspark, false, 0},
                                         {PrintChannel::kdp, true, 2 * kdp_board},
                                         {PrintChannel::ingramspark, true, 2 * 0.098 + 2 * 0.25}}) {
    const CoverGeometry g = cover_geometry(6, 9, 0, z.channel, z.hardback);
    EXPECT_EQ(g.spine_in, 0);
    EXPECT_NEAR(g.spine_span_in, z.spine_span, 1e-12);
  }
  // A zero trim is used unchanged too.
  const CoverGeometry flat = cover_geometry(0, 0, 0.5, PrintChannel::kdp, false);
  EXPECT_EQ(flat.width_in, 0.75);
  EXPECT_EQ(flat.height_in, 0.25);

  // Nothing is checked: a negative trim or spine, or one that is not a number, still gives a
  // sheet computed by the same sums.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const CoverGeometry negative = cover_geometry(-6, 9, -0.1, PrintChannel::ingramspark, false);
  EXPECT_EQ(negative.spine_in, -0.1);
  EXPECT_EQ(negative.panel_width_in, -6);
  EXPECT_EQ(negative.width_in, (-6.0 + -6.0 + -0.1) + 0.25);
  const CoverGeometry hardback = cover_geometry(6, -9, 0.5, PrintChannel::ingramspark, true);
  EXPECT_EQ(hardback.panel_height_in, -9 + 2 * 0.125);
  ASSERT_TRUE(hardback.case_wrap);
  const CoverGeometry broken = cover_geometry(nan, 9, INFINITY, PrintChannel::kdp, true);
  EXPECT_TRUE(std::isnan(broken.panel_width_in));
  EXPECT_TRUE(std::isinf(broken.spine_span_in));
  EXPECT_EQ(broken.height_in, 2 * broken.outer_allowance_in + broken.panel_height_in);
}

TEST(CoverGeometry, ChannelAndBindingWordsOfThePrintSettings) {
  EXPECT_EQ(print_channel_from_word(std::string("ingram")), PrintChannel::ingramspark);
  EXPECT_EQ(print_channel_from_word(std::string("ingramspark")), PrintChannel::ingramspark);
  EXPECT_EQ(print_channel_from_word(std::string("IngramSpark")), PrintChannel::kdp);
  EXPECT_EQ(print_channel_from_word(std::nullopt), PrintChannel::kdp);
  EXPECT_TRUE(is_hardback_binding(std::string("hardback")));
  EXPECT_FALSE(is_hardback_binding(std::string("Hardback")));
  EXPECT_FALSE(is_hardback_binding(std::nullopt));
}

}  // namespace
}  // namespace sorvel::domain
