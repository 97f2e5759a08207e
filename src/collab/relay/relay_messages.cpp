/*
 * Turns relay messages into JSON text and back. One table lists, for each kind, its tag and the
 * RelayMsg members its keys fill, and both the writer and the general reader walk it, so the two
 * directions agree on the keys. parse_relay_msg checks the envelope and finds the kind, then
 * read_relay_body fills the members; openRoom bodies take their own path through the shared key
 * matcher. relay_room_error builds on the parser to turn a refusal into an error kind.
 */
#include "src/collab/relay/relay_messages.hpp"

#include <array>
#include <limits>
#include <utility>
#include <vector>

#include "json/text.hpp"
#include "json/value.hpp"
#include "src/domain/story_blocks/relay_identifiers.hpp"

namespace sorvel::collab {

namespace {

struct KindKeys {
  std::string_view tag;
  std::vector<std::pair<std::string_view, std::string RelayMsg::*>> keys;
};

// The rows stand in the order of RelayKind, whose number is used as the index without a check. A
// new kind needs its row at the same place, and the array size raised with it.
const std::array<KindKeys, 10>& kinds() {
  static const std::array<KindKeys, 10> table = {{
      {"openRoom",
       {{"token", &RelayMsg::token}, {"name", &RelayMsg::name}, {"bookTitle", &RelayMsg::book_title}}},
      {"joinRoom", {{"code", &RelayMsg::code}, {"name", &RelayMsg::name}}},
      {"toGuest", {{"guestId", &RelayMsg::guest_id}, {"frame", &RelayMsg::frame}}},
      {"toAll", {{"frame", &RelayMsg::frame}}},
      {"dropGuest", {{"guestId", &RelayMsg::guest_id}}},
      {"roomOpen", {{"code", &RelayMsg::code}}},
      {"roomErr", {{"reason", &RelayMsg::reason}}},
      {"guestArrived", {{"guestId", &RelayMsg::guest_id}}},
      {"fromGuest", {{"guestId", &RelayMsg::guest_id}, {"frame", &RelayMsg::frame}}},
      {"guestGone", {{"guestId", &RelayMsg::guest_id}}},
  }};
  return table;
}

// An open-room body's keys sorted by the shared matcher: each of its three texts once, every
// other key passed over.
std::optional<RelayMsg> open_room_body(const json::Object& obj, RelayMsg msg) {
  bool seen[3] = {false, false, false};
  // The matcher's field number indexes this array, so its order has to follow the numbering of
  // domain::OpenRoomField: 0 is the token, 1 the name, 2 the book title.
  std::string* fields[3] = {&msg.token, &msg.name, &msg.book_title};
  for (const auto& [key, value] : obj) {
    const domain::OpenRoomField field = domain::open_room_field_from_key(key);
    if (field == domain::OpenRoomField::ignored) continue;
    const auto i = static_cast<std::size_t>(field);
    // Reached only for a recognised key, so a repeated or non-text value under an ignored key does
    // not refuse the message.
    if (obj.key_was_repeated(key) || !value.is_string()) return std::nullopt;
    *fields[i] = value.as_string();
    seen[i] = true;
  }
  for (bool s : seen) {
    if (!s) return std::nullopt;
  }
  return msg;
}

}  // namespace

std::optional<RelayMsg> read_relay_body(const json::Object& obj, RelayKind kind) {
  RelayMsg msg;
  msg.kind = kind;
  if (kind == RelayKind::OpenRoom) return open_room_body(obj, std::move(msg));
  for (const auto& [key, member] : kinds()[static_cast<std::size_t>(kind)].keys) {
    if (obj.key_was_repeated(key)) return std::nullopt;
    const json::Value* value = obj.find(key);
    if (!value || !value->is_string()) return std::nullopt;
    msg.*member = value->as_string();
  }
  return msg;
}

std::string write_relay_msg(const RelayMsg& msg) {
  const KindKeys& k = kinds()[static_cast<std::size_t>(msg.kind)];
  std::string out = "{\"v\":1,\"t\":";
  json::append_quoted(out, k.tag);
  // Keys go out in table order: a joinRoom with code "AB12" and name "Ann" becomes
  // {"v":1,"t":"joinRoom","code":"AB12","name":"Ann"}. Members that belong to other kinds are not
  // written, even when filled.
  for (const auto& [key, member] : k.keys) {
    out += ',';
    json::append_quoted(out, key);
    out += ':';
    json::append_quoted(out, msg.*member);
  }
  out += '}';
  return out;
}

// The kind comes from `t` (its name, or its number 0 to 9). A key the kind reads, or `v` or `t`,
// given twice refuses the message; any other key, repeated or not, is passed over.
std::optional<RelayMsg> parse_relay_msg(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed.ok() || !parsed->is_object()) return std::nullopt;
  const json::Object& obj = parsed->as_object();
  if (obj.key_was_repeated("v") || obj.key_was_repeated("t")) return std::nullopt;
  const json::Value* v = obj.find("v");
  // The version has to be the unsigned number 1; the text "1" is refused.
  if (!v || v->kind() != json::Kind::UInt || v->as_uint() != 1) return std::nullopt;
  const json::Value* t = obj.find("t");
  if (!t) return std::nullopt;
  auto kind = domain::relay_body_kind_from_value(*t);
  if (!kind.ok()) return std::nullopt;
  // The kind is carried over by number alone, so RelayKind and the domain's enum have to keep the
  // same order.
  const auto index = static_cast<std::size_t>(*kind);
  return read_relay_body(obj, static_cast<RelayKind>(index));
}

CollabErrorKind relay_refusal_kind(std::string_view reason) {
  if (reason == "notFound") return CollabErrorKind::InviteMismatch;
  if (reason == "full") return CollabErrorKind::SessionFull;
  if (reason == "auth") return CollabErrorKind::AccountUnconfirmed;
  if (reason == "busy") return CollabErrorKind::RelayBusy;
  if (reason == "limit") return CollabErrorKind::SessionLimit;
  // A reason not listed above, an empty one included, still yields an error.
  return CollabErrorKind::Unreachable;
}

std::optional<CollabErrorKind> relay_room_error(std::string_view text) {
  auto msg = parse_relay_msg(text);
  if (!msg || msg->kind != RelayKind::RoomErr) return std::nullopt;
  return relay_refusal_kind(msg->reason);
}

}  // namespace sorvel::collab
