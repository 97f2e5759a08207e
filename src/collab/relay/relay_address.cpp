/*
 * Chooses the relay's address text and splits it into what a connection needs. relay_url takes the
 * text from the environment or the built-in constant; check_relay_address turns a text into
 * scheme, host, port and path. Choosing does not check the form, so a text from relay_url still
 * has to pass through check_relay_address.
 */
#include "src/collab/relay/relay_address.hpp"

#include <boost/asio/ip/address.hpp>
#include <cstdlib>

#include "json/text.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::collab {

namespace {

// Only an address literal of the loopback network, or the loopback name, stays on this machine;
// "127.example.org" is a remote name like any other.
bool is_loopback(std::string host) {
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // With an error code, a host name that is no address literal gives a plain false instead of an
  // exception.
  boost::system::error_code ec;
  auto address = boost::asio::ip::make_address(host, ec);
  return !ec && address.is_loopback();
}

Error refused() { return make_error("The online session service address is not a secure address."); }

}  // namespace

std::optional<std::string> usable_relay_url(std::string_view text) {
  if (!json::is_valid_utf8(text)) return std::nullopt;
  std::string trimmed = persistence::trim_unicode_space(std::string(text));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::string relay_url() {
  if (const char* env = std::getenv("SORVEL_RELAY_URL"))
    if (auto usable = usable_relay_url(env)) return *usable;
  return std::string(kBuiltInRelayUrl);
}

Result<RelayEndpoint> check_relay_address(std::string_view url) {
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
  // In a bracketed IPv6 host only a colon after the bracket starts a port. "[::1]:8080" has its
  // last colon at 5 and the bracket at 4, so the port is 8080; "[::1]" has them at 2 and 4 and
  // gets the default port.
  if (colon != std::string_view::npos && (!bracketed || colon > close)) {
    out.host = std::string(authority.substr(0, colon));
    out.port = std::string(authority.substr(colon + 1));
    // The length and digit checks come first so that std::stoul below can neither throw nor
    // overflow.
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
  if (!out.secure && !is_loopback(out.host)) return refused();
  if (out.host.front() == '[' && out.host.back() == ']') out.host = out.host.substr(1, out.host.size() - 2);
  return out;
}

}  // namespace sorvel::collab
