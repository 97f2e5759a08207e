// The shell's scoped plug-ins as a call from the main window reaches them: the access check keeps
// the grants, and the plug-in reads their scope before any network contact or opening. Requests go
// to a loopback HTTP server of the test's own, reached for the scope's fixed address
// "http://127.0.0.1:8000" by rerouting the connection only.
#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "json/text.hpp"
#include "src/appconfig/permissions.hpp"
#include "src/shell_plugins/scoped_plugins.hpp"

namespace sorvel::shell_plugins {
namespace {

namespace cfg = appconfig;

// One request at a time over plain HTTP on 127.0.0.1: records what came and answers by target.
class LoopbackServer {
 public:
  struct Seen {
    std::string head, body;
  };
  LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  unsigned short port() const { return port_; }
  std::vector<Seen> seen() const {
    std::lock_guard hold(mutex_);
    return seen_;
  }

 private:
  static std::string answer_for(const std::string& target) {
    if (target == "/moved") return "HTTP/1.1 302 Found\r\nLocation: /final?from=moved\r\nContent-Length: 0\r\n\r\n";
    if (target == "/away")
      return "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9000/elsewhere\r\nContent-Length: 0\r\n\r\n";
    const std::string body = "reached " + target;
    return "HTTP/1.1 201 Created\r\nX-Echo: yes\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  }
  void serve() {
    for (;;) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::string data;
      char buffer[4096];
      std::size_t end = std::string::npos, length = 0;
      while (true) {
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) break;
        data.append(buffer, static_cast<std::size_t>(got));
        if (end == std::string::npos && (end = data.find("\r\n\r\n")) != std::string::npos) {
          const std::size_t at = data.find("Content-Length: ");
          if (at != std::string::npos && at < end) length = std::stoul(data.substr(at + 16));
        }
        if (end != std::string::npos && data.size() >= end + 4 + length) break;
      }
      if (end == std::string::npos) {
        ::close(client);
        continue;
      }
      Seen request{data.substr(0, end), data.substr(end + 4, length)};
      const std::size_t space = request.head.find(' ');
      const std::string target = request.head.substr(space + 1, request.head.find(' ', space + 1) - space - 1);
      {
        std::lock_guard hold(mutex_);
        seen_.push_back(request);
      }
      const std::string answer = answer_for(target);
      (void)::write(client, answer.data(), answer.size());
      ::close(client);
    }
  }
  int listener_ = -1;
  unsigned short port_ = 0;
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  std::thread thread_;
};

class ScopedPluginsTest : public ::testing::Test {
 protected:
  ScopedPluginsTest() : table_(*cfg::resolve_capability(cfg::build_catalogues())) {
    PluginHooks hooks;
    hooks.open_default = [this](const std::string& url) -> Result<void> {
      opened_.push_back(url);
      return {};
    };
    hooks.run_blocking = [this](std::function<void()> job) {
      if (no_thread_)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no thread could be started for the task");
      std::thread(std::move(job)).detach();
    };
    hooks.connect_to = "127.0.0.1:8000:127.0.0.1:" + std::to_string(server_.port());
    plugins_ = std::make_unique<ScopedPlugins>(table_, std::move(hooks));
  }

  // A call as the window makes it: the access check, then the plug-in with the grants kept.
  Result<std::string> call(const std::string& command, const std::string& args, const std::string& window = "main") {
    const cfg::CallOrigin origin{window, window, true, ""};
    auto access = cfg::check_access(table_, command, origin);
    if (!access) return make_error(access.error());
    const std::size_t bar = command.find('|');
    const std::string plugin = command.substr(7, bar - 7), name = command.substr(bar + 1);
    auto answered = std::make_shared<std::promise<Result<std::string>>>();
    if (!plugins_->handle(plugin, name, args, *access, [answered](Result<std::string> a) { answered->set_value(a); }))
      return make_error("Command " + name + " not found");
    auto future = answered->get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready) << command;
    return future.get();
  }
  std::string ok(const std::string& command, const std::string& args) {
    auto answer = call(command, args);
    EXPECT_TRUE(answer.ok()) << command << " " << args << ": " << answer.error();
    return answer.ok() ? *answer : "";
  }
  std::string error_of(const std::string& command, const std::string& args) {
    auto answer = call(command, args);
    return answer.ok() ? "answered " + *answer : answer.error();
  }
  static std::string fetch_args(const std::string& url) {
    return R"({"clientConfig":{"method":"GET","url":)" + json::write_compact(json::Value(url)) + "}}";
  }

