/*
 * Keeps at most one playback registration in a slot guarded by the transport's mutex. Registering
 * claims the slot, starting a stream fills in its server part if the request still holds the slot,
 * and releasing empties it. Whatever is displaced is moved out under the lock and ended after it,
 * because ending a stream waits for its thread.
 */
#include "src/ambient_server/ambient_transport.hpp"

#include <sys/stat.h>

#include "src/persistence/files/uuid.hpp"

namespace sorvel::ambient_server {

namespace {

constexpr std::uint64_t kLargest = 2'147'483'648;  // 2 GiB

// Stops a dropped registration's stream outside the slot's lock.
void end(std::optional<app::AmbientTransport::AmbientRegistration>& dropped) {
  // The server part is empty until a stream has started under the request.
  if (dropped && dropped->server && dropped->server->abort) dropped->server->abort();
  dropped.reset();
}

// The caller must hold the transport's mutex.
bool holds(const app::AmbientTransport& transport, const std::string& request) {
  return transport.registration && transport.registration->request == request;
}

}  // namespace

Result<void> register_ambient_request(app::AmbientTransport& transport, const std::string& request) {
  if (!persistence::is_uuid(request)) return make_error("ambient:invalid");
  std::optional<app::AmbientTransport::AmbientRegistration> dropped;
  {
    std::lock_guard lock(transport.mutex);
    // Registering the same request again also drops its running stream.
    dropped.swap(transport.registration);
    transport.registration = app::AmbientTransport::AmbientRegistration{request, std::nullopt};
  }
  end(dropped);
  return {};
}

void release_ambient_request(app::AmbientTransport& transport, const std::string& request) {
  std::optional<app::AmbientTransport::AmbientRegistration> dropped;
  {
    std::lock_guard lock(transport.mutex);
    if (!holds(transport, request)) return;
    dropped.swap(transport.registration);
  }
  end(dropped);
}

Result<std::string> start_ambient_stream(app::AmbientTransport& transport, const std::string& request,
                                         const std::string& content_type, persistence::OpenFile file,
                                         BlockingWork blocking, StreamDeadlines deadlines) {
  struct stat info {};
  // Checks the open descriptor rather than a path, so the size belongs to the very file that will
  // be served.
  if (::fstat(file.fd(), &info) != 0) return make_error("ambient:read");
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // The limit is inclusive: exactly 2147483648 bytes pass, one more does not.
  if (!S_ISREG(info.st_mode) || size == 0 || size > kLargest) return make_error("ambient:size");
  auto bound = AmbientStream::bind();
  if (!bound) return std::move(bound).take_error();
  std::shared_ptr<AmbientStream> stream = std::move(bound).value();
  const std::string path = "/" + persistence::new_uuid_v4();
  const std::string url = "http://" + stream->host() + path;

  std::optional<app::AmbientTransport::AmbientRegistration> dropped;
  {
    std::lock_guard lock(transport.mutex);
    // The request may have been replaced while the listener was being bound; the unstarted stream
    // is then simply destroyed.
    if (!holds(transport, request)) return make_error("ambient:stale");
    // Started under the same lock as the check, so no release can slip in between and leave a
    // running stream that the slot does not know.
    stream->start(StreamTarget{stream->host(), path, size, content_type}, std::move(file),
                  std::move(blocking), deadlines);
    auto& server = transport.registration->server;
    // A second start under one request replaces the first stream, which is stopped below once the
    // lock is free.
    if (server) dropped = app::AmbientTransport::AmbientRegistration{request, std::move(server)};
    server = app::AmbientTransport::RunningServer{[stream] { stream->stop(); }, url};
  }
  end(dropped);
  return url;
}

}  // namespace sorvel::ambient_server
