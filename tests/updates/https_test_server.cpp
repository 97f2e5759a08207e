/*
 * Serves canned answers over TLS from one background thread, which takes connections one at a
 * time. The constructor makes the certificate, binds a port and starts the thread; the destructor
 * sets a flag and wakes the thread to end it. Tests set routes or a responder from their own
 * thread and read back the requests seen, all under one mutex. Each request is recorded, matched
 * to an answer, then written out in pieces that can be slowed or cut short.
 */
#include "tests/updates/https_test_server.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <stdexcept>

#include "tests/updates/test_support.hpp"

namespace sorvel::updates::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Keeps Asio out of the header. The acceptor is built on io, so io must be declared before it.
struct HttpsTestServer::Impl {
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};
};

HttpsTestServer::HttpsTestServer(const std::filesystem::path& folder)
    : certificate_(folder / "server-cert.pem"),
      key_(folder / "server-key.pem"),
      impl_(std::make_unique<Impl>()) {
  // The address is given as a subjectAltName because clients check an IP address against that
  // entry.
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
      "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
      quote(key_) + " -out " + quote(certificate_) + " >/dev/null 2>&1";
  if (run(command) != 0) throw std::runtime_error("openssl could not make a certificate");
  impl_->tls.use_certificate_chain_file(certificate_.string());
  impl_->tls.use_private_key_file(key_.string(), asio::ssl::context::pem);
  // Port 0 lets the system choose a free port, which is read back once bound.
  const tcp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(loopback.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(loopback);
  impl_->acceptor.listen();
  port_ = impl_->acceptor.local_endpoint().port();
  // Started last: the thread uses the acceptor and the certificate at once.
  thread_ = std::thread([this] { serve(); });
}

HttpsTestServer::~HttpsTestServer() {
  // Set before the connection below, so that serve() sees it when accept returns.
  stopping_ = true;
  // Wake the blocking accept with one last connection of our own.
  try {
    asio::io_context io;
    tcp::socket poke(io);
    poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
  } catch (...) {
  }
  // Waits for the connection being served, which with keep-alive lasts until the client closes it.
  thread_.join();
}

void HttpsTestServer::route(const std::string& target, Route route) {
  std::lock_guard lock(mutex_);
  routes_[target] = std::move(route);
}

void HttpsTestServer::respond(std::function<Route(const Request&)> responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

std::string HttpsTestServer::url(const std::string& target) const {
  return "https://127.0.0.1:" + std::to_string(port_) + target;
}

std::vector<HttpsTestServer::Request> HttpsTestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpsTestServer::serve() {
  while (!stopping_) {
    tcp::socket socket(impl_->io);
    boost::system::error_code ec;
    impl_->acceptor.accept(socket, ec);
    if (ec || stopping_) continue;
    try {
      asio::ssl::stream<tcp::socket> stream(std::move(socket), impl_->tls);
      stream.handshake(asio::ssl::stream_base::server);
      ++connections_;
      // Kept across requests, since a read may already take in bytes of the next one.
      beast::flat_buffer buffer;
      for (;;) {
        http::request<http::string_body> request;
        http::read(stream, buffer, request);
        Request seen;
        seen.target = std::string(request.target());
        for (const auto& field : request) {
          std::string name(field.name_string());
          for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          seen.headers[name] = std::string(field.value());
        }
        Route route{404, "not found"};
        {
          std::lock_guard lock(mutex_);
          // Recorded before the answer goes out, so a client that has its answer finds its request
          // in requests().
          requests_.push_back(seen);
          // The whole target must match, query included: a route for /a does not answer /a?x=1.
          if (auto it = routes_.find(seen.target); it != routes_.end()) route = it->second;
        }
        std::function<Route(const Request&)> responder;
        {
          std::lock_guard lock(mutex_);
          // Copied under the lock and called outside it, so a responder may itself call route() or
          // requests() without a deadlock.
          responder = responder_;
        }
        if (responder) route = responder(seen);
        if (route.before_head) route.before_head();
        std::string head =
            "HTTP/1.1 " + std::to_string(route.status) + " " +
            std::string(http::obsolete_reason(static_cast<http::status>(route.status))) +
            (keep_alive_ && !route.send_bytes && route.content_length ? "\r\nConnection: keep-alive\r\n"
                                                                      : "\r\nConnection: close\r\n");
        // States the full size even when send_bytes cuts the body: with 100 bytes and send_bytes
        // 40, the client is promised 100 and gets 40.
        if (route.content_length) head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
        head += route.extra_headers + "\r\n";
        asio::write(stream, asio::buffer(head));
        const size_t body_size = std::min(route.body.size(), route.send_bytes.value_or(route.body.size()));
        // A body of 40000 bytes goes out as 16384, 16384 and 7232. chunk_size must not be 0, or
        // the offset would never advance.
        for (size_t offset = 0; offset < body_size; offset += route.chunk_size) {
          const size_t n = std::min(route.chunk_size, body_size - offset);
          asio::write(stream, asio::buffer(route.body.data() + offset, n));
          if (route.between_chunks.count() > 0) std::this_thread::sleep_for(route.between_chunks);
        }
        // A cut answer or one without a length ends with its connection.
        if (!keep_alive_ || route.send_bytes || !route.content_length) break;
      }
      // Takes an error code because a client may close without finishing the TLS shutdown.
      stream.shutdown(ec);
    } catch (...) {
      // A client that gives up (a refused certificate, say) ends only its connection.
    }
  }
}

}  // namespace sorvel::updates::test
