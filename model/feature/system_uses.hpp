// The declarations of `system-uses.json`: a section of the book that uses a World system, the
// amount it uses of each limited metric (`values`) and the rule limits the author accepts going
// beyond, with a reason (`accepted`). Nothing here is compared with the book or the World.
// Unknown keys are skipped; `values` and `accepted` may be left out (positionally too) and are
// written only when not empty. The table lives in system_uses.cpp.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"

namespace sorvel::model {

struct SystemUse {
  std::string section_id;
  std::string system_id;
  std::map<std::string, double> values;
  std::map<std::string, std::string> accepted;
  bool operator==(const SystemUse&) const = default;
};
SORVEL_JSON_RECORD(SystemUse);
Result<SystemUse> read_system_use_text(std::string_view text);
// The same where the JSON text reader of the file's `uses` stands.
Result<SystemUse> read_system_use_text(json::TextPosition& at);
// One system use from a parsed value: an object by key, an array by position.
Result<SystemUse> deserialize_system_use_value(const json::Value& value);

// The root of `system-uses.json`; `uses` may be left out (no declarations), always written.
struct SystemUseFile {
  std::uint32_t version = 1;
  std::vector<SystemUse> uses;
  bool operator==(const SystemUseFile&) const = default;
};
SORVEL_JSON_RECORD(SystemUseFile);

}  // namespace sorvel::model