  LoopbackServer server_;
  cfg::AccessTable table_;
  std::vector<std::string> opened_;
  std::atomic<bool> no_thread_{false};  // the blocking pool has no thread to give
  std::unique_ptr<ScopedPlugins> plugins_;
};

TEST_F(ScopedPluginsTest, FetchAdmitsOnlyTheServiceHostsAndTheLoopbackPort) {
  struct Case {
    std::string url;
    bool allowed;
  } cases[] = {
      {"https://api.sorvel.app/v1/certificates?x=1#top", true},
      {"https://www.sorvel.app/", true},
      {"http://127.0.0.1:8000/", true},
      {"http://127.0.0.1:8000/any/path?q", true},
      {"http://localhost:8000/x", true},
      {"http://127.0.0.1:8001/", false},
      {"http://sorvel.app/", false},
      {"https://api.sorvel.app.example.org/", false},
      {"https://127.0.0.1:8000@evil.example/", false},
      {"http://127.0.0.1:8000/a b", false},
      {"http://127.0.0.1:8000\\@evil.example/", false},
  };
  for (const Case& c : cases) {
    auto answer = call("plugin:http|fetch", fetch_args(c.url));
    if (c.allowed) {
      ASSERT_TRUE(answer.ok()) << c.url << ": " << answer.error();
      EXPECT_TRUE(json::parse(*answer)->is_integer()) << *answer;
    } else {
      EXPECT_EQ(answer.ok() ? "answered" : answer.error(), "url not allowed on the configured scope: " + c.url);
    }
  }
  // Making a request id contacts nobody; only sending does.
  EXPECT_TRUE(server_.seen().empty());
  // The same calls from another window never reach the plug-in.
  EXPECT_EQ(call("plugin:http|fetch", fetch_args("http://127.0.0.1:8000/"), "other").error(),
            "Command plugin:http|fetch not allowed by ACL");
}

TEST_F(ScopedPluginsTest, ARequestIsSentAndItsBodyReadOnce) {
  const std::string rid = ok("plugin:http|fetch",
                             R"({"clientConfig":{"method":"post","url":"http://127.0.0.1:8000/echo?n=1",)"
                             R"("headers":[["X-Book","Tides"]],"data":"payload text"}})");
  const std::string rid_args = "{\"rid\":" + rid + "}";
  auto response = json::parse(ok("plugin:http|fetch_send", rid_args));
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(response->find("status")->as_uint(), 201u);
  EXPECT_EQ(response->find("statusText")->as_string(), "Created");
  EXPECT_EQ(response->find("url")->as_string(), "http://127.0.0.1:8000/echo?n=1");
  EXPECT_NE(json::write_compact(*response->find("headers")).find(R"(["x-echo","yes"])"), std::string::npos);
  auto body = json::parse(ok("plugin:http|fetch_read_body", rid_args));
  gsize size = 0;
  guchar* bytes = g_base64_decode(body->find("data")->as_string().c_str(), &size);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), "reached /echo?n=1");
  g_free(bytes);
  EXPECT_EQ(error_of("plugin:http|fetch_read_body", rid_args), "Response body not found: " + rid);

  const auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].head.rfind("POST /echo?n=1 HTTP/1.1\r\n", 0), 0u) << seen[0].head;
  EXPECT_NE(seen[0].head.find("Host: 127.0.0.1:8000\r\n"), std::string::npos) << seen[0].head;
  EXPECT_NE(seen[0].head.find("X-Book: Tides\r\n"), std::string::npos) << seen[0].head;
  EXPECT_EQ(seen[0].body, "payload text");

  // A header that would break the request's lines is refused before anything is kept.
  EXPECT_EQ(error_of("plugin:http|fetch", R"({"clientConfig":{"url":"http://127.0.0.1:8000/",)"
                                          R"("headers":[["X-A","1\r\nX-B: 2"]]}})"),
            "invalid args: headers");
  // A cancelled request is gone; cancelling what is not there is no error.
  const std::string other = "{\"rid\":" + ok("plugin:http|fetch", fetch_args("http://127.0.0.1:8000/")) + "}";
  EXPECT_EQ(ok("plugin:http|fetch_cancel", other), "null");
  EXPECT_EQ(error_of("plugin:http|fetch_send", other).rfind("Request not found: ", 0), 0u);
  EXPECT_EQ(ok("plugin:http|fetch_cancel_body", other), "null");
  EXPECT_EQ(server_.seen().size(), 1u);
}

