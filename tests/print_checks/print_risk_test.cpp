// The print-risk report over recorded measurements: margins by page count and bleed, picture
// resolution and ink, hairlines, lone lines, the order of findings and the checks not run.
#include <gtest/gtest.h>

#include <thread>

#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/domain/print_checks/risk/print_risk_report.hpp"

namespace sorvel::domain {
namespace {

// A 6 x 9 book whose default margins of 0.375 in suffice up to 150 pages, with or without bleed.
// Bleed and hardback stay unset; tests switch them on afterwards.
PrintRiskBook paperback(std::uint32_t pages, double inside = 0.375, double outside = 0.375) {
  PrintRiskBook book;
  book.page_count = pages;
  book.trim_width_in = 6;
  book.trim_height_in = 9;
  book.margin_inside_in = inside;
  book.margin_outside_in = outside;
  return book;
}

// Flattens the report to check and page pairs in its own order, so comparing the result also pins
// how findings are sorted.
std::vector<std::pair<PrintRiskCheck, std::uint32_t>> kinds(const PrintRiskReport& report) {
  std::vector<std::pair<PrintRiskCheck, std::uint32_t>> out;
  for (const auto& page : report.pages)
    for (const auto& f : page.findings) out.emplace_back(f.check, f.page);
  return out;
}

using K = PrintRiskCheck;

// The arguments are first page, line count and the line indexes where a new page begins. A break
// at 2 in three lines puts two on page 9 and one on page 10. An empty stretch leaves no fragment
// but still moves the page on, which is why {0, 4} gives a single fragment on page 13.
TEST(PrintRiskRecorder, ParagraphFragmentsAcrossPages) {
  PrintRiskCollector c;
  record_paragraph_lines(c, 5, 0, {});
  EXPECT_TRUE(c.fragments.empty());
  record_paragraph_lines(c, 5, 3, {});
  record_paragraph_lines(c, 7, 3, {1});        // first line alone at the foot of page 7
  record_paragraph_lines(c, 9, 3, {2});        // last line alone at the head of page 10
  record_paragraph_lines(c, 12, 4, {0, 4});    // nothing on page 12, all on page 13
  EXPECT_EQ(c.fragments, (std::vector<ParagraphFragment>{{3, 3, 5, true, true},
                                                         {1, 3, 7, true, false},
                                                         {2, 3, 8, false, true},
                                                         {2, 3, 9, true, false},
                                                         {1, 3, 10, false, true},
                                                         {4, 4, 13, true, false}}));
}

TEST(PrintRiskRecorder, SlotIsPerThreadAndTakenEmpty) {
  auto mine = begin_print_risk_measurement();
  EXPECT_EQ(current_print_risk_collector(), mine);
  // Starts out non-null, so the null seen later must have come from the other thread. The join
  // comes before the read, so there is no race.
  std::shared_ptr<PrintRiskCollector> other = mine;
  std::thread([&] { other = current_print_risk_collector(); }).join();
  EXPECT_EQ(other, nullptr);
  // Taking hands over the collector and clears the slot, so a later measurement cannot add to this
  // one.
  EXPECT_EQ(take_print_risk_collector(), mine);
  EXPECT_EQ(current_print_risk_collector(), nullptr);
}

TEST(PrintRisk, MarginsByPageCountBleedAndBinding) {
  PrintRiskThresholds none;
  EXPECT_TRUE(kinds(evaluate_print_risks(none, paperback(120), {}, {})).empty());
  auto gutter = evaluate_print_risks(none, paperback(151), {}, {});
  ASSERT_EQ(kinds(gutter), (std::vector<std::pair<K, std::uint32_t>>{{K::gutter_creep, 1}}));
  EXPECT_EQ(gutter.pages[0].findings[0].required, 0.5);
  EXPECT_EQ(gutter.pages[0].findings[0].measured, 0.375);

  // 0.3 in lies between the two outside minimums, so the same margin fails with bleed and passes
  // without it.
  auto bled = paperback(120, 0.375, 0.3);
  bled.bleed = true;
  EXPECT_EQ(kinds(evaluate_print_risks(none, bled, {}, {})),
            (std::vector<std::pair<K, std::uint32_t>>{{K::safe_margin, 1}}));
  EXPECT_TRUE(kinds(evaluate_print_risks(none, paperback(120, 0.375, 0.3), {}, {})).empty());

  // An inside margin of 0.1 in would fail any paperback band. For a hardback there is no figure to
  // hold it against, so the check is listed as not run, along with the three whose thresholds are
  // unset. The verdict can thus be clear while checks are missing.
  auto hardback = paperback(900, 0.1, 0.5);
  hardback.hardback = true;
  auto report = evaluate_print_risks(none, hardback, {}, {});
  EXPECT_TRUE(report.pages.empty());
  ASSERT_EQ(report.checks_not_run.size(), 4u);
  EXPECT_EQ(report.checks_not_run[0].check, K::gutter_creep);
  EXPECT_EQ(print_risk_report_to_json(report),
            "{\"verdict\":\"clear\",\"pages\":[],\"checksRun\":[\"bleed\",\"safe-margin\",\"widow\",\"orphan\","
            "\"unreadable-picture\"],"
            "\"checksNotRun\":[{\"check\":\"gutter-creep\",\"reason\":\"no-published-figure\"},{\"check\":\"image-dpi\","
            "\"reason\":\"no-published-figure\"},{\"check\":\"ink-coverage\",\"reason\":\"no-published-figure\"},"
            "{\"check\":\"hairline\",\"reason\":\"no-published-figure\"}],\"pageCount\":900,\"anyUnverified\":false,"
            "\"ratesAsOf\":\"2026-08\"}");
}

TEST(PrintRisk, InsideMarginBands) {
  const std::vector<std::pair<std::uint32_t, double>> bands = {
      {150, 0.375}, {151, 0.5}, {300, 0.5}, {301, 0.625}, {500, 0.625}, {501, 0.75}, {700, 0.75}, {701, 0.875}, {900, 0.875}};
  for (auto [pages, inches] : bands) EXPECT_EQ(required_inside_margin_in(pages), inches) << pages;
}

TEST(PrintRisk, PicturesInkHairlinesAndLoneLines) {
  PrintRiskThresholds t;
  t.min_image_dpi = 300;
  t.min_hairline_pt = 0.5;
  t.max_ink_coverage = 0.5;
  t.source = "printer's guide";
  PrintRiskCollector c;
  // Sizes are in millimetres. "low" is 2 x 4 in with 600 x 600 pixels, so 300 dpi across but 150
  // down, and the lower figure counts. "dark" fills the page at 500 and about 333 dpi and passes.
  c.images = {{"low", 50.8, 101.6, 4, 600, 600}, {"dark", 152.4, 228.6, 6, 3000, 3000}};
  record_hairline(c, kPhotographEdge, 0.4, 6);
  record_hairline(c, kThinBorder, 0.75, 6);
  record_paragraph_lines(c, 5, 3, {2});  // widow on page 6
  // Neither half is reported as a widow or orphan, so page 9 appears below for its bleed alone.
  record_paragraph_lines(c, 8, 2, {1});  // a two-line paragraph split one and one
  record_bleed_page(c, 9);
  // A full page of solid black (4.0 ink) and a picture whose file could not be read.
  auto report = evaluate_print_risks(t, paperback(120), c, {std::nullopt, ImageInk{4.0, 152.4 * 228.6}});
  // Ink results pair with pictures by position: the full-page black belongs to "dark" on page 6,
  // and the empty first entry adds no finding. Findings run by page, and page 6 keeps a fixed
  // order within itself.
  EXPECT_EQ(kinds(report), (std::vector<std::pair<K, std::uint32_t>>{
                               {K::image_dpi, 4}, {K::hairline, 6}, {K::ink_coverage, 6}, {K::widow, 6}, {K::bleed, 9}}));
  const auto& dpi = report.pages[0].findings[0];
  EXPECT_EQ(dpi.measured, 150);
  EXPECT_EQ(dpi.subject, "low");
  EXPECT_EQ(dpi.source, "printer's guide");
  EXPECT_NEAR(report.pages[1].findings[1].measured, 4.0, 1e-9);
  EXPECT_EQ(report.verdict, "findings");
  EXPECT_TRUE(report.any_unverified);
  EXPECT_EQ(report.checks_not_run.size(), 0u);

  t.min_image_dpi = 150.4;  // within the half-dpi tolerance
  t.verified = true;
  // The ink list may be shorter than the picture list; here it is empty. With "low" at 150 dpi
  // accepted against 150.4, page 4 drops out and page 6 comes first.
  auto lenient = evaluate_print_risks(t, paperback(120), c, {});
  EXPECT_EQ(lenient.pages.front().page, 6u);
  EXPECT_FALSE(lenient.any_unverified);
}

// A page's ink is the mean ink times the placed area, over the page area, in that order: a
// threshold set at the figure reached the other way round is still exceeded.
TEST(PrintRisk, PageInkAtTheThresholdIsMeanInkTimesAreaOverPageArea) {
  PrintRiskCollector c;
  c.images = {{"grey", 10, 10, 2, 1000, 1000}};
  const double page_area = (6 * 25.4) * (9 * 25.4);
  PrintRiskThresholds t;
  // The same three numbers in another order, which rounds slightly lower.
  t.max_ink_coverage = 1000.0 / page_area * 0.3;
  // Confirms that the two orders really differ; if they rounded alike, the finding below would say
  // nothing about the order used.
  ASSERT_GT(0.3 * 1000.0 / page_area, *t.max_ink_coverage);
  auto report = evaluate_print_risks(t, paperback(120), c, {ImageInk{0.3, 1000.0}});
  EXPECT_EQ(kinds(report), (std::vector<std::pair<K, std::uint32_t>>{{K::ink_coverage, 2}}));
}

TEST(PrintRisk, MeanInkOfPixels) {
  // Three RGBA pixels: black counts as 4.0 ink, white as 0 and red as 2.0, a mean of 2.0.
  const std::vector<std::uint8_t> rgba = {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255};
  EXPECT_NEAR(*mean_ink_of_pixels(rgba.data(), 3, 4), (4.0 + 0 + 2.0) / 3, 1e-12);
  // No pixels gives an empty result rather than a division by zero.
  EXPECT_FALSE(mean_ink_of_pixels(rgba.data(), 0, 4));
}

}  // namespace
}  // namespace sorvel::domain
