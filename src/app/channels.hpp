// The front end's progress and level channels: a reference "__CHANNEL__:ID" or the number ID,
// whose messages go out as the event "channel:ID".
#pragma once

#include <string>
#include <string_view>

#include "json/value.hpp"
#include "src/app/arguments.hpp"

namespace sorvel::app {

// The event name of the channel `value` refers to; anything else is refused as an invalid
// channel reference of the argument `key`.
inline std::string channel_event_name(Call& call, std::string_view key, const json::Value& value) {
  std::string id;
  if (value.is_string() && value.as_string().rfind("__CHANNEL__:", 0) == 0)
    id = value.as_string().substr(12);
  else if (value.kind() == json::Kind::UInt)
    id = std::to_string(value.as_uint());
  bool digits = !id.empty();
  for (char c : id) digits = digits && c >= '0' && c <= '9';
  if (!digits) throw ArgumentError(invalid_args_text(key, call.command(), "invalid channel reference"));
  return "channel:" + id;
}

}  // namespace sorvel::app
