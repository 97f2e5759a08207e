// The first message of every host connection: a hello joins a new guest, a resume takes an
// entry over for a new connection; wrong codes go through the peer's attempt count.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "src/collab/server/code_attempts.hpp"
#include "src/collab/server/host_session.hpp"

namespace sorvel::collab {

enum class HandshakeResult : std::uint8_t {
  Joined,      // a new guest; serve it
  Resumed,     // an entry taken over; serve it
  Close,       // refused; close the connection
  AwaitFirst,  // refused a resume; wait for a fresh first message on the same connection
};

struct HandshakeOutcome {
  HandshakeResult result = HandshakeResult::Close;
  std::string guest_id;
  std::uint64_t generation = 0;
};

HandshakeOutcome host_connection_handshake(HostHub& session, CodeAttempts& attempts, const std::string& peer,
                                           std::string_view first_frame,
                                           const std::shared_ptr<GuestSink>& sink);

std::string new_random_uuid();

}  // namespace sorvel::collab
