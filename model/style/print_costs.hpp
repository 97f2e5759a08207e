// Two members of the print details that the `print_spec` command answers: the priced figures of the
// cost (under `value` of the cost member) and the gutter check (under `gutter`). Both are written
// compactly with every key, in declared order; the tables live in print_costs.cpp.
#pragma once

#include <string>

#include "json/named_writers.hpp"
#include "json/record.hpp"

namespace sorvel::model {

struct PrintCostValue {
  double print_cost = 0;
  double earnings = 0;      // list price x royalty rate - print cost, rounded for the currency
  std::string currency;     // "USD", "CAD", "GBP", "EUR", "PLN", "SEK", "AUD" or "JPY"
  double royalty_rate = 0;  // a fraction of the list price
  std::string list_price_basis = "royalty.assumes.taxExclusiveList";  // a message key
  bool print_cost_verified = false;
  bool earnings_verified = false;
  bool operator==(const PrintCostValue&) const = default;
};
SORVEL_JSON_RECORD(PrintCostValue);

// Margins in inches.
struct GutterCheck {
  bool ok = false;
  double required_inside_in = 0;
  double required_outside_in = 0;
  double current_inside_in = 0;
  double current_outside_in = 0;
  bool operator==(const GutterCheck&) const = default;
};
SORVEL_JSON_RECORD(GutterCheck);

// The check for a book's margins: `ok` when both reach the required ones, a shortfall of up to
// 0.0001 in being taken as rounding.
GutterCheck gutter_check(double required_inside_in, double required_outside_in, double current_inside_in,
                         double current_outside_in);

// Appended compactly to `out`: every key, numbers in their shortest form, a number that is not
// finite as null. Every writer of the print details, the cost's holder included, writes these
// two through them; the indented and value forms follow the same tables.
SORVEL_JSON_WRITERS(PrintCostValue, write_print_cost_value, write_print_cost_value,
                    print_cost_value_to_value);
SORVEL_JSON_WRITERS(GutterCheck, write_gutter_check, write_gutter_check, gutter_check_to_value);

}  // namespace sorvel::model
