// A book's launch plan `launch-runway.json`: one JSON object kept as a value, its known members
// checked on every read and write, every other member kept as stored. A plan that breaks the
// rules is reported and left in place, never repaired.
#pragma once

#include <filesystem>
#include <optional>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::persistence {

inline constexpr const char* kLaunchRunwayFile = "launch-runway.json";

// The shape check: the first member (in key order) that breaks its rule is named.
Result<void> validate_launch_runway(const json::Value& plan);

// The stored plan, or none when the book has no plan. Takes no lock and passes no gate.
Result<std::optional<json::Value>> read_launch_runway_file(const std::filesystem::path& project);

// Under the storage lock: checks the patch, merges it into the stored plan (or a new one) and
// writes the result, which it answers.
Result<json::Value> apply_launch_runway_patch(const std::filesystem::path& project, const json::Value& patch);

}  // namespace sorvel::persistence
