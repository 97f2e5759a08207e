// The JSON form of a print-risk finding and of a check that was not run: keys in their order,
// the subject only when there is one, a measurement that is not a number written as null.
#include <gtest/gtest.h>

#include <limits>

#include "src/domain/print_checks/risk/print_risk_report.hpp"

namespace sorvel::domain {
namespace {

TEST(PrintRiskRecords, FindingsAndSkippedChecksWriteTheirKeysInOrder) {
  PrintRiskFinding finding;
  finding.check = PrintRiskCheck::image_dpi;
  finding.page = 7;
  finding.measured = 212.5;
  finding.required = 300;
  finding.unit = "dpi";
  finding.source = "channel guide";
  finding.verified = true;
  EXPECT_EQ(json::write_compact(finding),
            R"({"check":"image-dpi","page":7,"measured":212.5,"required":300.0,"unit":"dpi",)"
            R"("source":"channel guide","verified":true})");

  finding.check = PrintRiskCheck::hairline;
  finding.subject = "an image's thin border";
  finding.measured = std::numeric_limits<double>::infinity();
  finding.required = 0.1;
  EXPECT_EQ(json::write_compact(finding),
            R"({"check":"hairline","page":7,"measured":null,"required":0.1,"unit":"dpi",)"
            R"("subject":"an image's thin border","source":"channel guide","verified":true})");

  PrintRiskSkippedCheck skipped;
  skipped.check = PrintRiskCheck::safe_margin;
  EXPECT_EQ(json::write_compact(skipped), R"({"check":"safe-margin","reason":"no-published-figure"})");
}

}  // namespace
}  // namespace sorvel::domain
