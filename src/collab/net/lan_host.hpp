// Starting a session on the local network: the listener, the host's addresses for the
// invitation, the session itself and the loop that lets guests in.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/collab/net/host_server.hpp"
#include "src/collab/server/host_addresses.hpp"
#include "src/collab/server/invitations.hpp"

namespace sorvel::collab {

struct LanHost {
  CollabInvitation invitation;
  std::shared_ptr<HostHub> session;
  std::shared_ptr<HostServer> server;
};

// StartFailed (with the system's text) when the listener cannot be set up; nothing is left open
// and no session exists then.
CollabResult<LanHost> start_lan_host(NetRuntime& runtime, EventEmitter events, std::string host_name,
                                     std::string book_title, std::optional<std::string_view> code,
                                     HostServerOptions options,
                                     const std::vector<std::string>& probes = default_address_probes());

}  // namespace sorvel::collab
