// Wrong invitation codes are slowed, never used to refuse a right one. From one peer: the first
// few are answered at once, then each further check waits twice as long as the one before, up to
// a minute. Across the whole session: once enough wrong codes have come in from any peers, every
// code check takes its turn a fixed spacing after the one before, so many addresses together
// cannot walk through the codes either. No turn is booked beyond what a guest waits for its
// answer: a check that would come later is closed at once without one, and the guest tries
// again. Peers that already gave a wrong code, or were turned away, book only the nearer part of
// that span, so a newcomer with the right code still finds a turn while they flood. A held check
// waits on its connection's own thread and ends as soon as the session stops.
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
  // The guest waits 10 s for an answer; a second is left for the way there and back.
  std::chrono::milliseconds furthest_turn{9000};
  // A peer already seen books no further than this, leaving the rest to newcomers.
  std::chrono::milliseconds furthest_repeat_turn{5000};
};

class CodeAttempts {
 public:
  // Waits out a booked turn; returns early once the session has stopped.
  using Hold = std::function<void(const HostHub&, std::chrono::milliseconds)>;

  explicit CodeAttempts(CodeAttemptPolicy policy = {});
  // Waits until this peer's next check may be answered and its turn in the session has come.
  // False when that turn is too far off: the check is not booked and gets no answer.
  bool wait_turn(const HostHub& session, const std::string& peer, SteadyTime now);
  void record_failure(const std::string& peer, SteadyTime now);
  void record_success(const std::string& peer);
  // How a turn is waited for: on the session's end by default; tests move their own clock instead.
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
