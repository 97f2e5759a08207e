// The statistics a World card design shows, resolved against the entry table's columns.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::domain {

// (column identifier, label as stored), in the card's order; or the first refusal's message.
// `table` may be null (no entry table).
Result<std::vector<std::pair<std::string, std::string>>> resolve_card_statistics(
    const std::vector<std::string>& column_ids, const json::Value* table);

}  // namespace sorvel::domain
