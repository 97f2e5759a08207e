/*
 * Decides by a file lock which launch is the first, and lets later ones pass it their arguments
 * over a Unix socket. start_single_instance tries the lock without waiting; the winner replaces
 * the socket file and gives both descriptors to a Listener, whose thread reads each message, runs
 * the handler and answers kAck. The loser goes through hand_over, which connects, sends the
 * encoded launch and waits for that answer. The lock alone decides: the socket file is unlinked
 * only while the lock is held, and its presence proves nothing.
 */
#include "src/platform/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace sorvel::platform {
namespace {

// Both sides must agree on these 16 bytes: decode refuses a message that does not begin with them.
constexpr std::string_view kMagic = "sorvel-launch-1\n";
constexpr std::string_view kAck = "ok";
constexpr std::size_t kMessageLimit = 1 << 20;

// Reads errno as it stands, so call it before anything else that may change it, such as a close.
std::string errno_text() { return std::strerror(errno); }

// A send may take only part of the data, so the loop goes on with the rest. MSG_NOSIGNAL makes a
// peer that has gone away an error here; without it SIGPIPE could end the program.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads to end of stream, at most `limit` bytes; false on error, time-out or excess.
bool read_all(int fd, std::string& out, std::size_t limit) {
  char buffer[4096];
  while (true) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Checked before the append, so `out` never grows past the limit.
    if (out.size() + static_cast<size_t>(n) > limit) return false;
    out.append(buffer, static_cast<size_t>(n));
  }
}

// The limit holds for one recv or send, not for the whole exchange. A call that runs out of time
// fails, and read_all and write_all then return false.
void set_timeouts(int fd, std::chrono::seconds seconds) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(seconds.count());
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Each argument is preceded by a NUL, which neither a path nor a program argument can contain.
// Folder "/a" with arguments "p" and "" becomes the magic, then "/a", NUL, "p", NUL, so an empty
// last argument survives as a trailing NUL.
std::string encode(const SecondLaunch& launch) {
  std::string out(kMagic);
  out += launch.working_folder;
  for (const auto& argument : launch.arguments) {
    out.push_back('\0');
    out += argument;
  }
  return out;
}

