// The print details' cost figures and gutter check: every key written, in order, numbers
// in their shortest form, and the margin tolerance of the check.
#include "model/style/print_costs.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace sorvel::model {
namespace {

TEST(PrintSpec, CostFiguresWriteEveryKeyInOrder) {
  PrintCostValue v;
  v.print_cost = 3.15;
  v.earnings = 1.0;
  v.currency = "USD";
  v.royalty_rate = 0.6;
  // The buffer starts with text because the writer appends to it; a writer that cleared the buffer
  // would lose this opening.
  std::string out = "{\"value\":";
  write_print_cost_value(v, out);
  EXPECT_EQ(
      out,
      R"({"value":{"printCost":3.15,"earnings":1.0,"currency":"USD","royaltyRate":0.6,)"
      R"("listPriceBasis":"royalty.assumes.taxExclusiveList","printCostVerified":false,"earningsVerified":false})");
  // JSON has no way to write a number that is not a number, so null stands in its place and the
  // key stays.
  v.earnings = std::numeric_limits<double>::quiet_NaN();
  out.clear();
  write_print_cost_value(v, out);
  EXPECT_NE(out.find(R"("earnings":null,)"), std::string::npos) << out;
}

TEST(PrintSpec, GutterCheckAllowsOnlyRounding) {
  struct Case {
    double inside, outside;
    bool ok;
  };
  // An inside margin short by 0.00005 inch passes and one short by 0.0002 fails, so the tolerance
  // lies between them. The last case makes sure that a margin that is not a number is refused,
  // since comparisons with it are false.
  for (const Case& c : {Case{0.5, 0.25, true}, Case{0.49995, 0.25, true}, Case{0.4998, 0.25, false},
                        Case{0.5, 0.2, false}, Case{std::numeric_limits<double>::quiet_NaN(), 0.25, false}}) {
    EXPECT_EQ(gutter_check(0.5, 0.25, c.inside, c.outside).ok, c.ok) << c.inside << " " << c.outside;
  }
  std::string out;
  // The output carries the required and the current margins side by side; here the inside one is
  // short by an eighth of an inch.
  write_gutter_check(gutter_check(0.625, 0.25, 0.5, 0.25), out);
  EXPECT_EQ(out, R"({"ok":false,"requiredInsideIn":0.625,"requiredOutsideIn":0.25,"currentInsideIn":0.5,)"
                 R"("currentOutsideIn":0.25})");
}

}  // namespace
}  // namespace sorvel::model
