#include "src/collab/server/code_attempts.hpp"

namespace sorvel::collab {

CodeAttemptVerdict CodeAttempts::check(const std::string& peer, SteadyTime now) {
  std::lock_guard lock(mutex_);
  auto it = peers_.find(peer);
  if (it == peers_.end()) return CodeAttemptVerdict::Allowed;
  if (it->second.failures >= policy_.refuse_after) return CodeAttemptVerdict::Refused;
  if (now < it->second.next_allowed) return CodeAttemptVerdict::TooSoon;
  return CodeAttemptVerdict::Allowed;
}

void CodeAttempts::record_failure(const std::string& peer, SteadyTime now) {
  std::lock_guard lock(mutex_);
  Peer& p = peers_[peer];
  p.failures += 1;
  if (p.failures >= policy_.free_failures) {
    std::uint32_t doublings = p.failures - policy_.free_failures;
    if (doublings > 20) doublings = 20;
    p.next_allowed = now + policy_.first_wait * (std::int64_t{1} << doublings);
  }
}

void CodeAttempts::record_success(const std::string& peer) {
  std::lock_guard lock(mutex_);
  peers_.erase(peer);
}

}  // namespace sorvel::collab
