// What the host does with each frame from a joined guest: operations are numbered and
// acknowledged when the guest asked for it, and handed to the host's front end once each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "src/collab/server/host_session.hpp"

namespace sorvel::collab {

enum class GuestFrameResult : std::uint8_t { Continue, Superseded, Bye };

GuestFrameResult host_handle_guest_frame(HostHub& session, const std::string& guest_id,
                                         std::uint64_t generation, std::string_view frame);

// The end of a guest's connection: a guest that may still resume is marked and the time point
// returned (its expiry is due 60 seconds later); one that leaves (it said bye, or was cut off for
// not taking its frames) and any guest of an ended session leave the table at once.
std::optional<SteadyTime> host_connection_ended(HostHub& session, const std::string& guest_id,
                                                std::uint64_t generation, bool leaves);

}  // namespace sorvel::collab
