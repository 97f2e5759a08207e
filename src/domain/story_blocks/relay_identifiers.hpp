// The identifiers of the live-session relay's messages: the kind named by a body's `t` and the
// keys of an `OpenRoom` body. Exact byte matches; no folding or trimming.
#pragma once

#include <cstdint>
#include <string_view>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::domain {

enum class RelayBodyKind : std::uint8_t {
  open_room,
  join_room,
  to_guest,
  to_all,
  drop_guest,
  room_open,
  room_err,
  guest_arrived,
  from_guest,
  guest_gone,
};

enum class OpenRoomField : std::uint8_t { token, name, book_title, ignored };

Result<RelayBodyKind> relay_body_kind_from_name(std::string_view name);
// The same match for raw bytes; an unknown identifier is quoted with each invalid UTF-8
// sequence replaced by U+FFFD.
Result<RelayBodyKind> relay_body_kind_from_bytes(std::string_view bytes);
// A text, or a whole number 0 to 9; anything else is refused.
Result<RelayBodyKind> relay_body_kind_from_value(const json::Value& value);
OpenRoomField open_room_field_from_key(std::string_view key);

}  // namespace sorvel::domain
