// Invitation codes, links and the records the collaboration commands answer with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/collab/client/wire_msg.hpp"

namespace sorvel::collab {

inline constexpr std::string_view kInviteAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

std::string generate_invite_code();

// The author's own code for a session on the local network, normalised and otherwise taken as
// it is (the host's slowing of repeated wrong codes guards against guessing); a blank code
// means "make one".
std::string author_code_or_generated(std::string_view code);

// "sorvel://session/join?h=...&p=...&c=..." with each value percent-escaped.
std::string lan_invitation_link(std::string_view host, std::uint16_t port, std::string_view code);
std::string relay_invitation_link(std::string_view code);
std::string percent_escape(std::string_view text);

struct CollabInvitation {
  std::string code;
  std::string link;
  std::string transport;  // "lan" or "relay"
  std::optional<std::vector<std::string>> ips;
  std::optional<std::uint16_t> port;
};

struct CollabStatus {
  std::string role;  // "idle", "host" or "guest"
  std::vector<Participant> participants;
};

// The members "port" and "ips" of an invitation, each appended as `"key":value`.
void write_invitation_port(std::string& out, std::uint16_t port);
void write_invitation_ips(std::string& out, const std::vector<std::string>& ips);
std::string write_collab_invitation(const CollabInvitation& invitation);
std::string write_collab_status(const CollabStatus& status);

// The host's IPv4 addresses from the probes' local addresses: private ones first, no loopback,
// no 0.0.0.0, each once.
std::vector<std::string> order_host_addresses(const std::vector<std::string>& probed);

}  // namespace sorvel::collab