std::optional<SecondLaunch> decode(std::string_view data) {
  if (data.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  data.remove_prefix(kMagic.size());
  SecondLaunch launch;
  size_t nul = data.find('\0');
  launch.working_folder = std::string(data.substr(0, nul));
  // With "/a", NUL, "p", NUL the first pass takes "p" and finds another NUL; the second takes the
  // empty rest, finds none and ends. Without a NUL all the data is the folder and there are no
  // arguments.
  while (nul != std::string_view::npos) {
    data.remove_prefix(nul + 1);
    nul = data.find('\0');
    launch.arguments.emplace_back(data.substr(0, nul));
  }
  return launch;
}

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // A length equal to the array is refused too, as the copy below needs one more byte for the
  // closing NUL.
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Once constructed it owns both descriptors and the socket file; when the constructor throws they
// remain the caller's to release. The thread starts in the constructor's body, after the members
// it uses are initialised.
class Listener final : public SingleInstanceGuard {
 public:
  // Throws std::system_error, having closed only what it opened, when its thread cannot start.
  Listener(int lock_fd, int listen_fd, std::filesystem::path socket_path,
           std::function<void(SecondLaunch)> handler, const ListenerThreadStarter& start_thread)
      : lock_fd_(lock_fd),
        listen_fd_(listen_fd),
        socket_path_(std::move(socket_path)),
        handler_(std::move(handler)) {
    if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    try {
      thread_ = start_thread ? start_thread([this] { serve(); }) : std::thread([this] { serve(); });
    } catch (const std::system_error&) {
      if (wake_[0] >= 0) ::close(wake_[0]);
      if (wake_[1] >= 0) ::close(wake_[1]);
      throw;
    }
  }
  // The guard must not be destroyed from inside the handler, as a thread cannot join itself.
  ~Listener() override {
    if (wake_[1] >= 0)
      (void)!::write(wake_[1], "x", 1);
    else
      ::shutdown(listen_fd_, SHUT_RDWR);
    // Waits for a handler still running. The descriptors may be closed only after this, because
    // serve() uses them, and the lock goes last so that the unlink cannot hit the socket of a next
    // instance.
    thread_.join();
    ::unlink(socket_path_.c_str());
    ::close(listen_fd_);
    if (wake_[0] >= 0) ::close(wake_[0]);
    if (wake_[1] >= 0) ::close(wake_[1]);
    ::close(lock_fd_);  // releases the lock; the lock file stays for the next launch
  }

 private:
  // Clients are served one at a time on this thread, so the handler never runs twice at once for
  // this guard.
  void serve() {
    while (true) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      const int ready = ::poll(fds, wake_[0] >= 0 ? 2 : 1, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Looked at before the listener, so that shutting down wins over launches still in the
      // queue.
      if (wake_[0] >= 0 && (fds[1].revents & POLLIN)) return;
      if (!(fds[0].revents & POLLIN)) {
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
        continue;
      }
      const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      answer(client);
      ::close(client);
    }
  }

  void answer(int client) {
    // Only the same user's launches may hand over arguments.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) return;
    set_timeouts(client, std::chrono::seconds(2));
    std::string data;
    if (!read_all(client, data, kMessageLimit)) return;
    auto launch = decode(data);
    if (!launch) return;
    // An exception that left this thread's function would end the whole program through
    // std::terminate.
    try {
      if (handler_) handler_(std::move(*launch));
    } catch (...) {
      // The second launch is told it was heard either way; the handler's failure is ours.
    }
    // Sent only after the handler has returned. hand_over waits five seconds for it, so a handler
    // should pass long work elsewhere.
    write_all(client, kAck);
  }

  int lock_fd_;
  int listen_fd_;
  int wake_[2] = {-1, -1};
  std::filesystem::path socket_path_;
  std::function<void(SecondLaunch)> handler_;
  std::thread thread_;
};

Result<bool> hand_over(const std::filesystem::path& socket_path, const SecondLaunch& launch) {
  sockaddr_un address{};
  if (!fill_address(socket_path, address)) return make_error("The single-instance socket path is too long.");
  // The running instance may hold the lock before it listens: give it a moment.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (true) {
    // Each attempt gets a fresh socket, as one whose connect failed is not reused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return make_error("Sorvel is already running, but it could not be reached: " + errno_text() + ".");
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      set_timeouts(fd, std::chrono::seconds(5));
      std::string ack;
      // The order matters: the half-close gives the listener the end of stream its read_all waits
      // for, and the listener's own close then ends the reading of the answer.
      const bool ok = write_all(fd, encode(launch)) && ::shutdown(fd, SHUT_WR) == 0 &&
                      read_all(fd, ack, 16) && ack == kAck;
      ::close(fd);
      if (ok) return true;
      return make_error("Sorvel is already running, but it did not answer.");
    }
    const int error = errno;
    ::close(fd);
    // ENOENT means no socket file yet, ECONNREFUSED one on which nobody listens; both can pass
    // while the first instance starts, so they are tried again every 50 ms until the deadline.
    // Other errors are final.
    if ((error != ENOENT && error != ECONNREFUSED) || std::chrono::steady_clock::now() >= deadline)
      return make_error("Sorvel is already running, but it could not be reached: " +
                        std::string(std::strerror(error)) + ".");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

Result<std::filesystem::path> single_instance_folder() {
  std::filesystem::path folder;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
    folder = std::filesystem::path(runtime) / "sorvel";
  else
    folder = std::filesystem::path("/tmp") / ("sorvel-" + std::to_string(::geteuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return make_error("The folder " + folder.string() + " could not be created: " + errno_text() + ".");
  // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
  // test. The mask 077 refuses any right of group or others: 0755 leaves 055 and fails, 0700
  // leaves 0 and passes.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0)
    return make_error("The folder " + folder.string() + " could not be read: " + errno_text() + ".");
  // In a shared /tmp another user could have made the folder first.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
    return make_error("The folder " + folder.string() + " is not a private folder of this user.");
  return folder;
}

Result<SingleInstanceStart> start_single_instance(const std::filesystem::path& folder,
                                                  const SecondLaunch& launch,
                                                  std::function<void(SecondLaunch)> on_second_launch,
                                                  ListenerThreadStarter start_thread) {
  const std::filesystem::path lock_path = folder / "instance.lock";
  const std::filesystem::path socket_path = folder / "instance.sock";
  const int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0)
    return make_error("The instance lock " + lock_path.string() + " could not be opened: " + errno_text() +
                      ".");
  // The kernel drops the lock when its last descriptor closes, also after a crash, so a lock file
  // left on disk blocks nobody. LOCK_NB makes a taken lock fail at once with EWOULDBLOCK.
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(lock_fd);
    if (error != EWOULDBLOCK)
      return make_error("The instance lock could not be taken: " + std::string(std::strerror(error)) + ".");
    auto handed = hand_over(socket_path, launch);
    if (!handed) return std::move(handed).take_error();
    SingleInstanceStart start;
    start.handed_over = true;
    return start;
  }

  sockaddr_un address{};
  if (!fill_address(socket_path, address)) {
    ::close(lock_fd);
    return make_error("The single-instance socket path is too long.");
  }
  ::unlink(socket_path.c_str());  // a socket left by an instance that ended without cleaning up
  const int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The folder is private, so the socket needs no mode of its own.
  const bool bound = listen_fd >= 0 &&
                     ::bind(listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(listen_fd, 8) == 0;
  if (!bound) {
    // Taken before the closes below, which may overwrite errno.
    const std::string reason = errno_text();
    if (listen_fd >= 0) ::close(listen_fd);
    ::close(lock_fd);
    return make_error("The single-instance socket could not be opened: " + reason + ".");
  }
  SingleInstanceStart start;
  try {
    start.guard = std::make_unique<Listener>(lock_fd, listen_fd, socket_path, std::move(on_second_launch),
                                             start_thread);
  } catch (const std::system_error& e) {
    // As with a socket that cannot be opened: the lock goes back, so that no later launch waits on
    // an instance that would never answer it; it then opens a window of its own.
    ::unlink(socket_path.c_str());
    ::close(listen_fd);
    ::close(lock_fd);
    return make_error(
        "No thread could be started to answer later launches: " + std::string(e.code().message()) + ".");
  }
  return start;
}

}  // namespace sorvel::platform
