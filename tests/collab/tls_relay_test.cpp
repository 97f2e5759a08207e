// The relay reached over wss:// through a TLS front with a certificate made by the test (as the
// cloud tests make theirs): the host opens a room and a guest joins it and sends an operation,
// both through TLS; a certificate for another name, or one nobody vouches for, is refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "src/collab/net/guest_client.hpp"
#include "src/collab/net/relay_host.hpp"
#include "tests/collab/relay_stand_in.hpp"

namespace sorvel::collab {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A key and a self-signed certificate for `name`, in `dir`.
void make_certificate(const fs::path& dir, const std::string& name) {
  fs::create_directories(dir);
  // The name is put in subjectAltName as well as in the subject, because that is where TLS clients
  // look for the host name. The key is left without a passphrase so that the front can load it
  // unattended, and the quotes keep a path with spaces in one piece.
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + name +
                              " -addext subjectAltName=DNS:" + name + " -keyout '" +
                              (dir / "key.pem").string() + "' -out '" + (dir / "cert.pem").string() +
                              "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// The TLS front with the certificate of `dir`, in front of the plain port `upstream`.
class TlsFront {
 public:
  // Starts the front as a child process whose standard output is a pipe, then blocks until the
  // child has printed its port on the first line. The port is therefore known once the constructor
  // returns; if the pipe, the fork or the program start fails, port_ stays empty and listening()
  // is false.
  TlsFront(const fs::path& dir, std::uint16_t upstream) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(ends[1], 1);
      ::close(ends[0]);
      const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string(),
                        up = std::to_string(upstream);
      ::execlp("python3", "python3", TLS_STAND_IN_SCRIPT, "--cert", cert.c_str(), "--key", key.c_str(),
               "--upstream", up.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(ends[1]);
    // The parent's own write end is closed by now, so a child that exits without printing ends
    // this loop instead of leaving it waiting.
    char c;
    while (::read(ends[0], &c, 1) == 1 && c != '\n') port_ += c;
    ::close(ends[0]);
  }
  ~TlsFront() {
    // The check matters because kill with -1, the value left when no child was started, would
    // signal every process this user may signal. Waiting afterwards reaps the child.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::string address(const std::string& host = "localhost") const {
    return "wss://" + host + ":" + port_ + "/ws";
  }
  bool listening() const { return !port_.empty(); }

 private:
  pid_t pid_ = -1;
  std::string port_;
};

class RelayOverTls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory,
    // and remove_all clears what an earlier process with the same id left.
    dir_ = fs::temp_directory_path() / ("collab-tls-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    make_certificate(dir_ / "right", "localhost");
    make_certificate(dir_ / "wrong", "elsewhere.test");
    // Same name as "right" but a key of its own, so trusting "right" does not vouch for it.
    make_certificate(dir_ / "unvouched", "localhost");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A self-signed certificate is its own issuer, so naming it as the CA file makes exactly that
  // certificate acceptable.
  ConnectionOptions trusting(const std::string& which) {
    ConnectionOptions options;
    options.ca_file = (dir_ / which / "cert.pem").string();
    return options;
  }
  fs::path dir_;
};

TEST_F(RelayOverTls, TheHostAndAGuestMeetThroughTheRelayOverTls) {
  testing::RelayStandIn relay;
  // Declared after the relay and so destroyed before it: the front is gone before the port it
  // forwards to.
  TlsFront front(dir_ / "right", relay.port());
  ASSERT_TRUE(front.listening());
  NetRuntime runtime(4);
  HostServerOptions server_options;
  server_options.connection = trusting("right");
  auto room =
      open_relay_room(runtime, front.address(), "token", "Hana", "The Book", server_options.connection);
  // The message after << is evaluated only when the check fails, which is when the variant holds
  // the error.
  ASSERT_TRUE(std::holds_alternative<RelayRoom>(room)) << collab_error_message(std::get<CollabError>(room));
  const std::string code = std::get<RelayRoom>(room).code;
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> ops;
  // The mutex guards ops, which this callback fills while the test thread waits for it. The
  // guest's payload arrives nested under "op".
  auto session = new_host_session(code, "Hana", "The Book", [&](std::string_view name, json::Value payload) {
    if (name != "collab-guest-op") return;
    std::lock_guard lock(mutex);
    ops.push_back(payload.find("op")->find("text")->as_string());
    arrived.notify_all();
  });
  auto server = std::make_shared<HostServer>(runtime, session, server_options);
  auto relay_host = spawn_relay_host(server, std::get<RelayRoom>(room).connection);

  GuestOptions guest_options;
  guest_options.connection = trusting("right");
  auto endpoint = std::get<SessionEndpoint>(relay_endpoint(front.address(), code, "Ines"));
  auto joined = join_session(runtime, endpoint, guest_options, [](std::string_view, json::Value) {});
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<GuestClient>>(joined))
      << collab_error_message(std::get<CollabError>(joined));
  auto guest = std::get<std::shared_ptr<GuestClient>>(joined);
  // The guest was given only the address, the code and its own name, so "Hana" can only have come
  // from the host through the relay.
  EXPECT_EQ(guest->joined().host_name, "Hana");
  ASSERT_TRUE(std::holds_alternative<std::monostate>(send_guest_op(
      *guest, json::Value(json::Object{{"kind", json::Value("note")}, {"text", json::Value("over TLS")}}))));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, 60s, [&] { return !ops.empty(); }));  // a guard against a hang only
    EXPECT_EQ(ops.front(), "over TLS");
  }
  // The guest leaves first, then the session stops, and the relay link is shut down before the
  // server it was built on.
  guest->shutdown_guest_client();
  guest->join();
  stop_host_session(*session);
  relay_host->shut_down();
  server->shut_down();
}

TEST_F(RelayOverTls, ACertificateForAnotherNameOrVouchedForByNobodyIsRefused) {
  testing::RelayStandIn relay;
  NetRuntime runtime(2);
  // Each row fails one check only: the first certificate is trusted but names elsewhere.test
  // instead of localhost, the second has the right name but no trusted issuer.
  const struct {
    const char* served;
    const char* trusted;
  } cases[] = {{"wrong", "wrong"}, {"unvouched", "right"}};
  for (const auto& c : cases) {
    TlsFront front(dir_ / c.served, relay.port());
    ASSERT_TRUE(front.listening());
    auto room = open_relay_room(runtime, front.address(), "token", "Hana", "The Book", trusting(c.trusted));
    ASSERT_TRUE(std::holds_alternative<CollabError>(room)) << c.served;
    EXPECT_EQ(std::get<CollabError>(room).kind, CollabErrorKind::RelayUnavailable) << c.served;
    GuestOptions guest_options;
    guest_options.connection = trusting(c.trusted);
    auto joined = join_session(
        runtime, std::get<SessionEndpoint>(relay_endpoint(front.address(), "ROOM2345", "Ines")),
        guest_options, [](std::string_view, json::Value) {});
    EXPECT_TRUE(std::holds_alternative<CollabError>(joined)) << c.served;
  }
}

}  // namespace
}  // namespace sorvel::collab
