// The print rates, limits and print sheet against the worked figures of the two services:
// band choice and its disagreements, trim classes, money rounding, groundwood limits, spine,
// gutter minimums, the cover block and the cost block with earnings.
#include "src/domain/print_checks/rates/print_rates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "json/named_writers.hpp"
#include "json/text.hpp"
#include "src/domain/print_checks/cover_wrap/cover_checks.hpp"
#include "src/domain/print_checks/sheet/print_sheet.hpp"

namespace sorvel::domain {
namespace {

using P = PaperType;
using C = PrintCurrency;
constexpr auto kdp = PrintChannel::kdp;
constexpr auto ingram = PrintChannel::ingramspark;

// One row of the quote table. A non-empty key means the quote must hold that refusal key, and
// amount is then ignored.
struct QuoteCase {
  const char* name;
  CostQuoteRequest request;
  std::uint32_t pages;
  double amount;  // when key is empty
  std::string_view key;
};

// Width comes before height, and both are doubles, so swapped arguments would still compile. The
// braces fill CostQuoteRequest by position, so reordering its fields would break this helper.
// Binding defaults to paperback.
CostQuoteRequest req(double w, double h, C currency, P paper, PrintChannel channel, bool hardback = false) {
  return CostQuoteRequest{w, h, currency, paper, channel, hardback};
}

// The USD white KDP rows fit 1.00 plus 0.012 a page: 112 pages give 2.344, quoted as 2.34, and 300
// give 4.60. An odd count is priced as it stands: 301 gives 4.612 and so 4.61, where pricing it as
// 302 would give 4.62. Refusals come as keys rather than as a zero amount.
TEST(PrintUnitCost, WorkedCases) {
  const std::vector<QuoteCase> cases = {
      {"110 pages lie in two bands that disagree", req(6, 9, C::USD, P::white, kdp), 110, 0, kBandsDisagree},
      {"112 pages rounded to cents", req(6, 9, C::USD, P::white, kdp), 112, 2.34, {}},
      {"flat first band", req(6, 9, C::USD, P::cream, kdp), 100, 2.3, {}},
      {"AUD has a gap at 109", req(6, 9, C::AUD, P::white, kdp), 109, 0, kPageCountUnpriced},
      {"groundwood 113 pages passes the check, no band", req(6, 9, C::USD, P::groundwood, kdp), 113, 0,
       kPageCountUnpriced},
      {"groundwood 900 pages fails the check", req(6, 9, C::USD, P::groundwood, kdp), 900, 0,
       kPageCountUnpriced},
      {"groundwood custom trim", req(6.5, 9, C::USD, P::groundwood, kdp), 200, 0, kPageCountUnpriced},
      {"groundwood priced", req(6, 9, C::USD, P::groundwood, kdp), 200, 3.28, {}},
      {"IngramSpark cream large trim has no bands", req(7, 10, C::USD, P::cream, ingram), 200, 0,
       kNoPublishedRate},
      {"IngramSpark cream in CAD", req(6, 9, C::CAD, P::cream, ingram), 200, 0, kNoPublishedRate},
      {"KDP hardback in CAD", req(6, 9, C::CAD, P::white, kdp, true), 200, 0, kNoPublishedRate},
      {"KDP hardback in JPY", req(6, 9, C::JPY, P::premium_color, kdp, true), 200, 0, kNoPublishedRate},
      {"IngramSpark hardback", req(6, 9, C::USD, P::white, ingram, true), 200, 0, kHardbackRates},
      {"JPY whole yen", req(6, 9, C::JPY, P::premium_color, kdp), 100, 606, {}},
      {"JPY rounds to whole yen", req(6, 9, C::JPY, P::groundwood, kdp), 114, 423, {}},
      {"odd KDP count prices unrounded", req(6, 9, C::USD, P::white, kdp), 301, 4.61, {}},
      {"KDP large trim 6.13 wide", req(6.13, 9, C::USD, P::white, kdp), 300, 6.1, {}},
      {"KDP 6.12 x 9 is regular", req(6.12, 9, C::USD, P::white, kdp), 300, 4.6, {}},
      {"KDP 6 x 9.01 is large", req(6, 9.01, C::USD, P::white, kdp), 300, 6.1, {}},
      {"IngramSpark 6.14 x 9.21 regular", req(6.14, 9.21, C::USD, P::white, ingram), 300, 5.71, {}},
      {"IngramSpark 6.15 x 9.25 large", req(6.15, 9.25, C::USD, P::white, ingram), 300, 7.75, {}},
      {"below the first band", req(6, 9, C::USD, P::white, kdp), 20, 0, kPageCountUnpriced},
      {"KDP hardback short band", req(6, 9, C::GBP, P::cream, kdp, true), 80, 5.23, {}},
  };
  for (const auto& c : cases) {
    // The rows share the same assertion lines, so the trace is what names the failing row.
    SCOPED_TRACE(c.name);
    auto quote = print_unit_cost(c.request, c.pages);
    if (!c.key.empty()) {
      // The alternative is asserted before std::get, which would throw on the wrong one. A failed
      // ASSERT leaves the whole test, so later rows are then not run.
      ASSERT_TRUE(std::holds_alternative<std::string_view>(quote));
      EXPECT_EQ(std::get<std::string_view>(quote), c.key);
    } else {
      ASSERT_TRUE(std::holds_alternative<PrintAmount>(quote));
      EXPECT_EQ(std::get<PrintAmount>(quote).amount, c.amount);  // exact: rounded to the unit
      EXPECT_EQ(std::get<PrintAmount>(quote).currency, c.request.currency);
    }
  }
}

// The function returns an empty result when the count is acceptable and a message otherwise.
// Paper, channel and binding are settled before the page limits of the trim come into play.
TEST(KdpPaperPageCount, GroundwoodMessages) {
  // White paper gets no message even at 5000 pages, because the limits tested here belong to
  // groundwood.
  EXPECT_FALSE(check_kdp_paper_page_count(req(6, 9, C::USD, P::white, kdp), 5000));
  EXPECT_EQ(check_kdp_paper_page_count(req(6, 9, C::USD, P::groundwood, ingram), 200),
            kGroundwoodKdpPaperbackOnly);
  EXPECT_EQ(check_kdp_paper_page_count(req(6, 9, C::USD, P::groundwood, kdp, true), 200),
            kGroundwoodKdpPaperbackOnly);
  // An unlisted trim gets a message of its own instead of a guessed limit. For the same request
  // print_unit_cost returns kPageCountUnpriced.
  EXPECT_EQ(
      check_kdp_paper_page_count(req(6.5, 9, C::USD, P::groundwood, kdp), 200),
      "Check this custom trim's groundwood eligibility in KDP; Sorvel has no verified page limit for it.");
  // The message quotes the printed count, which is the given count raised to an even number: 579
  // is reported as 580, against a limit of 578.
  EXPECT_EQ(check_kdp_paper_page_count(req(8.5, 11, C::USD, P::groundwood, kdp), 579),
            "KDP groundwood at this trim needs 24\u2013578 pages (your printed page count is 580).");
  // 21 pages become 22, still under the minimum of 24. The upper limit differs from the one above
  // because it depends on the trim.
  EXPECT_EQ(check_kdp_paper_page_count(req(5, 8, C::USD, P::groundwood, kdp), 21),
            "KDP groundwood at this trim needs 24\u2013812 pages (your printed page count is 22).");
  EXPECT_FALSE(check_kdp_paper_page_count(req(8.27, 10.12, C::USD, P::groundwood, kdp), 764));
  // 23 pages pass because they are raised to 24 before the comparison. The width is 0.00005 off a
  // two-decimal size, yet no custom-trim message comes back, so trims must not be matched by exact
  // equality.
  EXPECT_FALSE(
      check_kdp_paper_page_count(req(5.06005, 7.81, C::USD, P::groundwood, kdp), 23));  // 24 after rounding
}

TEST(PrintTables, SpineGutterAndRoundingCases) {
  // KDP raises an odd count to even before multiplying, so 299 pages are as thick as 300, 0.6756
  // in. IngramSpark divides the count as given by 444 pages to the inch, about 0.6734 in.
  EXPECT_DOUBLE_EQ(spine_thickness_in(P::white, kdp, 299), 300 * 0.002252);
  EXPECT_DOUBLE_EQ(spine_thickness_in(P::white, ingram, 299), 299.0 / 444);
  EXPECT_DOUBLE_EQ(spine_thickness_in(P::cream, kdp, 200), 0.5);
  // A pairing without a thickness yields zero, not an error, so callers have to refuse it
  // beforehand; print_spec_for does so for groundwood outside KDP paperbacks.
  EXPECT_EQ(spine_thickness_in(P::groundwood, ingram, 299), 0);
  // The counts sit on both sides of each band edge. The upper edge belongs to the lower band: 150
  // pages still need 0.375 in, and 151 need 0.5.
  const std::vector<std::pair<std::uint32_t, double>> inside = {{150, 0.375}, {151, 0.5},   {300, 0.5},
                                                                {301, 0.625}, {500, 0.625}, {501, 0.75},
                                                                {700, 0.75},  {701, 0.875}};
  for (auto [pages, expected] : inside) EXPECT_EQ(gutter_minimums(pages, false).inside_in, expected) << pages;
  // With the bleed flag set the outside minimum rises from 0.25 to 0.375 in.
  EXPECT_EQ(gutter_minimums(10, true).outside_in, 0.375);
  EXPECT_EQ(gutter_minimums(10, false).outside_in, 0.25);
  // A shortfall of 0.00005 in is forgiven and one of 0.001 is not. NaN has to fail: since
  // comparisons with NaN are false, a check phrased as "not less than the minimum" would let it
  // through.
  EXPECT_TRUE(margin_meets(0.37495, 0.375));
  EXPECT_FALSE(margin_meets(0.374, 0.375));
  EXPECT_FALSE(margin_meets(std::nan(""), 0.375));
  EXPECT_EQ(round_money(4.394, C::USD), 4.39);
  // Yen have no decimals, so the unit is one whole yen. 605.5 is exact in binary, which makes this
  // a true half, and it goes up.
  EXPECT_EQ(round_money(605.5, C::JPY), 606);
  // The rates month depends on the paper as well as the channel: KDP groundwood carries a
  // different one from KDP white.
  EXPECT_EQ(rates_as_of(kdp, P::groundwood), "2026-11");
  EXPECT_EQ(rates_as_of(kdp, P::white), "2026-08");
  EXPECT_EQ(rates_as_of(ingram, P::cream), "2026-02");
  // One side over its limit is enough to make a trim large: 6 x 9.01 fails on height alone. The
  // limits differ by channel, since 6.14 x 9.21 is regular for IngramSpark while KDP already calls
  // 6.13 wide large. These sizes also appear in the price table, so a wrong class can be told from
  // a wrong rate.
  const std::vector<std::pair<CostQuoteRequest, TrimClass>> trims = {
      {req(6.12, 9, C::USD, P::white, kdp), TrimClass::regular},
      {req(6.13, 9, C::USD, P::white, kdp), TrimClass::large},
      {req(6, 9.01, C::USD, P::white, kdp), TrimClass::large},
      {req(6.14, 9.21, C::USD, P::white, ingram), TrimClass::regular},
      {req(6.15, 9.25, C::USD, P::white, ingram), TrimClass::large}};
  for (const auto& [request, expected] : trims)
    EXPECT_EQ(trim_class(request), expected) << request.trim_width_in << " x " << request.trim_height_in;
}

PageMetrics metrics(std::uint32_t pages, float w, float h, float inside, float outside) {
  PageMetrics m;
  m.page_count = pages;
  m.trim_width_in = w;
  m.trim_height_in = h;
  // The order is top, bottom, inside, outside, the same as write_print_margins puts out. Top and
  // bottom are fixed here because these tests vary the side margins.
  m.margins_in = {0.5f, 0.5f, inside, outside};
  return m;
}

TEST(PrintSpecFor, SixByNineWhitePaperbackAndEarnings) {
  auto m = metrics(300, 6, 9, 0.5f, 0.25f);
  // The braces give paper, channel, hardback, bleed and list price. Without a list price the sheet
  // has no cost block at all.
  auto plain = print_spec_for(m, {P::white, kdp, false, false, std::nullopt});
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_DOUBLE_EQ(plain->spine_in, 0.6756);
  // Two 6 in panels, the 0.6756 in spine and 0.125 in at each outer edge make 12.9256 in. The
  // height gains the same two strips, 9 + 0.25, although the interior has no bleed.
  EXPECT_DOUBLE_EQ(plain->cover.width_in, 12.9256);
  EXPECT_DOUBLE_EQ(plain->cover.height_in, 9.25);
  EXPECT_TRUE(plain->gutter.ok);
  EXPECT_FALSE(plain->cost);
  EXPECT_EQ(plain->constraints.min_pages, 24u);
  EXPECT_EQ(plain->constraints.max_pages, 828u);
  EXPECT_EQ(plain->rates_as_of, "2026-08");

  // The royalty rate steps from 0.5 to 0.6 between 9.98 and 9.99. At 9.98 earnings are 4.99 - 4.60
  // = 0.39; one cent more gives 5.994 - 4.60 = 1.394, so 1.39. At 14.99 they are 8.994 - 4.60 =
  // 4.394, so 4.39.
  const std::vector<std::tuple<double, double, double>> prices = {
      {14.99, 0.6, 4.39}, {9.98, 0.5, 0.39}, {9.99, 0.6, 1.39}};
  for (auto [price, rate, earnings] : prices) {
    auto sheet = print_spec_for(m, {P::white, kdp, false, false, price});
    // The sheet, its cost block and the decided value can each be empty, so all three are checked
    // before the figures are read.
    ASSERT_TRUE(sheet && sheet->cost && sheet->cost->value) << price;
    EXPECT_EQ(sheet->cost->value->print_cost, 4.6);
    EXPECT_EQ(sheet->cost->value->royalty_rate, rate);
    EXPECT_EQ(sheet->cost->value->earnings, earnings) << price;
    EXPECT_TRUE(sheet->cost->must_decide.empty());
    EXPECT_EQ(sheet->cost->basis, "print.cost.basis.paperbackRates");
  }
  auto json = write_print_spec_json(*print_spec_for(m, {P::white, kdp, false, false, 14.99}));
  // Matching the block as one string pins the key order and shows that an empty mustDecide is
  // still written.
  EXPECT_NE(
      json.find(
          "\"cost\":{\"value\":{\"printCost\":4.6,\"earnings\":4.39,\"currency\":\"USD\",\"royaltyRate\":0.6,"
          "\"listPriceBasis\":\"royalty.assumes.taxExclusiveList\",\"printCostVerified\":true,"
          "\"earningsVerified\":true},\"mustDecide\":[],\"basis\":\"print.cost.basis.paperbackRates\"}"),
      std::string::npos)
      << json;
  // rfind from position 0 tests for a prefix. It ends at the 6, so it leaves open whether a
  // decimal part follows.
  EXPECT_EQ(json.rfind("{\"pageCount\":300,\"trimWidthIn\":6", 0), 0u) << json;
}

// The unit cost is settled before the list price is judged. When no rate exists the price has
// nothing to act on, so even a bad one leaves the sheet standing with the missing rate named in
// must_decide.
TEST(PrintSpecFor, ListPriceRefusedOnlyWhenPriced) {
  auto priced = metrics(300, 6, 9, 0.5f, 0.25f);
  auto unpriced = metrics(300, 7, 10, 0.5f, 0.25f);  // IngramSpark cream, large trim
  // NaN and infinity need handling of their own: a plain "at or below zero" check would let both
  // through.
  for (double bad : {0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    auto refused = print_spec_for(priced, {P::white, kdp, false, false, bad});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The list price must be greater than zero.");
    auto passed = print_spec_for(unpriced, {P::cream, ingram, false, false, bad});
    ASSERT_TRUE(passed);
    ASSERT_TRUE(passed->cost);
    EXPECT_EQ(passed->cost->must_decide, std::vector<std::string>{std::string(kNoPublishedRate)});
    EXPECT_FALSE(passed->constraints.min_pages);
    EXPECT_FALSE(passed->constraints.max_pages);
    EXPECT_FALSE(passed->earnings_verified);
  }
}

// The sheet's gutter and its cost's figures are written by their own writers wherever they are
// held, in every form, with the bytes the tables give.
TEST(PrintSpecFor, GutterAndCostFiguresAreWrittenByTheirOwnWriters) {
  // Finds a field by key, then steps through wrapper types such as optional to the first type that
  // has named writers. It returns null when the key is missing or no type in the chain has any.
  const auto writers_of = [](const json::RecordInfo& record,
                             std::string_view key) -> const json::NamedWriters* {
    for (std::uint32_t i = 0; i < record.count; ++i) {
      if (record.fields[i].key != key) continue;
      const json::TypeOps* type = record.fields[i].type;
      while (json::named_writers_of(*type) == nullptr && type->elem != nullptr) type = type->elem;
      return json::named_writers_of(*type);
    }
    return nullptr;
  };
  const json::NamedWriters* gutter = json::named_writers_of(json::type_ops_v<model::GutterCheck>);
  const json::NamedWriters* figures = json::named_writers_of(json::type_ops_v<model::PrintCostValue>);
  // Without these checks a null from the lookup could equal a null here, and the comparisons below
  // would pass without proving anything.
  ASSERT_NE(gutter, nullptr);
  ASSERT_NE(figures, nullptr);
  // Pointers are compared, so the field must use the very same writers, not others that happen to
  // give equal text.
  EXPECT_EQ(writers_of(sorvel_json_record_info_PrintSpec, "gutter"), gutter);
  EXPECT_EQ(
      writers_of(*sorvel_json_record(json::Exact<model::DecidedValue<model::PrintCostValue>>{}), "value"),
      figures);

  auto sheet = print_spec_for(metrics(300, 6, 9, 0.5f, 0.25f), {P::white, kdp, false, false, 14.99});
  ASSERT_TRUE(sheet && sheet->cost && sheet->cost->value);
  std::string written;
  model::write_gutter_check(sheet->gutter, written);
  // The comma after the object makes sure that nothing follows the writer's own bytes inside it.
  EXPECT_NE(write_print_spec_json(*sheet).find("\"gutter\":" + written + ","), std::string::npos);
  // Going through a json value puts the keys in alphabetical order, whereas the direct writer
  // starts with printCost. The figures must be the same in both.
  EXPECT_EQ(
      json::write_compact(json::to_value(*sheet->cost->value)),
      R"({"currency":"USD","earnings":4.39,"earningsVerified":true,"listPriceBasis":)"
      R"("royalty.assumes.taxExclusiveList","printCost":4.6,"printCostVerified":true,"royaltyRate":0.6})");
  EXPECT_NE(
      json::write_pretty(*sheet).find("\n  \"gutter\": {\n    \"ok\": true,\n    \"requiredInsideIn\": "),
      std::string::npos);
}

TEST(PrintSpecFor, HardbackGroundwoodAndLive) {
  auto m = metrics(200, 6, 9, 0.5f, 0.25f);
  auto hard = print_spec_for(m, {P::cream, kdp, true, false, std::nullopt});
  ASSERT_TRUE(hard) << hard.error();
  // Inches in one millimetre: the case allowances are metric, the sheet is in inches.
  const double mm = 1 / 25.4;
  ASSERT_TRUE(hard->cover.case_wrap);
  EXPECT_TRUE(hard->cover.case_wrap->allowances_verified);
  // 200 cream pages are 0.5 in thick, and the case adds 4.8 mm, giving about 0.689 in. The cover's
  // spine span has to use this wider figure, not the bare page block.
  EXPECT_DOUBLE_EQ(hard->cover.case_wrap->case_spine_in, 0.5 + 4.8 * mm);
  EXPECT_DOUBLE_EQ(hard->cover.spine_span_in, 0.5 + 4.8 * mm);
  EXPECT_DOUBLE_EQ(hard->cover.panel_width_in, 6 + 5 * mm);
  EXPECT_DOUBLE_EQ(hard->cover.panel_height_in, 9 + 6 * mm);
  // 30 mm, the case spine and two panels come to about 14.264 in. The tolerance allows for terms
  // being added in another order, which can change the last bits.
  EXPECT_NEAR(hard->cover.width_in, 30 * mm + (0.5 + 4.8 * mm) + 2 * (6 + 5 * mm), 1e-12);
  EXPECT_NEAR(hard->cover.barcode.inset_from_spine_in, 16.35 * mm, 1e-12);
  EXPECT_EQ(hard->cover.barcode.inset_from_foot_in, 0.76);

  for (auto [channel, hardback] : {std::pair{ingram, false}, std::pair{kdp, true}}) {
    auto refused = print_spec_for(m, {P::groundwood, channel, hardback, false, std::nullopt});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kGroundwoodKdpPaperbackOnly);
  }
  auto letter = print_spec_for(metrics(200, 8.5, 11, 0.5f, 0.25f), {P::groundwood, kdp, false, false, {}});
  ASSERT_TRUE(letter);
  EXPECT_EQ(letter->constraints.max_pages, 578u);
  EXPECT_EQ(letter->rates_as_of, "2026-11");
  // An unlisted groundwood trim does not stop the sheet; the maximum is left empty, where
  // check_kdp_paper_page_count gives a message.
  auto custom = print_spec_for(metrics(200, 6.5, 9, 0.5f, 0.25f), {P::groundwood, kdp, false, false, {}});
  ASSERT_TRUE(custom);
  EXPECT_FALSE(custom->constraints.max_pages);

  // Both margins fall short here: 151 pages need 0.5 in inside, and bleed needs 0.375 outside. The
  // ok flag alone would not tell which, so the required figures are checked too.
  auto gutter = print_spec_for(metrics(151, 6, 9, 0.375f, 0.25f), {P::white, kdp, false, true, {}});
  ASSERT_TRUE(gutter);
  EXPECT_FALSE(gutter->gutter.ok);
  EXPECT_EQ(gutter->gutter.required_inside_in, 0.5);
  EXPECT_EQ(gutter->gutter.required_outside_in, 0.375);

  // With no paper chosen there is nothing to price or measure, so the live sheet holds just the
  // count and the channel's rates month, and the writer omits the empty fields.
  auto bare = live_print_spec_from(m, std::nullopt, ingram, false, false, std::nullopt);
  ASSERT_TRUE(bare);
  EXPECT_EQ(write_live_print_spec_json(*bare), "{\"pageCount\":200,\"ratesAsOf\":\"2026-02\"}");
  auto live = live_print_spec_from(m, P::groundwood, kdp, false, false, 12.0);
  ASSERT_TRUE(live);
  // The live sheet keeps the channel's general month, while the report inside it carries the
  // groundwood one.
  EXPECT_EQ(live->rates_as_of, "2026-08");
  EXPECT_EQ(live->report->rates_as_of, "2026-11");
  ASSERT_TRUE(live->unit_print_cost->value);
  // The unit cost appears in two places and must agree; the price table gives 3.28 for this book.
  EXPECT_EQ(*live->unit_print_cost->value, live->report->cost->value->print_cost);
}

// The sheet, the live sheet and the cover-wrap layout write the shared report records: the
// decided cost around its estimate, the decided number, and the panel rectangle.
TEST(PrintReports, AreWrittenByTheSharedRecords) {
  // Checked at compile time: a look-alike struct with the same fields would not do, as the shared
  // writers are tied to these types.
  static_assert(
      std::is_same_v<decltype(PrintSpec::cost), std::optional<model::DecidedValue<model::PrintCostValue>>>);
  static_assert(
      std::is_same_v<decltype(LivePrintSpec::unit_print_cost), std::optional<model::DecidedValue<double>>>);
  // Without a value, both value and basis are left out of the text, but mustDecide is written in
  // either case.
  model::DecidedValue<double> undecided;
  undecided.must_decide = {"a", "b"};
  EXPECT_EQ(json::write_compact(undecided), R"({"mustDecide":["a","b"]})");
  model::DecidedValue<double> decided{2.5, {}, "print.cost.basis.paperbackRates"};
  EXPECT_EQ(json::write_compact(decided),
            R"({"value":2.5,"mustDecide":[],"basis":"print.cost.basis.paperbackRates"})");
  // JSON has no infinity, so the width becomes null while its key stays in place.
  const model::PanelRect rect{1, 2, std::numeric_limits<double>::infinity(), 4};
  EXPECT_EQ(json::write_compact(rect), R"({"xIn":1.0,"yIn":2.0,"widthIn":null,"heightIn":4.0})");
}

TEST(PrintReports, MarginsAreWrittenTopBottomInsideOutside) {
  // Four different values, so that any two swapped sides would show. Each is exact in float and
  // prints without stray digits.
  EXPECT_EQ(write_print_margins({0.75f, 1.0f, 0.875f, 0.5f}),
            R"({"top":0.75,"bottom":1.0,"inside":0.875,"outside":0.5})");
}

}  // namespace
}  // namespace sorvel::domain
