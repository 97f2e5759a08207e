// A loopback HTTPS server for the update tests (Boost.Beast over OpenSSL), with a
// self-signed certificate made by the openssl tool. Listens on 127.0.0.1 only.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sorvel::updates::test {

class HttpsTestServer {
 public:
  struct Route {
    int status = 200;
    std::string body;
    bool content_length = true;      // false: no Content-Length, the body ends with the connection
    std::size_t chunk_size = 16384;  // written in pieces of this size
    std::string extra_headers = {};  // whole header lines, each ending in CRLF
    std::optional<std::size_t> send_bytes = {};   // the connection closes after this much of the body
    std::function<void()> before_head = {};       // runs before the answer is written (a silent server)
    std::chrono::milliseconds between_chunks{0};  // a pause after each piece (a slow host)
  };
  struct Request {
    std::string target;
    std::map<std::string, std::string> headers;  // lower-case names
  };

  explicit HttpsTestServer(const std::filesystem::path& folder);
  ~HttpsTestServer();

  void route(const std::string& target, Route route);
  // Answers every request by this function in place of the fixed routes.
  void respond(std::function<Route(const Request&)> responder);
  std::string url(const std::string& target) const;
  const std::filesystem::path& certificate_file() const { return certificate_; }
  std::vector<Request> requests() const;
  // Keeps each connection open for the client's next request (HTTP keep-alive); off, every
  // answer closes its connection.
  void keep_connections_alive(bool on) { keep_alive_ = on; }
  // The connections accepted so far.
  std::size_t connections() const { return connections_; }

 private:
  struct Impl;
  void serve();
  std::filesystem::path certificate_, key_;
  std::unique_ptr<Impl> impl_;
  unsigned short port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::function<Route(const Request&)> responder_;
  std::vector<Request> requests_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> keep_alive_{false};
  std::atomic<std::size_t> connections_{0};
  std::thread thread_;
};

}  // namespace sorvel::updates::test
