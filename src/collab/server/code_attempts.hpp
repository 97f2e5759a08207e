// Wrong invitation codes are slowed, never used to refuse a right one. From one peer: the first
// few are answered at once, then each further check waits twice as long as the one before, up to
// a minute. Across the whole session: once enough wrong codes have come in from any peers, every
// code check takes its turn a fixed spacing after the one before, so many addresses together
// cannot walk through the codes either. A held check is answered late, on its connection's own
// thread, so the guest with the right code still gets in during an attack.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "src/collab/server/host_session.hpp"

namespace sorvel::collab {

struct CodeAttemptPolicy {
  std::uint32_t free_failures = 3;  // wrong codes from one peer answered without a wait
  std::chrono::milliseconds first_wait{1000};
  std::chrono::milliseconds longest_wait{60'000};
  std::uint32_t session_free_failures = 10;  // wrong codes of the session before checks take turns
  std::chrono::milliseconds session_spacing{1000};
};

class CodeAttempts {
 public:
  using Hold = std::function<void(std::chrono::milliseconds)>;

  explicit CodeAttempts(CodeAttemptPolicy policy = {});
  // Waits until this peer's next check may be answered and its turn in the session has come.
  void wait_turn(const std::string& peer, SteadyTime now);
  void record_failure(const std::string& peer, SteadyTime now);
  void record_success(const std::string& peer);
  // How a turn is waited for: a sleep by default; tests move their own clock instead.
  void set_hold(Hold hold) { hold_ = std::move(hold); }

 private:
  struct Peer {
    std::uint32_t failures = 0;
    SteadyTime next_allowed{};
  };
  CodeAttemptPolicy policy_;
  Hold hold_;
  std::mutex mutex_;
  std::map<std::string, Peer> peers_;
  std::uint64_t session_failures_ = 0;
  SteadyTime next_turn_{};
};

}  // namespace sorvel::collab
