#include "src/domain/story_blocks/relay_identifiers.hpp"

#include <array>
#include <cmath>
#include <string>

#include "json/text.hpp"

namespace sorvel::domain {
namespace {

constexpr std::array<std::string_view, 10> kKinds = {"openRoom",  "joinRoom", "toGuest", "toAll",
                                                     "dropGuest", "roomOpen", "roomErr", "guestArrived",
                                                     "fromGuest", "guestGone"};

std::string unknown_kind(std::string_view shown) {
  std::string message = "unknown variant `" + std::string(shown) + "`, expected one of ";
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (i) message += ", ";
    message += "`" + std::string(kKinds[i]) + "`";
  }
  return message;
}

// Invalid UTF-8 sequences become U+FFFD (one per maximal invalid prefix).
std::string lossy_utf8(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = b0 < 0x80                    ? 1
                      : (b0 >= 0xC2 && b0 <= 0xDF) ? 2
                      : (b0 >= 0xE0 && b0 <= 0xEF) ? 3
                      : (b0 >= 0xF0 && b0 <= 0xF4) ? 4
                                                   : 0;
    std::size_t ok = len == 0 ? 0 : 1;
    for (std::size_t k = 1; k < len && i + k < s.size(); ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      unsigned char lo = 0x80, hi = 0xBF;
      if (k == 1) {
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
      }
      if (b < lo || b > hi) break;
      ok = k + 1;
    }
    if (len != 0 && ok == len) {
      out.append(s, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      i += ok == 0 ? 1 : ok;
    }
  }
  return out;
}

}  // namespace

Result<RelayBodyKind> relay_body_kind_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i] == name) return static_cast<RelayBodyKind>(i);
  }
  return make_error(unknown_kind(name));
}

Result<RelayBodyKind> relay_body_kind_from_bytes(std::string_view bytes) {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i] == bytes) return static_cast<RelayBodyKind>(i);
  }
  return make_error(unknown_kind(lossy_utf8(bytes)));
}

Result<RelayBodyKind> relay_body_kind_from_value(const json::Value& value) {
  if (value.is_string()) return relay_body_kind_from_name(value.as_string());
  if (value.kind() == json::Kind::UInt) {
    if (value.as_uint() < kKinds.size()) return static_cast<RelayBodyKind>(value.as_uint());
    return make_error("invalid value: integer `" + std::to_string(value.as_uint()) +
                      "`, expected variant index 0 <= i < 10");
  }
  return make_error(json::invalid_type_message(value, "variant identifier"));
}

OpenRoomField open_room_field_from_key(std::string_view key) {
  if (key == "token") return OpenRoomField::token;
  if (key == "name") return OpenRoomField::name;
  if (key == "bookTitle") return OpenRoomField::book_title;
  return OpenRoomField::ignored;
}

}  // namespace sorvel::domain
