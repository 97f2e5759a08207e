/*
 * Prices a printed copy by narrowing: the groundwood check, then the rate set for channel, binding
 * and paper, then the band list for currency and trim class, then the bands that hold the page
 * count. A step without an answer ends the search with a decision key instead of a price.
 * `printable_page_range` follows the same lookups but skips the groundwood check. The functions
 * keep no state between calls.
 */
#include "src/domain/print_checks/rates/print_rates.hpp"

#include <algorithm>
#include <cmath>

#include "src/domain/layout/cover/cover_wrap.hpp"
#include "src/domain/print_checks/rates/rate_tables.hpp"

namespace sorvel::domain {

SORVEL_JSON_ENUM_WORDS(PaperType, "white", "cream", "groundwood", "premium_color");
SORVEL_JSON_ENUM_WORDS(PrintChannel, "kdp", "ingramspark");

namespace {

constexpr double kTrimMatchIn = 0.0001;

struct GroundwoodLimit {
  double width_in, height_in;
  std::uint32_t max_pages;
};

// KDP's groundwood page limits, searched in this order; the lower limit is always 24.
constexpr GroundwoodLimit groundwood_limits[] = {
    {5, 8, 812},       {5.06, 7.81, 812}, {5.25, 8, 812},    {5.5, 8.5, 812},    {6, 9, 812},
    {6.14, 9.21, 812}, {6.69, 9.61, 812}, {7, 10, 812},      {7.44, 9.69, 812},  {7.5, 9.25, 812},
    {8, 10, 812},      {8.25, 6, 784},    {8.25, 8.25, 784}, {8.27, 11.69, 764}, {8.5, 8.5, 578},
    {8.5, 11, 578},    {4.06, 7.17, 812}, {4.13, 6.81, 812}, {4.41, 6.85, 812},  {5, 7.4, 812},
    {5.04, 7.17, 812}, {5.83, 8.27, 812}, {5.98, 8.58, 812}, {5.98, 8.94, 812},  {7.17, 10.12, 812},
    {7.17, 8.11, 812}, {8.27, 10.12, 764}};
constexpr std::uint32_t kGroundwoodMinPages = 24;

// Raises an odd count to the next even one: 301 becomes 302, 300 stays.
std::uint32_t even(std::uint32_t pages) { return pages + pages % 2; }

// Width and height are matched as listed, not swapped: 8.25 x 6 has a row, 6 x 8.25 gives null.
const GroundwoodLimit* groundwood_limit(double width_in, double height_in) {
  for (const auto& row : groundwood_limits) {
    if (std::fabs(width_in - row.width_in) < kTrimMatchIn &&
        std::fabs(height_in - row.height_in) < kTrimMatchIn)
      return &row;
  }
  return nullptr;
}

// The rate set for the combination, or the decision key that stands in for one.
std::variant<rates::RateSet, std::string_view> rate_set(const CostQuoteRequest& r) {
  using P = PaperType;
  if (r.channel == PrintChannel::kdp) {
    if (!r.hardback) {
      switch (r.paper) {
        case P::groundwood:
          return rates::set_a;
        case P::white:
        case P::cream:
          return rates::set_b;
        case P::premium_color:
          return rates::set_c;
      }
    }
    // Groundwood hardbacks never get here: the groundwood check answers first.
    if (r.paper == P::premium_color) return rates::set_e;
    // `printable_page_range` calls this without the groundwood check, so the line is needed:
    // without it a groundwood hardback would be given set D.
    if (r.paper == P::groundwood) return kNoPublishedRate;
    return rates::set_d;
  }
  // Tested before the paper, so an IngramSpark hardback gets this key on any paper.
  if (r.hardback) return kHardbackRates;
  switch (r.paper) {
    case P::white:
      return rates::set_f;
    case P::cream:
      return rates::set_g;
    case P::premium_color:
      return rates::set_h;
    case P::groundwood:
      break;
  }
  return kNoPublishedRate;
}

std::span<const rates::CostBand> bands_for(const CostQuoteRequest& r, const rates::RateSet& set,
                                           PrintCurrency currency) {
  // A set need not list every currency. A missing one gives an empty span, which the callers treat
  // as no bands.
  auto entry = std::find_if(set.begin(), set.end(), [&](const auto& e) { return e.currency == currency; });
  if (entry == set.end()) return {};
  return trim_class(r) == TrimClass::large ? entry->large : entry->regular;
}

}  // namespace

// The thresholds sit a ten-thousandth off the nominal sizes so that floating-point noise cannot
// move a trim across: 6.12 stays regular at KDP, 6.15 is large at IngramSpark. Height counts for
// KDP only, so 6 x 10 is large there and regular at IngramSpark.
TrimClass trim_class(const CostQuoteRequest& r) {
  if (r.channel == PrintChannel::ingramspark)
    return r.trim_width_in >= 6.1499 ? TrimClass::large : TrimClass::regular;
  return r.trim_width_in > 6.1201 || r.trim_height_in > 9.0001 ? TrimClass::large : TrimClass::regular;
}

std::string_view currency_code(PrintCurrency currency) {
  // Indexed by the enumerator's value, so the order must stay that of `PrintCurrency`.
  constexpr std::string_view codes[] = {"USD", "CAD", "GBP", "EUR", "PLN", "SEK", "AUD", "JPY"};
  return codes[static_cast<int>(currency)];
}

std::string_view printer_name(PrintChannel channel) {
  return channel == PrintChannel::kdp ? "KDP" : "IngramSpark";
}

std::string_view paper_word(PaperType paper) {
  constexpr std::string_view words[] = {"white", "cream", "groundwood", "premium_color"};
  // Indexed in the same way, in the order of `PaperType`.
  return words[static_cast<int>(paper)];
}

double round_money(double amount, PrintCurrency currency) {
  // Yen are priced in whole units: 422.6 becomes 423.
  if (currency == PrintCurrency::JPY) return std::round(amount);
  // The decision is made on amount / 0.01; dividing the whole count by 100 gives the shortest
  // decimal (2.34, not 2.3400000000000003).
  return std::round(amount / 0.01) / 100;
}

std::optional<std::string> check_kdp_paper_page_count(const CostQuoteRequest& request, std::uint32_t pages) {
  // An empty result means no objection, which is the answer for all other papers.
  if (request.paper != PaperType::groundwood) return std::nullopt;
  if (request.hardback || request.channel == PrintChannel::ingramspark)
    return std::string(kGroundwoodKdpPaperbackOnly);
  const auto* row = groundwood_limit(request.trim_width_in, request.trim_height_in);
  if (!row)
    return "Check this custom trim's groundwood eligibility in KDP; Sorvel has no verified page limit for "
           "it.";
  // The limits apply to the even count, which the message also quotes. At 8.5 x 11 (limit 578),
  // 577 pages become 578 and pass, while 579 become 580 and are refused.
  std::uint32_t rounded = even(pages);
  if (rounded < kGroundwoodMinPages || rounded > row->max_pages) {
    return "KDP groundwood at this trim needs 24\u2013" + std::to_string(row->max_pages) +
           " pages (your printed page count is " + std::to_string(rounded) + ").";
  }
  return std::nullopt;
}

CostQuote print_unit_cost(const CostQuoteRequest& request, std::uint32_t pages) {
  // Every groundwood refusal becomes this one key; the sentence itself comes from calling the
  // check directly.
  if (check_kdp_paper_page_count(request, pages)) return kPageCountUnpriced;
  auto chosen = rate_set(request);
  if (auto* key = std::get_if<std::string_view>(&chosen)) return *key;
  auto bands = bands_for(request, std::get<rates::RateSet>(chosen), request.currency);
  if (bands.empty()) return kNoPublishedRate;

  // Half the currency's smallest unit. Bands that share a page count must agree within it. A
  // regular white KDP paperback of 110 pages in USD costs 2.30 by one band and 1 + 110 x 0.012 =
  // 2.32 by the other, so the author must decide.
  const double tolerance = request.currency == PrintCurrency::JPY ? 0.5 : 0.005;
  const rates::CostBand* candidate = nullptr;
  for (const auto& band : bands) {
    // Both ends are inclusive, and the count is used as given, not raised to even.
    if (pages < band.min_pages || pages > band.max_pages) continue;
    if (!candidate) {
      candidate = &band;
    } else if (std::fabs(band.cost(pages) - candidate->cost(pages)) >= tolerance) {
      return kBandsDisagree;
    }
  }
  if (!candidate) return kPageCountUnpriced;
  // Rounded only here, after the unrounded costs were compared. 200 white pages at 6 x 9 in USD
  // give 1 + 200 x 0.012 = 3.40.
  return PrintAmount{round_money(candidate->cost(pages), request.currency), request.currency};
}

MarginMinimums gutter_minimums(std::uint32_t pages, bool bleed) {
  MarginMinimums m;
  // Upper ends are inclusive: 150 pages need 0.375 in, 151 need 0.5. Bleed changes the outside
  // minimum only.
  m.inside_in = pages <= 150   ? 0.375
                : pages <= 300 ? 0.5
                : pages <= 500 ? 0.625
                : pages <= 700 ? 0.75
                               : 0.875;
  m.outside_in = bleed ? 0.375 : 0.25;
  return m;
}

bool margin_meets(double margin_in, double minimum_in) { return margin_in + 0.0001 >= minimum_in; }

double spine_thickness_in(PaperType paper, PrintChannel channel, std::uint32_t pages) {
  // The paper crosses as its enumerator number, so reordering `PaperType` would change what this
  // call asks for.
  return cover_spine_width_in(pages, static_cast<std::uint8_t>(paper), channel == PrintChannel::ingramspark);
}

PageRange printable_page_range(const CostQuoteRequest& request) {
  PageRange range;
  auto chosen = rate_set(request);
  if (auto* set = std::get_if<rates::RateSet>(&chosen)) {
    for (const auto& band : bands_for(request, *set, PrintCurrency::USD)) {
      // `value_or` seeds each end from the first band; later bands can only widen the range. Gaps
      // between bands do not show: 75–108 and 110–550 give 75–550.
      range.min_pages = std::min(range.min_pages.value_or(band.min_pages), band.min_pages);
      range.max_pages = std::max(range.max_pages.value_or(band.max_pages), band.max_pages);
    }
  }
  if (request.paper == PaperType::groundwood) {
    // The bands' upper end is dropped for groundwood, since the trim's limit decides. At 8.5 x 11
    // the bands reach 828 but the range ends at 578; an unlisted trim leaves the end absent.
    range.max_pages.reset();
    if (const auto* row = groundwood_limit(request.trim_width_in, request.trim_height_in))
      range.max_pages = row->max_pages;
  }
  return range;
}

std::string_view rates_as_of(PrintChannel channel, PaperType paper) {
  // Tested before the channel, so groundwood has one answer for both.
  if (paper == PaperType::groundwood) return "2026-11";
  return channel == PrintChannel::ingramspark ? "2026-02" : "2026-08";
}

}  // namespace sorvel::domain
