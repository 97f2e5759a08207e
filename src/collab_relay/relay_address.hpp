// The address of the session relay. The author's sign-in token travels over it, so it must be
// a secure WebSocket address; only a test setting admits a plain one, and only on loopback.
#pragma once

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

// SORVEL_RELAY_URL trimmed when set and not blank, otherwise the built-in endpoint.
std::string relay_url();
// SORVEL_RELAY_ALLOW_LOOPBACK_WS=1: tests may reach a relay stand-in over ws:// on loopback.
bool relay_plain_loopback_allowed();

Result<RelayEndpoint> check_relay_address(std::string_view url, bool allow_plain_loopback);

}  // namespace sorvel::collab
