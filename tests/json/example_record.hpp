// A tiny record declared the way every model record is declared (see json/record.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::example {

enum class TextAlignment { Left, Center, Right, Justify };
SORVEL_JSON_ENUM(TextAlignment);

struct Note {
  std::string title;
  std::optional<std::string> subtitle;
  std::vector<std::string> tags;
  std::uint32_t count = 1;
  TextAlignment alignment = TextAlignment::Left;
};
SORVEL_JSON_RECORD(Note);

}  // namespace sorvel::example
