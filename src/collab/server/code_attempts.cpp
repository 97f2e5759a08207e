/*
 * Decides how long a code check waits, from the wrong codes counted per peer and for the whole
 * session. A caller runs wait_turn before checking a code and then reports the result, which sets
 * the waits of later checks. One mutex guards the counts and the next free turn, and is not held
 * during the wait itself.
 */
#include "src/collab/server/code_attempts.hpp"

#include <algorithm>

namespace sorvel::collab {

CodeAttempts::CodeAttempts(CodeAttemptPolicy policy)
    : policy_(policy), hold_([](const HostHub& session, std::chrono::milliseconds d) { (void)session.wait_ended_for(d); }) {}

bool CodeAttempts::wait_turn(const HostHub& session, const std::string& peer, SteadyTime now) {
  std::chrono::milliseconds wait{0};
  {
    std::lock_guard lock(mutex_);
    SteadyTime at = now;
    auto furthest = policy_.furthest_turn;
    if (auto it = peers_.find(peer); it != peers_.end()) {
      at = std::max(at, it->second.next_allowed);
      furthest = std::min(furthest, policy_.furthest_repeat_turn);
    }
    const bool queued = session_failures_ >= policy_.session_free_failures;
    if (queued) at = std::max(at, next_turn_);
    // With the default policy and turns one second apart, ten newcomers arriving together get
    // waits of 0 to 9 s and an eleventh is turned away; known peers get only 0 to 5 s.
    if (at - now > furthest) {
      // Not booked, so a given-up check keeps no turn; the peer is no newcomer from now on.
      peers_.try_emplace(peer);
      return false;
    }
    if (queued) next_turn_ = at + policy_.session_spacing;
    wait = std::chrono::duration_cast<std::chrono::milliseconds>(at - now);
  }
  // The lock is let go first: other connections keep being answered while this one waits.
  if (wait.count() > 0) hold_(session, wait);
  return true;
}

void CodeAttempts::record_failure(const std::string& peer, SteadyTime now) {
  std::lock_guard lock(mutex_);
  session_failures_ += 1;
  Peer& p = peers_[peer];
  p.failures += 1;
  if (p.failures >= policy_.free_failures) {
    // By default the third failure gives 1 s, the fourth 2 s and the ninth 64 s, cut to 60 s. The
    // cap of 20 keeps the shift and the product in range.
    std::uint32_t doublings = std::min<std::uint32_t>(p.failures - policy_.free_failures, 20);
    auto wait = std::min<std::chrono::milliseconds>(policy_.first_wait * (std::int64_t{1} << doublings),
                                                    policy_.longest_wait);
    p.next_allowed = now + wait;
  }
}

void CodeAttempts::record_success(const std::string& peer) {
  // Only this peer's record is cleared; the session's failure count stays.
  std::lock_guard lock(mutex_);
  peers_.erase(peer);
}

}  // namespace sorvel::collab
