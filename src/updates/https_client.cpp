/*
 * Performs HTTP requests through libcurl, whose functions are reached through a CurlLibrary table.
 * HttpsClient::get sets the options on a reused easy handle and perform drives the transfer, while
 * libcurl calls on_header and on_body with the Transfer that lives on the stack of get. A stop
 * reason set by a callback ends the transfer and takes precedence over libcurl's result code. The
 * document call and the free functions are built on get.
 */
#include "src/updates/https_client.hpp"

#include <cctype>
#include <memory>

#include "src/updates/curl_library.hpp"

namespace sorvel::updates {
namespace {

// State of one get call, passed to libcurl as the user pointer of both callbacks. It must outlive
// perform, which detaches the easy handle before returning.
struct Transfer {
  const CurlLibrary* api = nullptr;
  CURL* curl = nullptr;
  const HttpsCallbacks* callbacks = nullptr;
  HttpsResponseHead head;
  bool head_delivered = false;
  std::optional<std::string> stop_reason;
  // The phases that the response and body limits measure.
  std::chrono::steady_clock::time_point started;
  // Empty while the response limit applies, set once the body limit does. The head of a followed
  // redirect sets it too, and the next head overwrites it.
  std::optional<std::chrono::steady_clock::time_point> head_ended;
};

std::string lower(std::string s) {
  // The cast matters because std::tolower is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Header lines arrive with their line ending, so CR and LF are cut here as well as blanks.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

// libcurl calls this for each complete header line, the status line and the closing blank line
// included. Returning a count other than the one received would make it abort the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    t->head.headers.clear();  // a new response (after a redirect or an interim answer)
  } else if (line == "\r\n" || line == "\n") {
    // The end of a head; an interim answer (1xx) is not yet the response.
    long status = 0;
    t->api->easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) t->head_ended = std::chrono::steady_clock::now();
  } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
    // Splits at the first colon only, so "ETag: a:b" is stored as "etag" with the value "a:b". A
    // repeated header keeps its last value.
    t->head.headers[lower(std::string(line.substr(0, colon)))] = trim_ows(line.substr(colon + 1));
  }
  return size * count;
}

// Completes the head and passes it to on_head at most once per transfer; false means on_head asked
// to stop and its text is in stop_reason. A further call answers true even after such a stop, so
// get looks at stop_reason before calling this.
bool deliver_head(Transfer* t) {
  if (t->head_delivered) return true;
  t->head_delivered = true;
  t->api->easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &t->head.status);
  char* redirect = nullptr;
  // The pointer stays null unless there is a redirect that was not followed. The string belongs to
  // the handle, so it is copied.
  if (t->api->easy_getinfo(t->curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr)
    t->head.redirect_url = redirect;
  if (t->callbacks->on_head) {
    if (auto stop = t->callbacks->on_head(t->head)) {
      t->stop_reason = std::move(stop);
      return false;
    }
  }
  return true;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // Returning 0 for a chunk that holds data makes libcurl end the transfer with a write error; get
  // then reports stop_reason in its place.
  if (!deliver_head(t)) return 0;
  if (t->callbacks->on_chunk)
    t->callbacks->on_chunk({reinterpret_cast<const std::uint8_t*>(data), size * count});
  // The chunk has already been handed over when the caller is asked whether to stop.
  if (!t->stop_reason && t->callbacks->should_stop) t->stop_reason = t->callbacks->should_stop();
  if (t->stop_reason) return 0;
  return size * count;
}

// Whether the wait for the response's head, or the reading of its body, has passed its limit.
bool phase_elapsed(const HttpsRequest& request, const Transfer& t) {
  const auto now = std::chrono::steady_clock::now();
  // The two limits apply one after the other. With a response limit of 5000 ms and a body limit of
  // 0, a head that ends after 4000 ms is in time, and the body is then not limited here.
  if (!t.head_ended)
    return request.response_timeout.count() > 0 && now - t.started > request.response_timeout;
  return request.body_timeout.count() > 0 && now - *t.head_ended > request.body_timeout;
}

