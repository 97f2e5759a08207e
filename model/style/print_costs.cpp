// Field tables and writers of the print details' cost figures and gutter check.
#include "model/style/print_costs.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// No field carries an option that would leave it out, so zero amounts and false flags are written
// too. The order of the lines is the order of the keys.
SORVEL_JSON_RECORD_TABLE(PrintCostValue, "PrintCostValue", j::RecordOptions{},
                         j::field<&PrintCostValue::print_cost>("printCost"),
                         j::field<&PrintCostValue::earnings>("earnings"),
                         j::field<&PrintCostValue::currency>("currency"),
                         j::field<&PrintCostValue::royalty_rate>("royaltyRate"),
                         j::field<&PrintCostValue::list_price_basis>("listPriceBasis"),
                         j::field<&PrintCostValue::print_cost_verified>("printCostVerified"),
                         j::field<&PrintCostValue::earnings_verified>("earningsVerified"));

SORVEL_JSON_RECORD_TABLE(GutterCheck, "GutterCheck", j::RecordOptions{}, j::field<&GutterCheck::ok>("ok"),
                         j::field<&GutterCheck::required_inside_in>("requiredInsideIn"),
                         j::field<&GutterCheck::required_outside_in>("requiredOutsideIn"),
                         j::field<&GutterCheck::current_inside_in>("currentInsideIn"),
                         j::field<&GutterCheck::current_outside_in>("currentOutsideIn"));

namespace {
// In inches, added to the current margin and not scaled by it, so narrow and wide margins get the
// same slack.
constexpr double kMarginToleranceIn = 0.0001;
}  // namespace

// Both sides have to pass. With 0.5 in required inside, a current 0.49995 counts as 0.50005 and
// passes, while 0.4998 counts as 0.4999 and fails, however wide the outside margin is.
GutterCheck gutter_check(double required_inside_in, double required_outside_in, double current_inside_in,
                         double current_outside_in) {
  GutterCheck c;
  // The four figures go into the answer as given. The tolerance touches `ok` alone, so a check can
  // be ok while its current margin is slightly below the required one.
  c.required_inside_in = required_inside_in;
  c.required_outside_in = required_outside_in;
  c.current_inside_in = current_inside_in;
  c.current_outside_in = current_outside_in;
  // Written as "reaches", so a margin that is not a number never passes.
  c.ok = current_inside_in + kMarginToleranceIn >= required_inside_in &&
         current_outside_in + kMarginToleranceIn >= required_outside_in;
  return c;
}

SORVEL_JSON_NAMED_WRITERS(PrintCostValue, write_print_cost_value, write_print_cost_value,
                          print_cost_value_to_value)
SORVEL_JSON_NAMED_WRITERS(GutterCheck, write_gutter_check, write_gutter_check, gutter_check_to_value)

}  // namespace sorvel::model
