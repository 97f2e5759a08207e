// The writers of an entry's 3-D reference model: `asset`, `name`, then `preview` only when the
// model has one.
#pragma once

#include <string>

#include "json/value.hpp"
#include "model/world/entries/entry_attachments.hpp"

namespace sorvel::model {

// Compact or pretty text appended to `out`.
void write_reference_model(const WorldReferenceModel& model, std::string& out, bool pretty);
// The JSON value form.
json::Value write_reference_model(const WorldReferenceModel& model);

}  // namespace sorvel::model
