// The record engine's reading of a guarded custom value from text (json/text_guards.hpp).
#pragma once

#include <cstdint>

#include "json/internal.hpp"
#include "json/text_guards.hpp"
#include "json/value.hpp"

namespace sorvel::json::internal {

// Reads the value at the cursor at `level` under `guard`; refusals carry the reader's position.
void parse_guarded_value(TextPosition& r, Value& out, const TextGuard& guard, std::uint32_t level);

}  // namespace sorvel::json::internal
