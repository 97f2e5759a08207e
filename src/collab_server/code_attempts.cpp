#include "src/collab_server/code_attempts.hpp"

#include <algorithm>

namespace sorvel::collab {

namespace {

// The wait after `failures` wrong codes: none within the allowance, then doubling.
std::chrono::milliseconds wait_after(std::uint32_t failures, std::uint32_t free_failures,
                                     std::chrono::milliseconds first_wait) {
  if (failures < free_failures) return std::chrono::milliseconds(0);
  const std::uint32_t doublings = std::min<std::uint32_t>(failures - free_failures, 20);
  return first_wait * (std::int64_t{1} << doublings);
}

}  // namespace

CodeAttemptVerdict CodeAttempts::check(const std::string& peer, SteadyTime now) {
  std::lock_guard lock(mutex_);
  auto it = peers_.find(peer);
  if (it != peers_.end() && it->second.failures >= policy_.refuse_after) return CodeAttemptVerdict::Refused;
  if (now < session_.next_allowed) return CodeAttemptVerdict::TooSoon;
  if (it != peers_.end() && now < it->second.next_allowed) return CodeAttemptVerdict::TooSoon;
  return CodeAttemptVerdict::Allowed;
}

void CodeAttempts::record_failure(const std::string& peer, SteadyTime now) {
  std::lock_guard lock(mutex_);
  Peer& p = peers_[peer];
  p.failures += 1;
  if (auto wait = wait_after(p.failures, policy_.free_failures, policy_.first_wait); wait.count() > 0)
    p.next_allowed = now + wait;
  session_.failures += 1;
  if (auto wait = wait_after(session_.failures, policy_.session_free_failures, policy_.first_wait);
      wait.count() > 0)
    session_.next_allowed = now + std::min(wait, policy_.session_longest_wait);
}

void CodeAttempts::record_success(const std::string& peer) {
  std::lock_guard lock(mutex_);
  // The session's count stays: a guest who knows the code must not reopen the door for guessing.
  peers_.erase(peer);
}

}  // namespace sorvel::collab
