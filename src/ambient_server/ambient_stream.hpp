// One ambient stream: a listener on 127.0.0.1 with a port the system chooses, serving one open
// audio file to at most four loopback connections at a time on a thread of its own; the file's
// byte ranges are read on the program's pool for blocking work. Further clients wait in the
// system's accept queue until a connection ends.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "json/result.hpp"
#include "src/ambient_server/request_head.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::ambient_server {

inline constexpr std::size_t kConnectionLimit = 4;
inline constexpr std::size_t kChunkSize = 65536;

struct StreamDeadlines {
  std::chrono::milliseconds head{5000};    // the whole request head
  std::chrono::milliseconds write{15000};  // each write of a head or a chunk
};

// Runs one job on the pool for blocking work (the runtime's), detached.
using BlockingWork = std::function<void(std::function<void()>)>;

// IPv4 127.0.0.0/8 or exactly ::1.
bool loopback_peer(std::string_view address);

class AmbientStream {
 public:
  // Binds the listener; failure: "ambient:read".
  static Result<std::unique_ptr<AmbientStream>> bind();
  ~AmbientStream();
  AmbientStream(const AmbientStream&) = delete;
  AmbientStream& operator=(const AmbientStream&) = delete;

  // "127.0.0.1:port"
  const std::string& host() const;

  // Serves `target` from `file` until stopped; call once.
  void start(StreamTarget target, persistence::OpenFile file, BlockingWork blocking,
             StreamDeadlines deadlines = {});

  // Closes the listener and every connection, cutting off responses in progress, and waits for
  // the stream's thread. Idempotent; never call it from the stream's own thread.
  void stop();

  struct Server;

 private:
  AmbientStream() = default;
  std::unique_ptr<Server> server_;
};

}  // namespace sorvel::ambient_server