// A send no thread can be started for is answered in words and leaves the request unsent: sending it
// again once a thread can be had reaches the server.
TEST_F(ScopedPluginsTest, ASendNoThreadCanRunIsRefusedAndCanBeSentAgain) {
  const std::string rid_args =
      "{\"rid\":" + ok("plugin:http|fetch", fetch_args("http://127.0.0.1:8000/late")) + "}";
  no_thread_ = true;
  EXPECT_EQ(error_of("plugin:http|fetch_send", rid_args),
            "Request not sent: no thread could be started for the task: Resource temporarily unavailable");
  EXPECT_TRUE(server_.seen().empty());
  no_thread_ = false;
  auto response = json::parse(ok("plugin:http|fetch_send", rid_args));
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(response->find("status")->as_uint(), 201u);
  EXPECT_EQ(server_.seen().size(), 1u);
}

TEST_F(ScopedPluginsTest, RedirectsAreFollowedOnlyInsideTheScope) {
  std::string args = "{\"rid\":" + ok("plugin:http|fetch", fetch_args("http://127.0.0.1:8000/moved")) + "}";
  auto response = json::parse(ok("plugin:http|fetch_send", args));
  EXPECT_EQ(response->find("status")->as_uint(), 201u);
  EXPECT_EQ(response->find("url")->as_string(), "http://127.0.0.1:8000/final?from=moved");

  args = "{\"rid\":" + ok("plugin:http|fetch", fetch_args("http://127.0.0.1:8000/away")) + "}";
  EXPECT_EQ(error_of("plugin:http|fetch_send", args),
            "url not allowed on the configured scope: http://127.0.0.1:9000/elsewhere");
  EXPECT_EQ(error_of("plugin:http|fetch_read_body", args).rfind("Response body not found: ", 0), 0u);
  EXPECT_EQ(server_.seen().size(), 3u);  // moved, final, away: the refused target was never asked
}

TEST_F(ScopedPluginsTest, OpenUrlOpensOnlySignInPagesWithTheDefaultHandler) {
  struct Case {
    std::string args;
    std::string refused_url;  // empty: opened
  } cases[] = {
      {R"({"url":"https://sorvel.app/auth/desktop/start?state=1"})", ""},
      {R"({"url":"https://api.sorvel.app/auth/desktop/x"})", ""},
      {R"({"url":"http://127.0.0.1:8000/auth/desktop/cb"})", ""},
      {R"({"url":"http://localhost:8000/auth/desktop/"})", ""},
      {R"({"url":"https://sorvel.app/auth/desktop"})", "https://sorvel.app/auth/desktop"},
      {R"({"url":"https://sorvel.app/account"})", "https://sorvel.app/account"},
      {R"({"url":"http://127.0.0.1:8001/auth/desktop/x"})", "http://127.0.0.1:8001/auth/desktop/x"},
      {R"({"url":"https://sorvel.app/auth/desktop/x","with":"firefox"})", "https://sorvel.app/auth/desktop/x"},
      {R"({"url":"file:///etc/passwd"})", "file:///etc/passwd"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    auto answer = call("plugin:opener|open_url", c.args);
    if (c.refused_url.empty()) {
      EXPECT_EQ(answer.ok() ? *answer : answer.error(), "null") << c.args;
      expected.push_back(json::parse(c.args)->find("url")->as_string());
    } else {
      EXPECT_EQ(answer.ok() ? "opened" : answer.error(), "Not allowed to open url " + c.refused_url);
    }
  }
  EXPECT_EQ(opened_, expected);
  // Only the URL command is granted; the others never reach a handler.
  EXPECT_EQ(call("plugin:opener|open_path", R"({"path":"/tmp"})").error(),
            "Command plugin:opener|open_path not allowed by ACL");
}

}  // namespace
}  // namespace sorvel::shell_plugins
