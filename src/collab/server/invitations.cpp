/*
 * Makes invitation codes, builds the links that carry them, and writes the records as JSON text.
 * The writers append key by key, which fixes the key order, and pass strings through append_quoted
 * so that quotes inside them cannot break the JSON. The functions share no mutable state.
 */
#include "src/collab/server/invitations.hpp"

#include <arpa/inet.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>

#include "json/text.hpp"
#include "src/collab/server/host_session.hpp"

namespace sorvel::collab {

namespace {

bool is_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool is_ipv4(std::string_view host) {
  in_addr addr{};
  return inet_pton(AF_INET, std::string(host).c_str(), &addr) == 1;
}

void write_participant(std::string& out, const Participant& p) {
  out += "{\"id\":";
  json::append_quoted(out, p.id);
  out += ",\"name\":";
  json::append_quoted(out, p.name);
  out += ",\"role\":";
  json::append_quoted(out, p.role);
  out += '}';
}

// The text must have passed is_ipv4, as the parse result is not checked here. Host byte order puts
// the first octet in the top eight bits, which the range tests below rely on.
std::uint32_t ipv4_number(const std::string& text) {
  in_addr addr{};
  inet_pton(AF_INET, text.c_str(), &addr);
  return ntohl(addr.s_addr);
}

}  // namespace

std::string generate_invite_code() {
  unsigned char bytes[16];
  // Without random bytes the array would be uninitialised, so the process stops rather than hand
  // out a code made from it.
  if (RAND_bytes(bytes, sizeof bytes) != 1) std::abort();
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  std::string code;
  // The mask gives 0 to 31, which fits the 32-character alphabet exactly; byte 0x47 gives 7, the
  // letter H.
  for (int i = 0; i < 8; ++i) code.push_back(kInviteAlphabet[bytes[i] & 0x1f]);
  return code;
}

std::string author_code_or_generated(std::string_view code) {
  std::string normal = normalise_invite_code(code);
  return normal.empty() ? generate_invite_code() : normal;
}

// Works byte by byte, so a UTF-8 character becomes several escapes: "é" turns into %C3%A9 and a
// space into %20.
std::string percent_escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    if (is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      // Plain char may be signed; a negative value shifted right would index outside the table.
      auto b = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string lan_invitation_link(std::string_view host, std::uint16_t port, std::string_view code) {
  return "sorvel://session/join?h=" + percent_escape(host) + "&p=" + std::to_string(port) +
         "&c=" + percent_escape(code);
}

std::string relay_invitation_link(std::string_view code) {
  return "sorvel://session/join?c=" + percent_escape(code);
}

void write_invitation_port(std::string& out, std::uint16_t port) {
  out += "\"port\":" + std::to_string(port);
}

void write_invitation_ips(std::string& out, const std::vector<std::string>& ips) {
  out += "\"ips\":[";
  for (std::size_t i = 0; i < ips.size(); ++i) {
    if (i) out += ',';
    json::append_quoted(out, ips[i]);
  }
  out += ']';
}

// An absent port or address list is left out with its key, while a list that is present but empty
// is written as "ips":[].
std::string write_collab_invitation(const CollabInvitation& inv) {
  std::string out = "{\"code\":";
  json::append_quoted(out, inv.code);
  out += ",\"link\":";
  json::append_quoted(out, inv.link);
  out += ",\"transport\":";
  json::append_quoted(out, inv.transport);
  if (inv.port) {
    out += ',';
    write_invitation_port(out, *inv.port);
  }
  if (inv.ips) {
    out += ',';
    write_invitation_ips(out, *inv.ips);
  }
  out += '}';
  return out;
}

std::string write_collab_status(const CollabStatus& status) {
  std::string out = "{\"role\":";
  json::append_quoted(out, status.role);
  out += ",\"participants\":[";
  for (std::size_t i = 0; i < status.participants.size(); ++i) {
    if (i) out += ',';
    write_participant(out, status.participants[i]);
  }
  out += "]}";
  return out;
}

// Private addresses come before the others, and within each group the order of the probes is kept.
std::vector<std::string> order_host_addresses(const std::vector<std::string>& probed) {
  std::vector<std::string> priv, other;
  for (const auto& a : probed) {
    if (!is_ipv4(a) || a == "0.0.0.0") continue;
    std::uint32_t n = ipv4_number(a);
    if ((n >> 24) == 127) continue;
    // The middle test compares the top twelve bits, so the second octet must be 16 to 31: 172.20
    // matches (20 >> 4 is 1), 172.32 does not (32 >> 4 is 2).
    bool is_private = (n >> 24) == 10 || (n >> 20) == (172u << 4 | 1u) || (n >> 16) == (192u << 8 | 168u);
    auto& list = is_private ? priv : other;
    if (std::find(list.begin(), list.end(), a) == list.end()) list.push_back(a);
  }
  for (const auto& a : other)
    if (std::find(priv.begin(), priv.end(), a) == priv.end()) priv.push_back(a);
  return priv;
}

}  // namespace sorvel::collab
