// Wrong invitation codes from one peer: the first few are answered at once, then each further
// try must wait twice as long as the one before, and after too many the peer is refused for
// the rest of the session, so nobody can walk through the codes on the local network.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "src/collab/server/host_session.hpp"

namespace sorvel::collab {

struct CodeAttemptPolicy {
  std::uint32_t free_failures = 3;  // wrong codes answered without a wait
  std::uint32_t refuse_after = 10;  // wrong codes after which the peer is refused
  std::chrono::milliseconds first_wait{1000};
};

enum class CodeAttemptVerdict : std::uint8_t { Allowed, TooSoon, Refused };

class CodeAttempts {
 public:
  explicit CodeAttempts(CodeAttemptPolicy policy = {}) : policy_(policy) {}
  CodeAttemptVerdict check(const std::string& peer, SteadyTime now);
  void record_failure(const std::string& peer, SteadyTime now);
  void record_success(const std::string& peer);

 private:
  struct Peer {
    std::uint32_t failures = 0;
    SteadyTime next_allowed{};
  };
  CodeAttemptPolicy policy_;
  std::mutex mutex_;
  std::map<std::string, Peer> peers_;
};

}  // namespace sorvel::collab
