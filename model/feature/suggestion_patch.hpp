// The change a suggested edit makes to one section: the blocks it replaces and the blocks that
// take their place (kept as the JSON they were given), between the blocks just before and after
// the edited run. Only these five keys are accepted. Table in suggestion_patch.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"

namespace sorvel::model {

struct SuggestionPatch {
  std::string section_id;
  std::vector<json::Value> before;
  std::vector<json::Value> after;
  std::optional<std::string> preceding_id;
  std::optional<std::string> following_id;
  bool operator==(const SuggestionPatch&) const = default;
};
SORVEL_JSON_RECORD(SuggestionPatch);

}  // namespace sorvel::model
