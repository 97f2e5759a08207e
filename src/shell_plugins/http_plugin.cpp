/*
 * Carries a page's HTTP request through separate calls that share one map of requests, keyed by
 * id. `fetch` checks the arguments and stores the request, `send` runs `transfer` through the
 * blocking hook, and `read_body` or a cancel takes the entry out again. `mutex_` guards the map,
 * the `sent` flag and the stored response body, and is not held during network work; `cancelled`
 * is atomic, so a running transfer can poll it without the lock. Requests are held by shared
 * pointer, so one dropped from the map stays valid for the thread still using it.
 */
#include "src/shell_plugins/http_plugin.hpp"

#include <glib.h>

#include <system_error>

#include "json/text.hpp"
#include "src/updates/https_client.hpp"

namespace sorvel::shell_plugins {
namespace {

constexpr int kMaxRedirects = 10;

// The URL must pass the scope, and must be one text libcurl reads as the scope check did: no
// white space, control character or backslash that another parser could split differently.
Result<void> check_url(const appconfig::ScopeValues& scope, const std::string& url) {
  // Reading bytes as unsigned matters: where char is signed, UTF-8 bytes from 0x80 up would be
  // negative and fail the `<= 0x20` test.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f || c == '\\')
      return make_error("url not allowed on the configured scope: " + url);
  return appconfig::check_fetch_url(scope, url);
}

Result<std::uint64_t> rid_of(const json::Value& args) {
  const json::Value* rid = args.is_object() ? args.find("rid") : nullptr;
  if (rid == nullptr || !rid->is_integer() || rid->as_int() < 0) return make_error("invalid args: rid");
  return rid->as_uint();
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The request body: a text, or an array of byte values.
Result<std::optional<std::string>> body_of(const json::Value* data) {
  // No data means no body at all, while an empty text or empty array gives a body that is present
  // but zero bytes long. The array [72, 105] becomes the two bytes "Hi"; a 256, a -1 or a fraction
  // anywhere refuses the whole body.
  if (data == nullptr || data->is_null()) return std::optional<std::string>();
  if (data->is_string()) return std::optional<std::string>(data->as_string());
  if (!data->is_array()) return make_error("invalid args: data");
  std::string bytes;
  for (const json::Value& b : data->as_array()) {
    if (!b.is_integer() || b.as_int() < 0 || b.as_int() > 255) return make_error("invalid args: data");
    bytes.push_back(static_cast<char>(b.as_uint()));
  }
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace

// Hands out a shared copy of the pointer, or null for an unknown id. The lock ends with this call,
// so a caller must take it again before touching `sent` or `response_body`.
std::shared_ptr<HttpPlugin::Request> HttpPlugin::find(std::uint64_t rid) {
  std::lock_guard hold(mutex_);
  auto it = requests_.find(rid);
  return it == requests_.end() ? nullptr : it->second;
}

Result<std::string> HttpPlugin::fetch(const json::Value& args, const appconfig::ScopeValues& scope) {
  const json::Value* config = args.is_object() ? args.find("clientConfig") : nullptr;
  // The settings may be wrapped in `clientConfig` or stand directly in the arguments.
  if (config == nullptr) config = &args;
  const json::Value* url = config->is_object() ? config->find("url") : nullptr;
  if (url == nullptr || !url->is_string()) return make_error("invalid args: url");
  // The scope first: a refused URL leaves nothing behind.
  if (auto allowed = check_url(scope, url->as_string()); !allowed) return make_error(allowed.error());
  auto request = std::make_shared<Request>();
  request->url = url->as_string();
  request->scope = scope;
  // An absent or null method keeps the default GET, but an empty text is an error. Letters only,
  // so no space or line break can reach the request line.
  if (const json::Value* method = config->find("method"); method != nullptr && !method->is_null()) {
    if (!method->is_string() || method->as_string().empty()) return make_error("invalid args: method");
    for (unsigned char c : method->as_string())
      if (!g_ascii_isalpha(c)) return make_error("invalid args: method");
    request->method = upper(method->as_string());
  }
  if (const json::Value* headers = config->find("headers"); headers != nullptr && !headers->is_null()) {
    if (!headers->is_array()) return make_error("invalid args: headers");
    for (const json::Value& pair : headers->as_array()) {
      // Each header is an array of exactly two texts, such as ["Accept", "text/html"]. One
      // malformed pair refuses the whole call; repeated names are kept in order.
      if (!pair.is_array() || pair.as_array().size() != 2 || !pair.as_array()[0].is_string() ||
          !pair.as_array()[1].is_string())
        return make_error("invalid args: headers");
      const std::string& name = pair.as_array()[0].as_string();
      const std::string& value = pair.as_array()[1].as_string();
      // A line break would start a header of the page's making.
      if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
          value.find_first_of("\r\n") != std::string::npos)
        return make_error("invalid args: headers");
      request->headers.emplace_back(name, value);
    }
  }
  auto body = body_of(config->find("data"));
  if (!body) return std::move(body).take_error();
  request->body = std::move(*body);
  // The request is private to this call until now, so only taking the id and storing the entry
  // need the lock. A call refused earlier uses up no id.
  std::lock_guard hold(mutex_);
  const std::uint64_t rid = next_rid_++;
  requests_.emplace(rid, std::move(request));
  return std::to_string(rid);
}

// Runs without the lock until the answer is ready, which works because nothing changes the
// request's URL, method, headers, body or scope after `fetch`. Redirects alter the local `http`
// copy, not the request.
Result<std::string> HttpPlugin::transfer(Request& request, std::uint64_t rid) {
  updates::HttpsRequest http;
  http.url = request.url;
  http.method = request.method;
  http.headers = request.headers;
  http.body = request.body;
  http.protocols = "http,https";
  http.follow_redirects = false;  // each hop is judged by the scope below
  http.total_timeout = std::chrono::seconds(0);
  http.stall_timeout = std::chrono::seconds(120);
  http.connect_to = hooks_.connect_to;
  for (int hop = 0;; ++hop) {
    // Fresh for each hop, so the text a redirect carries never mixes with the final body.
    std::string body;
    updates::HttpsCallbacks callbacks;
    callbacks.on_chunk = [&](std::span<const std::uint8_t> chunk) {
      body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    };
    callbacks.should_stop = [&]() -> std::optional<std::string> {
      if (request.cancelled) return std::string("Request cancelled");
      return std::nullopt;
    };
    auto head = updates::https_get(http, callbacks);
    if (!head) return make_error(head.error());
    const long status = head->status;
    // A redirect status without a target is treated as an ordinary answer.
    const bool redirect = (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
                          !head->redirect_url.empty();
    if (redirect) {
      // Hop 0 is the first request. A redirect at hop 9 gives 10 and is followed; one at hop 10
      // gives 11 and fails, so at most eleven requests are made.
      if (hop + 1 > kMaxRedirects) return make_error("Too many redirects for " + request.url);
      if (auto allowed = check_url(request.scope, head->redirect_url); !allowed)
        return make_error(allowed.error());
      http.url = head->redirect_url;
      // As browsers do: a 303, or a 301/302 after a POST, goes on as a GET without the body.
      if (status == 303 || ((status == 301 || status == 302) && http.method == "POST")) {
        http.method = "GET";
        http.body.reset();
      }
      continue;
    }
    // Pairs in an array rather than an object, so a header sent twice keeps both values.
    json::Array headers;
    for (const auto& [name, value] : head->headers)
      headers.push_back(json::Array{json::Value(name), json::Value(value)});
    json::Object answer;
    answer.insert_or_assign("status", json::Value(static_cast<unsigned long long>(status)));
    answer.insert_or_assign("statusText", json::Value(std::string(updates::http_reason_phrase(status))));
    // The address that finally answered, which differs from the requested one after a redirect.
    answer.insert_or_assign("url", json::Value(http.url));
    answer.insert_or_assign("headers", json::Value(std::move(headers)));
    answer.insert_or_assign("rid", json::Value(static_cast<unsigned long long>(rid)));
    // The body is stored before the reply goes out, so a page that reads it on receiving the
    // answer finds it. If a cancel has dropped the entry meanwhile, the body goes away with the
    // last pointer.
    std::lock_guard hold(mutex_);
    request.response_body = std::move(body);
    return json::write_compact(json::Value(std::move(answer)));
  }
}

void HttpPlugin::send(const json::Value& args, const Reply& reply) {
  auto rid = rid_of(args);
  if (!rid) return reply(make_error(rid.error()));
  auto request = find(*rid);
  if (!request) return reply(make_error("Request not found: " + std::to_string(*rid)));
  {
    // Testing and setting under one lock lets only one of two simultaneous sends start the
    // transfer.
    std::lock_guard hold(mutex_);
    if (request->sent) return reply(make_error("Request already sent: " + std::to_string(*rid)));
    request->sent = true;
  }
  // A cancel can land between the lookup and this point; the entry is then already out of the map.
  if (request->cancelled) return reply(make_error("Request cancelled"));
  auto self = shared_from_this();
  try {
    // The captured `self` and `request` keep the plug-in and the request alive until the work
    // ends, even if their owners let go first.
    hooks_.run_blocking([self, request, rid = *rid, reply] {
      auto answer = self->transfer(*request, rid);
      if (!answer) {
        // The lock ends with this block, before the reply runs. Erasing an id that a cancel
        // already removed does nothing.
        std::lock_guard hold(self->mutex_);
        self->requests_.erase(rid);  // a failed request keeps nothing to read
      }
      reply(std::move(answer));
    });
  } catch (const std::system_error& e) {
    // No thread could take the transfer: nothing was sent, and the page may send it again.
    {
      std::lock_guard hold(mutex_);
      request->sent = false;
    }
    reply(make_error(std::string("Request not sent: ") + e.what()));
  }
}

Result<std::string> HttpPlugin::read_body(const json::Value& args) {
  auto rid = rid_of(args);
  if (!rid) return make_error(rid.error());
  std::lock_guard hold(mutex_);
  auto it = requests_.find(*rid);
  // An unknown id, a transfer still running and a body already read all get this same error.
  if (it == requests_.end() || !it->second->response_body)
    return make_error("Response body not found: " + std::to_string(*rid));
  const std::string& bytes = *it->second->response_body;
  // Base64 carries any bytes, and its alphabet needs no JSON escaping: the body "Hi" is answered
  // as {"data":"SGk="}. `bytes` refers into the map entry, so the erase must come after the
  // encoding.
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string answer = "{\"data\":\"" + std::string(encoded) + "\"}";
  g_free(encoded);
  requests_.erase(it);  // read once: the request and its body are done
  return answer;
}

Result<std::string> HttpPlugin::cancel(const json::Value& args) {
  auto rid = rid_of(args);
  if (!rid) return make_error(rid.error());
  std::lock_guard hold(mutex_);
  if (auto it = requests_.find(*rid); it != requests_.end()) {
    // The flag must be set before the erase, as it is the only word a running transfer gets. An
    // unknown id is no error, so cancelling twice is harmless.
    it->second->cancelled = true;  // a transfer under way stops at its next wake-up
    requests_.erase(it);
  }
  return std::string("null");
}

Result<std::string> HttpPlugin::cancel_body(const json::Value& args) {
  auto rid = rid_of(args);
  if (!rid) return make_error(rid.error());
  std::lock_guard hold(mutex_);
  // Without a stored body the entry stays, so this call does not disturb a request that is unsent
  // or still in transfer.
  if (auto it = requests_.find(*rid); it != requests_.end() && it->second->response_body) requests_.erase(it);
  return std::string("null");
}

}  // namespace sorvel::shell_plugins
