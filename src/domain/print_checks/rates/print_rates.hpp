// What a printed copy costs at the two print-on-demand services, how thick its spine is, which
// margins the printer requires and which page counts groundwood paper allows. Every figure is
// compiled in; the tables live in print_rates.cpp and rate_tables.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json/record.hpp"
#include "src/domain/style/cover_geometry.hpp"

namespace sorvel::domain {

enum class PaperType : std::uint8_t { white, cream, groundwood, premium_color };
SORVEL_JSON_ENUM(PaperType);
SORVEL_JSON_ENUM(PrintChannel);

enum class PrintCurrency : std::uint8_t { USD, CAD, GBP, EUR, PLN, SEK, AUD, JPY };

std::string_view currency_code(PrintCurrency currency);
std::string_view printer_name(PrintChannel channel);  // "KDP" or "IngramSpark"
std::string_view paper_word(PaperType paper);

struct CostQuoteRequest {
  double trim_width_in = 0;
  double trim_height_in = 0;
  PrintCurrency currency = PrintCurrency::USD;
  PaperType paper = PaperType::white;
  PrintChannel channel = PrintChannel::kdp;
  bool hardback = false;
};

struct PrintAmount {
  double amount = 0;  // rounded to the currency's unit
  PrintCurrency currency = PrintCurrency::USD;
};

// Either a price, or the key of a decision the author must make because no rate answers.
using CostQuote = std::variant<PrintAmount, std::string_view>;

inline constexpr std::string_view kNoPublishedRate = "print.cost.mustDecide.noPublishedRate";
inline constexpr std::string_view kPageCountUnpriced = "print.cost.mustDecide.pageCountUnpriced";
inline constexpr std::string_view kBandsDisagree = "print.cost.mustDecide.pageCountBandsDisagree";
inline constexpr std::string_view kHardbackRates = "print.cost.mustDecide.hardbackRates";

inline constexpr std::string_view kGroundwoodKdpPaperbackOnly =
    "Groundwood is available for Amazon KDP paperbacks only. Choose another paper for hardbacks or "
    "IngramSpark.";

// Which band list of a rate entry prices the trim: KDP's large trims are wider than 6.12 in or
// taller than 9 in, IngramSpark's are 6.15 in wide or more.
enum class TrimClass : std::uint8_t { regular, large };
TrimClass trim_class(const CostQuoteRequest& request);

CostQuote print_unit_cost(const CostQuoteRequest& request, std::uint32_t pages);

// Nothing, or a sentence for the author about groundwood paper at this trim and page count.
std::optional<std::string> check_kdp_paper_page_count(const CostQuoteRequest& request, std::uint32_t pages);

struct MarginMinimums {
  double inside_in = 0;
  double outside_in = 0;
};
MarginMinimums gutter_minimums(std::uint32_t pages, bool bleed);

// A margin reaches its minimum within a ten-thousandth of an inch.
bool margin_meets(double margin_in, double minimum_in);

double spine_thickness_in(PaperType paper, PrintChannel channel, std::uint32_t pages);

// The page range the printer prices for this combination (in USD), each end absent when no
// published band gives it; groundwood's upper end is its page limit at the trim.
struct PageRange {
  std::optional<std::uint32_t> min_pages;
  std::optional<std::uint32_t> max_pages;
};
PageRange printable_page_range(const CostQuoteRequest& request);

// "2026-11" for groundwood, "2026-08" for any other KDP combination, "2026-02" for IngramSpark.
std::string_view rates_as_of(PrintChannel channel, PaperType paper);

// Half away from zero, to whole units for JPY and to hundredths otherwise.
double round_money(double amount, PrintCurrency currency);

}  // namespace sorvel::domain
