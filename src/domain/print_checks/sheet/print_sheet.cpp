/*
 * Derives spine, cover, gutter check, page limits and cost from the measured pages and the print
 * choices, and writes the records as JSON. An open book is measured first, then passes through the
 * live variant, which adds the unit cost to the full record once paper and channel are known. Both
 * costs are priced from the same kind of request, so they agree. Invalid choices come back as
 * errors, while a price that cannot be quoted travels inside the record as the key of what must be
 * decided.
 */
#include "src/domain/print_checks/sheet/print_sheet.hpp"

#include <cmath>

#include "src/domain/print_checks/metrics/page_metrics.hpp"
#include "src/domain/print_checks/sheet/gutter_fix.hpp"

namespace sorvel::domain {
namespace j = sorvel::json;

// The quoted names are the JSON keys and are independent of the member names, so renaming a member
// leaves the written form unchanged.
SORVEL_JSON_RECORD_TABLE(PrintMargins, "PrintMargins", j::RecordOptions{},
                         j::field<&PrintMargins::top>("top"), j::field<&PrintMargins::bottom>("bottom"),
                         j::field<&PrintMargins::inside>("inside"),
                         j::field<&PrintMargins::outside>("outside"));

SORVEL_JSON_RECORD_TABLE(PageMetrics, "PageMetrics", j::RecordOptions{},
                         j::field<&PageMetrics::page_count>("pageCount"),
                         j::field<&PageMetrics::trim_width_in>("trimWidthIn"),
                         j::field<&PageMetrics::trim_height_in>("trimHeightIn"),
                         j::field<&PageMetrics::margins_in>("marginsIn"),
                         j::field<&PageMetrics::large_print>("largePrint"));

SORVEL_JSON_RECORD_TABLE(PdfFileSummary, "PdfFileSummary", j::RecordOptions{},
                         j::field<&PdfFileSummary::page_count>("pageCount"),
                         j::field<&PdfFileSummary::spine_in>("spineIn"));

SORVEL_JSON_RECORD_TABLE(PrintConstraints, "PrintConstraints", j::RecordOptions{},
                         j::field<&PrintConstraints::min_pages>("minPages"),
                         j::field<&PrintConstraints::max_pages>("maxPages"),
                         j::field<&PrintConstraints::spine_text_min_in>("spineTextMinIn"),
                         j::field<&PrintConstraints::printer_name>("printerName"),
                         j::field<&PrintConstraints::verified>("verified"));

SORVEL_JSON_RECORD_TABLE(PrintSpec, "PrintSpec", j::RecordOptions{},
                         j::field<&PrintSpec::page_count>("pageCount"),
                         j::field<&PrintSpec::trim_width_in>("trimWidthIn"),
                         j::field<&PrintSpec::trim_height_in>("trimHeightIn"),
                         j::field<&PrintSpec::spine_in>("spineIn"), j::field<&PrintSpec::cover>("cover"),
                         j::field<&PrintSpec::gutter>("gutter"),
                         j::field<&PrintSpec::constraints>("constraints"), j::field<&PrintSpec::cost>("cost"),
                         j::field<&PrintSpec::rates_as_of>("ratesAsOf"),
                         j::field<&PrintSpec::print_cost_verified>("printCostVerified"),
                         j::field<&PrintSpec::earnings_verified>("earningsVerified"));

SORVEL_JSON_RECORD_TABLE(LivePrintSpec, "LivePrintSpec", j::RecordOptions{},
                         j::field<&LivePrintSpec::page_count>("pageCount"),
                         j::field<&LivePrintSpec::unit_print_cost>("unitPrintCost"),
                         j::field<&LivePrintSpec::rates_as_of>("ratesAsOf"),
                         j::field<&LivePrintSpec::report>("report"));

namespace {

constexpr const char* kListPriceMessage = "The list price must be greater than zero.";

// Shared by the full record and the unit cost so that both price the same copy. The currency is US
// dollars for either channel, and the page count is handed to the pricing call separately.
CostQuoteRequest quote_request(const PageMetrics& metrics, const PrintChoices& choices) {
  CostQuoteRequest request;
  request.trim_width_in = metrics.trim_width_in;
  request.trim_height_in = metrics.trim_height_in;
  request.currency = PrintCurrency::USD;
  request.paper = choices.paper;
  request.channel = choices.channel;
  request.hardback = choices.hardback;
  return request;
}

// The binding alone picks the basis; paper and channel have no say in it.
std::string cost_basis(bool hardback) {
  return hardback ? "print.cost.basis.hardcoverRates" : "print.cost.basis.paperbackRates";
}

// A cost without a value, holding only the key that says what has to be decided.
model::DecidedValue<model::PrintCostValue> decision(std::string_view key) {
  model::DecidedValue<model::PrintCostValue> cost;
  cost.must_decide.emplace_back(key);
  return cost;
}

// Outside IngramSpark the rate depends on the list price: 9.98 earns 0.5 and 9.99 earns 0.6.
double royalty_rate(PrintChannel channel, double list_price) {
  if (channel == PrintChannel::ingramspark) return 0.6;
  return list_price < 9.985 ? 0.5 : 0.6;
}

}  // namespace

Result<PrintSpec> print_spec_for(const PageMetrics& metrics, const PrintChoices& choices) {
  // Groundwood passes only as a paperback outside IngramSpark. The check comes first, so no spine
  // or price is worked out for a refused combination.
  if (choices.paper == PaperType::groundwood &&
      (choices.hardback || choices.channel == PrintChannel::ingramspark)) {
    return make_error(std::string(kGroundwoodKdpPaperbackOnly));
  }
  const std::uint32_t n = metrics.page_count;
  PrintSpec sheet;
  sheet.page_count = n;
  sheet.trim_width_in = metrics.trim_width_in;
  sheet.trim_height_in = metrics.trim_height_in;
  // The cover geometry below is built on this spine, so it has to be set before that call.
  sheet.spine_in = spine_thickness_in(choices.paper, choices.channel, n);

  auto minimums = gutter_minimums(n, choices.bleed);
  // Compares the margins the book was measured with against the minimums; nothing is raised here.
  sheet.gutter = model::gutter_check(minimums.inside_in, minimums.outside_in, metrics.margins_in.inside,
                                     metrics.margins_in.outside);

  auto request = quote_request(metrics, choices);
  auto quote = print_unit_cost(request, n);
  // There are three outcomes: a key leaves a decision to make, an amount with a list price gives
  // cost and earnings, and an amount without a list price leaves the cost absent, since earnings
  // need a price.
  if (auto* key = std::get_if<std::string_view>(&quote)) {
    sheet.cost = decision(*key);
  } else if (choices.list_price) {
    const double list_price = *choices.list_price;
    // Refuses zero, negative, infinite and NaN prices. It is reached only with a quoted cost, so a
    // key from the pricing call takes precedence over a bad price.
    if (!std::isfinite(list_price) || !(list_price > 0)) return make_error(kListPriceMessage);
    const auto& amount = std::get<PrintAmount>(quote);
    model::PrintCostValue value;
    value.print_cost = amount.amount;
    value.royalty_rate = royalty_rate(choices.channel, list_price);
    // The print cost comes off after the royalty share, and the result is rounded once. At a list
    // price of 12.00 with a rate of 0.6 and a print cost of 4.00 the earnings are 3.20; at 5.00
    // with 0.5 they are -1.50, because losses are not clamped to zero.
    value.earnings = round_money(list_price * value.royalty_rate - amount.amount, amount.currency);
    value.currency = std::string(currency_code(amount.currency));
    value.print_cost_verified = true;
    value.earnings_verified = choices.channel == PrintChannel::kdp;
    model::DecidedValue<model::PrintCostValue> cost;
    cost.value = std::move(value);
    cost.basis = cost_basis(choices.hardback);
    sheet.cost = std::move(cost);
  }

  sheet.cover = cover_geometry(metrics.trim_width_in, metrics.trim_height_in, sheet.spine_in, choices.channel,
                               choices.hardback);

  // Taken from the request that was priced, so limits and cost describe the same trim, paper,
  // channel and binding.
  auto range = printable_page_range(request);
  sheet.constraints.min_pages = range.min_pages;
  sheet.constraints.max_pages = range.max_pages;
  sheet.constraints.printer_name = std::string(printer_name(choices.channel));

  sheet.rates_as_of = std::string(rates_as_of(choices.channel, choices.paper));
  sheet.print_cost_verified = true;
  sheet.earnings_verified = choices.channel == PrintChannel::kdp;
  return sheet;
}

// Needs no list price, so a unit cost can be shown while the full record's cost is still absent. A
// key from the pricing call becomes a decision here as well, not an error.
model::DecidedValue<double> unit_print_cost_for(const PageMetrics& metrics, const PrintChoices& choices) {
  model::DecidedValue<double> unit;
  auto quote = print_unit_cost(quote_request(metrics, choices), metrics.page_count);
  if (auto* key = std::get_if<std::string_view>(&quote)) {
    unit.must_decide.emplace_back(*key);
  } else {
    unit.value = std::get<PrintAmount>(quote).amount;
    unit.basis = cost_basis(choices.hardback);
  }
  return unit;
}

Result<LivePrintSpec> live_print_spec_from(const PageMetrics& metrics, std::optional<PaperType> paper,
                                           std::optional<PrintChannel> channel, bool hardback, bool bleed,
                                           std::optional<double> list_price) {
  LivePrintSpec live;
  live.page_count = metrics.page_count;
  // The live panel's date follows the channel alone; the full report keeps its own.
  live.rates_as_of = channel == PrintChannel::ingramspark ? "2026-02" : "2026-08";
  // Page count and date are already filled in, which makes this early return a valid partial
  // answer.
  if (!paper || !channel) return live;
  PrintChoices choices{*paper, *channel, hardback, bleed, list_price};
  auto report = print_spec_for(metrics, choices);
  // An error in the full record fails the whole answer, page count and date included.
  if (!report) return std::move(report).take_error();
  live.report = std::move(*report);
  live.unit_print_cost = unit_print_cost_for(metrics, choices);
  return live;
}

Result<LivePrintSpec> live_print_spec_for(const model::Book& book, const std::filesystem::path& project,
                                          std::optional<PaperType> paper, std::optional<PrintChannel> channel,
                                          std::optional<double> list_price) {
  // The pages have to be measured before anything else can be derived, and a failed measurement is
  // passed on unchanged.
  auto metrics = measure_page_metrics(book, project);
  if (!metrics) return std::move(metrics).take_error();
  return live_print_spec_from(*metrics, paper, channel,
                              is_hardback_binding(book.export_settings.print.binding), print_bleed_on(book),
                              list_price);
}

// The writers go through the record tables above, which decide the keys.
std::string write_print_spec_json(const PrintSpec& sheet) { return j::write_compact(sheet); }
std::string write_live_print_spec_json(const LivePrintSpec& live) { return j::write_compact(live); }
std::string write_page_metrics_json(const PageMetrics& metrics) { return j::write_compact(metrics); }
std::string write_print_margins(const PrintMargins& margins) { return j::write_compact(margins); }
std::string pdf_summary_to_json(const PdfFileSummary& summary) { return j::write_compact(summary); }

}  // namespace sorvel::domain
