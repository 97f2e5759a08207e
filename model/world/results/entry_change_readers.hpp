// The named readers of an entry's 3-D reference model alone and of an entry-change receipt, from
// parsed values.
#pragma once

#include "json/value.hpp"
#include "model/world/entries/entry_attachments.hpp"
#include "model/world/history.hpp"

namespace sorvel::model {

// `asset` and `name` required, other keys refused; the entry's own check comes after.
Result<WorldReferenceModel> read_world_reference_model_from_value(const json::Value& value);
// An object by key (any other key refused), an array of exactly twelve by position.
Result<Receipt> read_entry_change_receipt_from_value(json::Value&& value);

}  // namespace sorvel::model
