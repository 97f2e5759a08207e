// `member.json` of a series member's cloud backup: the series the book belongs to (its identity
// in canonical UUID text, its name) and the book's place there. Only these five keys are
// accepted; `blurb` and `link` are written as null when absent. Table in member.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"

namespace sorvel::model {

struct Member {
  std::string id;
  std::string name;
  std::uint32_t position = 0;
  std::optional<std::string> blurb;
  std::optional<std::string> link;
  bool operator==(const Member&) const = default;
};
SORVEL_JSON_RECORD(Member);

}  // namespace sorvel::model
