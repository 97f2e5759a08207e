// The host's own IPv4 addresses for an invitation on the local network, found by connecting a
// UDP socket towards a few addresses (a UDP connect sends nothing; it only picks the route and
// with it the local address).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/collab/server/invitations.hpp"

namespace sorvel::collab {

// Three private gateways, then two public resolvers, each on port 9.
std::vector<std::string> default_address_probes();
// The local address of each probe that works, in probe order; a failing probe is skipped.
std::vector<std::string> probe_local_addresses(const std::vector<std::string>& probes);
// The invitation of a session on the local network: the link names the first address, or
// 127.0.0.1 when there is none (the address list then stays empty).
CollabInvitation lan_invitation(const std::string& code, std::uint16_t port,
                                std::vector<std::string> addresses);

}  // namespace sorvel::collab