// Runs the transfer, waking at least every `kWakeInterval` to ask the caller whether to stop, so
// a cancel is seen promptly even while the server sends nothing.
CURLcode perform(const CurlLibrary* api, CURLM* multi, CURL* curl, const HttpsRequest& request, Transfer& t) {
  if (api->multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_OK;
  bool done = false;
  while (!done) {
    int running = 0;
    if (api->multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = api->multi_info_read(multi, &queued))
      if (message->msg == CURLMSG_DONE) {
        // The message is valid only until the handle is removed, so its result is copied now.
        result = message->data.result;
        done = true;
      }
    if (done || running == 0 || t.stop_reason) break;
    // Uses libcurl's own time-out code, so get classes it as Unreachable like a time-out that
    // libcurl detects itself.
    if (phase_elapsed(request, t)) {
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    // Returns early on socket activity, so the interval bounds only the idle wait.
    if (api->multi_poll(multi, nullptr, 0, static_cast<int>(kWakeInterval.count()), nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (!t.stop_reason && t.callbacks->should_stop) t.stop_reason = t.callbacks->should_stop();
    // Leaves result at CURLE_OK, so the return value alone does not tell a stop from a finished
    // transfer.
    if (t.stop_reason) break;
  }
  // Every exit from the loop comes through here. The handle must be detached before the next
  // request can add it again; the open connection stays in the cache of the multi handle.
  api->multi_remove_handle(multi, curl);
  return result;
}

}  // namespace

// Held behind a pointer, so moving an HttpsClient leaves error_text at the address libcurl was
// given.
struct HttpsClient::Handles {
  const CurlLibrary* api = nullptr;
  CURL* easy = nullptr;
  CURLM* multi = nullptr;                  // holds the connection cache the easy handle's transfers reuse
  char error_text[CURL_ERROR_SIZE] = {0};  // the handle keeps pointing here between requests
  long status = 0;                         // of the last request's final response
  // The easy handle was already detached by perform, so the two are no longer linked here.
  // error_text still exists while the handle that points to it is cleaned up, because members are
  // destroyed after this body.
  ~Handles() {
    if (multi != nullptr) api->multi_cleanup(multi);
    if (easy != nullptr) api->easy_cleanup(easy);
  }
};

HttpsClient::HttpsClient(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
// The special members are defined here because unique_ptr needs the complete Handles type to
// delete it. A moved-from client holds no handles: it may be assigned to or destroyed, but its
// requests and last_status would dereference null.
HttpsClient::HttpsClient(HttpsClient&&) noexcept = default;
HttpsClient& HttpsClient::operator=(HttpsClient&&) noexcept = default;
HttpsClient::~HttpsClient() = default;

long HttpsClient::last_status() const { return handles_->status; }

Result<HttpsClient> HttpsClient::create() {
  std::string unavailable;
  const CurlLibrary* api = curl_library(unavailable);
  if (api == nullptr) return make_error(unavailable);
  auto handles = std::make_unique<Handles>();
  handles->api = api;
  handles->easy = api->easy_init();
  // A failed easy handle leaves multi null as well, so the one test below covers both. If only
  // multi fails, the destructor of Handles frees the easy handle.
  handles->multi = handles->easy == nullptr ? nullptr : api->multi_init();
  if (handles->multi == nullptr) return make_error("The update request could not be prepared.");
  return HttpsClient(std::move(handles));
}

Result<HttpsResponseHead> HttpsClient::get(const HttpsRequest& request, const HttpsCallbacks& callbacks,
                                           HttpsFailure* failure) {
  HttpsFailure ignored;
  // Lets the code below record the failure kind without testing for null each time.
  if (failure == nullptr) failure = &ignored;
  *failure = HttpsFailure::Other;
  const CurlLibrary* api = handles_->api;
  // Options of an earlier request are cleared; its connection stays for this one.
  api->easy_reset(handles_->easy);
  Transfer t;
  t.api = api;
  t.curl = handles_->easy;
  t.callbacks = &callbacks;
  char* error_text = handles_->error_text;
  // Cleared so that a failure for which libcurl writes no text falls back to easy_strerror instead
  // of repeating the message of an earlier request.
  error_text[0] = '\0';

  curl_slist* header_list = nullptr;
  for (const auto& [name, value] : request.headers)
    header_list = api->slist_append(header_list, (name + ": " + value).c_str());
  // libcopies nothing of a header list when it is set as an option, so the guard keeps the list
  // alive until the transfer is over.
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers_guard(header_list, api->slist_free_all);

  CURL* c = handles_->easy;
  api->easy_setopt(c, CURLOPT_URL, request.url.c_str());
  api->easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.protocols.c_str());
  api->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, request.protocols.c_str());
  api->easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  if (!request.method.empty()) api->easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  // CUSTOMREQUEST changes only the method word. NOBODY is what keeps libcurl from waiting for a
  // body that the answer to a HEAD does not have.
  if (request.method == "HEAD") api->easy_setopt(c, CURLOPT_NOBODY, 1L);
  if (request.body) {
    // With an explicit size the body may contain zero bytes. libcurl keeps the data pointer
    // without copying, so request.body must stay unchanged until the transfer ends.
    api->easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    api->easy_setopt(c, CURLOPT_POSTFIELDS, request.body->data());
    // A body without a method is sent as POST, while "PUT" with a body stays PUT.
    if (request.method.empty()) api->easy_setopt(c, CURLOPT_CUSTOMREQUEST, "POST");
  }
  curl_slist* connect_list =
      request.connect_to.empty() ? nullptr : api->slist_append(nullptr, request.connect_to.c_str());
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> connect_guard(connect_list, api->slist_free_all);
  if (connect_list != nullptr) api->easy_setopt(c, CURLOPT_CONNECT_TO, connect_list);
  api->easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals, which act on the whole process and do not suit a program
  // with several threads.
  api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api->easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  api->easy_setopt(c, CURLOPT_HTTPHEADER, header_list);
  if (!request.user_agent.empty()) api->easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  api->easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout.count()));
  if (request.total_timeout.count() > 0)
    api->easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(request.total_timeout.count()));
  if (request.stall_timeout.count() > 0) {
    // An average below one byte per second over the stall time ends the transfer with
    // CURLE_OPERATION_TIMEDOUT.
    api->easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api->easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_timeout.count()));
  }
  if (!request.proxy.empty()) api->easy_setopt(c, CURLOPT_PROXY, request.proxy.c_str());
  if (!request.ca_file.empty()) api->easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
  api->easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  api->easy_setopt(c, CURLOPT_HEADERDATA, &t);
  api->easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  api->easy_setopt(c, CURLOPT_WRITEDATA, &t);

  t.started = std::chrono::steady_clock::now();
  const CURLcode code = perform(api, handles_->multi, c, request, t);
  // Reset first, so a request that ends before its head arrives leaves last_status at 0 and not at
  // the status of the request before.
  handles_->status = 0;
  if (t.head_ended) api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &handles_->status);
  // Tested before code, because a stop appears there as a write error, or as no error when perform
  // left its loop by itself. The failure kind stays Other.
  if (t.stop_reason) return make_error(*t.stop_reason);
  if (code != CURLE_OK) {
    if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
        code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_OPERATION_TIMEDOUT)
      *failure = HttpsFailure::Unreachable;
    else if (code == CURLE_FAILED_INIT || code == CURLE_SSL_CACERT_BADFILE ||
             code == CURLE_SSL_ENGINE_INITFAILED)
      *failure = HttpsFailure::Setup;
    else if (code == CURLE_SSL_CONNECT_ERROR || code == CURLE_PEER_FAILED_VERIFICATION)
      *failure = HttpsFailure::Handshake;
    else if (t.head_ended) {
      // Only codes not matched above get here, so a time-out in the middle of a 200 body counts as
      // Unreachable, not Body. A 404 whose body breaks off stays Other.
      long status = 0;
      api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
      if (status >= 200 && status <= 299) *failure = HttpsFailure::Body;
    }
    const std::string detail = error_text[0] ? error_text : api->easy_strerror(code);
    return make_error("The request to " + request.url + " failed: " + detail);
  }
  // The head is still undelivered when on_body never ran, as for a 204. on_head can refuse even
  // now, and the failure kind then stays Other.
  if (!deliver_head(&t)) return make_error(*t.stop_reason);
  *failure = HttpsFailure::None;
  return t.head;
}

