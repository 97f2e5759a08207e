// The truth of a canon proposition or a knowledge record, looked up by its word on every road.
#pragma once

#include <string_view>

#include "json/named_readers.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

// "true", "false" or "unknown", matched exactly; any other name is "unknown variant `<name>`,
// expected one of `true`, `false`, `unknown`".
Result<KnowledgeTruth> knowledge_truth_from_name(std::string_view name);
// From a parsed value: a string by its name, anything else by the one-key object form.
Result<KnowledgeTruth> deserialize_knowledge_truth_value(const json::Value& value);
// From JSON text where the reader stands, with the same rule; errors carry their place.
Result<KnowledgeTruth> read_knowledge_truth_json(json::TextPosition& at);

}  // namespace sorvel::model
