/*
 * Picks the relay's address from the environment or the built-in one, and splits an address into
 * host, port and path while checking it. Plain ws is accepted only when the caller allows it and
 * the host passes the loopback test.
 */
#include "src/collab_relay/relay_address.hpp"

#include <cstdlib>

namespace sorvel::collab {

namespace {

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool is_loopback(std::string_view host) {
  return host == "localhost" || host == "[::1]" || host.substr(0, 4) == "127.";
}

Error refused() { return make_error("The online session service address is not a secure address."); }

}  // namespace

// A blank variable counts as unset.
std::string relay_url() {
  const char* env = std::getenv("SORVEL_RELAY_URL");
  if (env) {
    std::string_view t = trim(env);
    if (!t.empty()) return std::string(t);
  }
  return std::string(kBuiltInRelayUrl);
}

bool relay_plain_loopback_allowed() {
  const char* env = std::getenv("SORVEL_RELAY_ALLOW_LOOPBACK_WS");
  return env && std::string_view(env) == "1";
}

Result<RelayEndpoint> check_relay_address(std::string_view url, bool allow_plain_loopback) {
  RelayEndpoint out;
  std::string_view rest;
  if (url.substr(0, 6) == "wss://") {
    rest = url.substr(6);
  } else if (url.substr(0, 5) == "ws://") {
    out.secure = false;
    rest = url.substr(5);
  } else {
    return refused();
  }
  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  out.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return refused();
  std::size_t colon = authority.rfind(':');
  bool bracketed = authority.front() == '[';
  std::size_t close = authority.find(']');
  // A colon inside brackets belongs to an IPv6 address: in "[::1]" the last colon precedes the
  // bracket, so the default port applies, while "[::1]:8080" has one after it.
  if (colon != std::string_view::npos && (!bracketed || colon > close)) {
    out.host = std::string(authority.substr(0, colon));
    out.port = std::string(authority.substr(colon + 1));
    // At most five digits, so stoul below cannot overflow.
    if (out.port.empty() || out.port.size() > 5) return refused();
    for (char c : out.port)
      if (c < '0' || c > '9') return refused();
    if (std::stoul(out.port) > 65535 || std::stoul(out.port) == 0) return refused();
  } else {
    out.host = std::string(authority);
    out.port = out.secure ? "443" : "80";
  }
  if (out.host.empty()) return refused();
  for (char c : out.host)
    if (c <= ' ' || c == '?' || c == '#' || c == '\\') return refused();
  if (!out.secure && !(allow_plain_loopback && is_loopback(out.host))) return refused();
  // Brackets go last, because is_loopback compares against "[::1]" with them on.
  if (out.host.front() == '[' && out.host.back() == ']') out.host = out.host.substr(1, out.host.size() - 2);
  return out;
}

}  // namespace sorvel::collab
