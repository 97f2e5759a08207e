/*
 * Maps message names, indexes and body keys to enums by comparing with fixed spellings. The three
 * kind lookups share one name table and answer with an error for anything unknown, whereas an
 * unknown body key is no error.
 */
#include "src/domain/story_blocks/relay_identifiers.hpp"

#include <array>
#include <cmath>
#include <string>

#include "json/error_texts.hpp"
#include "json/text.hpp"

namespace sorvel::domain {
namespace {

// The order must match RelayBodyKind, because a position here is cast straight to the enum:
// "toAll" at index 3 becomes to_all. A name added or moved in one place only would yield the wrong
// kind.
constexpr std::array<std::string_view, 10> kKinds = {"openRoom",  "joinRoom", "toGuest", "toAll",
                                                     "dropGuest", "roomOpen", "roomErr", "guestArrived",
                                                     "fromGuest", "guestGone"};

}  // namespace

Result<RelayBodyKind> relay_body_kind_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i] == name) return static_cast<RelayBodyKind>(i);
  }
  return make_error(json::unknown_variant(name, kKinds));
}

Result<RelayBodyKind> relay_body_kind_from_bytes(std::string_view bytes) {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i] == bytes) return static_cast<RelayBodyKind>(i);
  }
  return make_error(json::unknown_variant(bytes, kKinds));
}

Result<RelayBodyKind> relay_body_kind_from_value(const json::Value& value) {
  if (value.is_string()) return relay_body_kind_from_name(value.as_string());
  if (value.kind() == json::Kind::UInt) {
    // The bound keeps the cast inside the enum: 9 gives guest_gone and 10 is refused. The limit in
    // the message is plain text and does not follow the table's size.
    if (value.as_uint() < kKinds.size()) return static_cast<RelayBodyKind>(value.as_uint());
    return make_error(json::invalid_value(json::describe_value(value), "variant index 0 <= i < 10"));
  }
  return make_error(json::invalid_type_message(value, "variant identifier"));
}

// An unknown key becomes ignored, so the caller can skip it instead of failing.
OpenRoomField open_room_field_from_key(std::string_view key) {
  if (key == "token") return OpenRoomField::token;
  if (key == "name") return OpenRoomField::name;
  if (key == "bookTitle") return OpenRoomField::book_title;
  return OpenRoomField::ignored;
}

}  // namespace sorvel::domain