Result<HttpsResponseHead> https_get(const HttpsRequest& request, const HttpsCallbacks& callbacks,
                                    HttpsFailure* failure) {
  auto client = HttpsClient::create();
  if (!client) {
    // create reports only a text, so the kind of its failure is set here.
    if (failure) *failure = HttpsFailure::Setup;
    return std::move(client).take_error();
  }
  return client->get(request, callbacks, failure);
}

Result<HttpsDocument> https_get_document(const HttpsRequest& request, std::size_t limit,
                                         HttpsFailure* failure) {
  auto client = HttpsClient::create();
  if (!client) {
    if (failure) *failure = HttpsFailure::Setup;
    return std::move(client).take_error();
  }
  return client->get_document(request, limit, failure);
}

Result<HttpsDocument> HttpsClient::get_document(const HttpsRequest& request, std::size_t limit,
                                                HttpsFailure* failure) {
  HttpsDocument doc;
  bool too_large = false;
  HttpsCallbacks callbacks;
  callbacks.on_chunk = [&](std::span<const std::uint8_t> chunk) {
    // The flag is tested first so that nothing is appended after a gap: with a limit of 100 and 90
    // bytes held, a chunk of 20 is refused, and a later chunk of 5 is dropped too although it
    // would fit.
    if (too_large || doc.body.size() + chunk.size() > limit) {
      too_large = true;
      return;
    }
    doc.body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
  };
  auto head = get(request, callbacks, failure);
  if (!head) return std::move(head).take_error();
  // Judged only after get succeeded, so a transfer that breaks off past the limit keeps its own
  // failure kind. The None that get stored is replaced here.
  if (too_large) {
    if (failure) *failure = HttpsFailure::TooLarge;
    return make_error("The answer of " + request.url + " is larger than expected.");
  }
  // Any status counts as success at this level, a 404 included, so the caller has to test it.
  doc.status = head->status;
  return doc;
}

// The phrase comes from this table, not from the server's status line, whose text on_header does
// not keep. Codes without an entry, such as 306 or 425, get the default. The views refer to string
// literals and stay valid for the whole run.
std::string_view http_reason_phrase(long status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "<unknown status code>";
  }
}

}  // namespace sorvel::updates
