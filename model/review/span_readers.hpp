// The named readers of a reference's ranges: a parsed object (keys `field`, `itemIndex`, `start`,
// `end`; any other refused) and a parsed array of those four values. A reference's `spans` are
// read through them.
#pragma once

#include <vector>

#include "json/value.hpp"
#include "model/review/review.hpp"

namespace sorvel::model {

Result<ReferenceSpan> read_reference_span_from_value(const json::Value& object);
Result<ReferenceSpan> visit_reference_span(const json::Value& array);
// A list of spans: an array whose elements each go through the span entry, in order.
Result<std::vector<ReferenceSpan>> read_reference_spans_from_value(const json::Value& list);

}  // namespace sorvel::model
