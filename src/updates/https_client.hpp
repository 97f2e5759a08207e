// A small HTTPS client on libcurl for the updater and the page's scoped HTTP requests: one
// request at a time, body delivered chunk by chunk as it arrives. Unless the caller widens
// `protocols`, only https is spoken, redirects included, so a manifest cannot send the updater to
// a local file or a plain-text host.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "json/result.hpp"

namespace sorvel::updates {

struct HttpsRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string user_agent;
  // Whole-request limit; zero means none.
  std::chrono::seconds total_timeout{30};
  std::chrono::seconds connect_timeout{30};
  // A transfer that moves no byte for this long is given up.
  std::chrono::seconds stall_timeout{30};
  // Limits on waiting for the response's head (from the request's start) and on reading its body
  // (from the head's end); zero means none. Either elapsed counts as a time-out.
  std::chrono::milliseconds response_timeout{0};
  std::chrono::milliseconds body_timeout{0};
  std::string proxy;                // empty: libcurl's usual environment-driven choice
  std::string ca_file;              // trusted certificates in place of the system's; empty: the system's
  std::string method;               // empty: GET
  std::optional<std::string> body;  // sent as the request's content
  std::string protocols = "https";  // libcurl's list, such as "http,https"
  // Off: a redirect is answered as it is, its target in `redirect_url`, for the caller to judge.
  bool follow_redirects = true;
  // Connects to another address than the URL names ("HOST:PORT:TO_HOST:TO_PORT"), the URL and
  // its Host header unchanged: lets tests serve a fixed address from a loopback port of their own.
  std::string connect_to;
};

struct HttpsResponseHead {
  long status = 0;
  // Header values by lower-case name, of the final response only.
  std::map<std::string, std::string> headers;
  std::string redirect_url;  // where a redirect that was not followed leads; empty otherwise
};

struct HttpsCallbacks {
  // Called once, before the first body chunk (or at the end when there is no body).
  // Returning an error text stops the transfer with that text.
  std::function<std::optional<std::string>(const HttpsResponseHead&)> on_head;
  std::function<void(std::span<const std::uint8_t>)> on_chunk;
  // Asked after each chunk and at every wake-up while the transfer waits (at least every
  // `kWakeInterval`); a text stops it with that text.
  std::function<std::optional<std::string>()> should_stop;
};

inline constexpr std::chrono::milliseconds kWakeInterval{200};

// Why a request failed, for callers whose messages tell a lost connection apart. Setup: the
// client itself could not be made ready (no libcurl, or its TLS settings could not be loaded).
// Body: a success answer's head came whole but its body broke off (not by a time-out).
// Handshake: no secure connection could be made with the host (its certificate not trusted, or
// no TLS spoken there), as behind a network's sign-in page.
enum class HttpsFailure { None, Unreachable, TooLarge, Setup, Body, Handshake, Other };

// A small document's answer: its body gathered up to a limit.
struct HttpsDocument {
  long status = 0;
  std::string body;
};

// One client for the requests of one operation, made before the first and used for each in
// turn: connections and TLS sessions it opened stay open between its requests, so several
// files from one host share a connection. Not for use by two threads at once.
class HttpsClient {
 public:
  // The reason, when libcurl cannot be opened or its handles cannot be made.
  static Result<HttpsClient> create();
  HttpsClient(HttpsClient&&) noexcept;
  HttpsClient& operator=(HttpsClient&&) noexcept;
  ~HttpsClient();

  // Runs the request; answers the final response's head, or the failure's text (its kind
  // in `failure` when given: no connection, a failed name lookup or a time-out is Unreachable).
  Result<HttpsResponseHead> get(const HttpsRequest& request, const HttpsCallbacks& callbacks,
                                HttpsFailure* failure = nullptr);
  // The status of the last request's final response as far as it came (0 when no head came),
  // also when the request then failed.
  long last_status() const;
  // The body is gathered up to `limit` bytes; a longer one fails as TooLarge.
  Result<HttpsDocument> get_document(const HttpsRequest& request, std::size_t limit,
                                     HttpsFailure* failure = nullptr);

 private:
  struct Handles;
  explicit HttpsClient(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

// A single request on a client of its own.
Result<HttpsResponseHead> https_get(const HttpsRequest& request, const HttpsCallbacks& callbacks,
                                    HttpsFailure* failure = nullptr);
Result<HttpsDocument> https_get_document(const HttpsRequest& request, std::size_t limit,
                                         HttpsFailure* failure = nullptr);

// Standard reason phrase of an HTTP status code, or "<unknown status code>".
std::string_view http_reason_phrase(long status);

}  // namespace sorvel::updates
