// The session relay's messages: a host opens a room, guests join it by its code, and every
// frame between them travels wrapped in toGuest or fromGuest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "src/collab/client/collab_error.hpp"

namespace sorvel::collab {

enum class RelayKind : std::uint8_t {
  OpenRoom,
  JoinRoom,
  ToGuest,
  ToAll,
  DropGuest,
  RoomOpen,
  RoomErr,
  GuestArrived,
  FromGuest,
  GuestGone,
};

// Only the keys of its kind are meaningful; all are texts.
struct RelayMsg {
  RelayKind kind = RelayKind::RoomErr;
  std::string token, name, book_title;  // openRoom; name also joinRoom
  std::string code;                     // joinRoom, roomOpen
  std::string guest_id;                 // toGuest, dropGuest, guestArrived, fromGuest, guestGone
  std::string frame;                    // toGuest, toAll, fromGuest
  std::string reason;                   // roomErr
  bool operator==(const RelayMsg&) const = default;
};

std::string write_relay_msg(const RelayMsg& msg);
// The body of the kind named by "t", from the message object: every key of the kind a text,
// none of them twice; other keys are passed over. Nothing when it cannot be read.
std::optional<RelayMsg> read_relay_body(const json::Object& obj, RelayKind kind);
// Nothing when the text is not a relay message of version 1.
std::optional<RelayMsg> parse_relay_msg(std::string_view text);
// The error of a roomErr, or nothing for any other text.
std::optional<CollabErrorKind> relay_room_error(std::string_view text);
// The error of a roomErr's reason.
CollabErrorKind relay_refusal_kind(std::string_view reason);

}  // namespace sorvel::collab
