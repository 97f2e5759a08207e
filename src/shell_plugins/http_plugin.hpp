// The page's HTTP client. `fetch` checks the URL against the scope and keeps the request under a
// new id; `fetch_send` makes it (following redirects only to URLs the scope also admits) and keeps
// the body; `fetch_read_body` hands the body over; the two cancels drop a request or a body. Only
// `fetch` reads the scope: the other four act on what an earlier `fetch` let through.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "json/value.hpp"
#include "src/shell_plugins/scoped_plugins.hpp"

namespace sorvel::shell_plugins {

class HttpPlugin : public std::enable_shared_from_this<HttpPlugin> {
 public:
  explicit HttpPlugin(PluginHooks hooks) : hooks_(std::move(hooks)) {}

  Result<std::string> fetch(const json::Value& args, const appconfig::ScopeValues& scope);
  // Answers through `reply` once the transfer ends.
  void send(const json::Value& args, const Reply& reply);
  Result<std::string> read_body(const json::Value& args);
  Result<std::string> cancel(const json::Value& args);
  Result<std::string> cancel_body(const json::Value& args);

 private:
  struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    appconfig::ScopeValues scope;  // the scope `fetch` was given; a redirect must stay inside it
    std::atomic<bool> cancelled{false};
    bool sent = false;
    std::optional<std::string> response_body;
  };
  std::shared_ptr<Request> find(std::uint64_t rid);
  Result<std::string> transfer(Request& request, std::uint64_t rid);

  PluginHooks hooks_;
  std::mutex mutex_;
  std::uint64_t next_rid_ = 1;
  std::map<std::uint64_t, std::shared_ptr<Request>> requests_;
};

}  // namespace sorvel::shell_plugins
