// The address of the session relay. The author's sign-in token and every frame of the session
// travel over it, so a plain ws:// address is taken only when it names this machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::collab {

inline constexpr std::string_view kBuiltInRelayUrl = "wss://relay.sorvel.app/ws";

struct RelayEndpoint {
  bool secure = true;
  std::string host;
  std::string port;
  std::string path;
};

// SORVEL_RELAY_URL with Unicode white space trimmed at both ends when it is valid UTF-8 and
// not blank; otherwise the built-in endpoint.
std::string relay_url();
// The text of a relay address with Unicode white space trimmed, or nothing when it is not valid
// UTF-8 or holds only white space.
std::optional<std::string> usable_relay_url(std::string_view text);

Result<RelayEndpoint> check_relay_address(std::string_view url);

}  // namespace sorvel::collab
