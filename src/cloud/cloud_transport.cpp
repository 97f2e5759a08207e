#include "src/cloud/cloud_transport.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/new_files.hpp"
#include "src/updates/curl_library.hpp"

namespace sorvel::cloud_sync {
namespace {

constexpr long kConnectSeconds = 15;

CloudError cloud_network_error() {
  return CloudError{"network_error", std::string(kCloudUnreachable), {}, {}};
}

CloudError cloud_download_interrupted() {
  return cloud_error_from_text("Cloud download was interrupted. Try again; your local books are safe.");
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// One transfer's state, shared with the libcurl callbacks.
struct Exchange {
  std::map<std::string, std::string> headers;  // of the final response, names in lower case
  std::string body;                            // JSON answers and error bodies
  std::size_t body_limit = kLargestJsonAnswer + 1;
  bool body_cut = false;
  int upload_fd = -1;
  bool upload_failed = false;
  bool upload_started = false;  // some of the snapshot left for the service
  // The snapshot download: once a success status and all its headers are in, `open_sink` checks
  // the headers and creates the file (or answers why not) before the first byte of the body is
  // kept; the body then goes to `sink_fd` instead of `body`.
  std::function<std::optional<CloudError>()> open_sink;
  bool sink_opened = false;
  std::optional<CloudError> sink_refused;
  int sink_fd = -1;
  std::uint64_t sink_limit = 0;
  std::uint64_t sunk = 0;
  bool sink_failed = false;
  bool sink_over = false;
  long status = 0;
  bool status_known = false;
  // The status line arrived but the rest of the answer did not (cut, reset, timed out).
  bool body_failed = false;
  const updates::CurlLibrary* api = nullptr;
  CURL* curl = nullptr;
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    x->headers.clear();
  } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
    x->headers[lower(line.substr(0, colon))] = std::string(trim_ows(line.substr(colon + 1)));
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const size_t n = size * count;
  if (!x->status_known) {
    x->api->easy_getinfo(x->curl, CURLINFO_RESPONSE_CODE, &x->status);
    x->status_known = true;
  }
  const bool success = x->status >= 200 && x->status <= 299;
  if (x->open_sink && success && !x->sink_opened) {
    x->sink_opened = true;
    x->sink_refused = x->open_sink();
    if (x->sink_refused) return 0;
  }
  if (x->sink_fd >= 0 && success) {
    std::uint64_t take = n;
    if (x->sunk + take > x->sink_limit) {
      take = x->sink_limit - x->sunk;
      x->sink_over = true;
    }
    const char* p = data;
    std::uint64_t left = take;
    while (left > 0) {
      const ssize_t wrote = ::write(x->sink_fd, p, left);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        x->sink_failed = true;
        return 0;
      }
      p += wrote;
      left -= static_cast<std::uint64_t>(wrote);
    }
    x->sunk += take;
    return x->sink_over ? 0 : n;
  }
  if (x->body.size() + n > x->body_limit) {
    x->body.append(data, x->body_limit - x->body.size());
    x->body_cut = true;
    return 0;
  }
  x->body.append(data, n);
  return n;
}

size_t on_read(char* buffer, size_t size, size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  for (;;) {
    const ssize_t got = ::read(x->upload_fd, buffer, size * count);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      x->upload_failed = true;
      return CURL_READFUNC_ABORT;
    }
    if (got > 0) x->upload_started = true;
    return static_cast<size_t>(got);
  }
}

struct Request {
  std::string method = "GET";
  std::string url;
  std::string token;
  std::vector<std::string> headers;
  std::uint64_t upload_size = 0;
};

// A header value may hold tabs and visible bytes only; a line break or another control byte would
// end the header early and let the rest of the value pass for headers of its own.
bool header_value_allowed(std::string_view value) {
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

void no_handle(CURL*) {}
void no_list(curl_slist*) {}

// One HTTP client of the service: TLS with certificate and host-name checks, no redirects, the
// connect time-out and the time of a request and of each read of its answer. A download's two
// requests go through the same client.
struct CloudHttpClient {
  const updates::CurlLibrary* api = nullptr;
  std::unique_ptr<CURL, void (*)(CURL*)> handle{nullptr, no_handle};
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> connect_to{nullptr, no_list};
};

CloudError setup_error() { return cloud_error_from_text("Could not initialize secure cloud transport."); }

CloudOutcome<CloudHttpClient> cloud_http_client(const CloudTransport& transport) {
  std::string unavailable;
  CloudHttpClient client;
  client.api = updates::curl_library(unavailable);
  if (client.api == nullptr) return setup_error();
  const updates::CurlLibrary* api = client.api;
  client.handle = std::unique_ptr<CURL, void (*)(CURL*)>(api->easy_init(), api->easy_cleanup);
  if (!client.handle) return setup_error();
  CURL* c = client.handle.get();
  if (!transport.connect_to.empty()) {
    client.connect_to = std::unique_ptr<curl_slist, void (*)(curl_slist*)>(
        api->slist_append(nullptr, transport.connect_to.c_str()), api->slist_free_all);
    api->easy_setopt(c, CURLOPT_CONNECT_TO, client.connect_to.get());
  }
  api->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  api->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api->easy_setopt(c, CURLOPT_VERBOSE, 0L);
  api->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  api->easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  // The whole request, its answer included, has its time: a service that sends a byte now and
  // then must not hold the cloud operation (and its lock) for ever. No read waits longer either.
  const long timeout_ms = static_cast<long>(transport.request_timeout.count());
  api->easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout_ms);
  api->easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api->easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, timeout_ms / 1000));
  if (!transport.ca_file.empty()) api->easy_setopt(c, CURLOPT_CAINFO, transport.ca_file.c_str());
  api->easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  api->easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  return client;
}

// Runs one request on the client. Answers false when no answer arrived (the caller's network
// error). An answer whose status arrived but whose body did not come in whole counts as
// answered, with `body_failed` set.
bool perform(CloudHttpClient& client, const Request& request, Exchange& x) {
  // A request that cannot be written as it stands is never sent (the caller's network error).
  if (!header_value_allowed(request.token)) return false;
  for (const auto& header : request.headers)
    if (!header_value_allowed(header)) return false;
  const updates::CurlLibrary* api = client.api;
  CURL* c = client.handle.get();
  x.api = api;
  x.curl = c;
  curl_slist* list = nullptr;
  // The bearer header is built here and handed only to this handle; diagnostics are off.
  list = api->slist_append(list, ("Authorization: Bearer " + request.token).c_str());
  for (const auto& header : request.headers) list = api->slist_append(list, header.c_str());
  // libcurl adds "Expect: 100-continue" to large uploads; the service answers at once instead.
  list = api->slist_append(list, "Expect:");
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> list_guard(list, api->slist_free_all);

  api->easy_setopt(c, CURLOPT_URL, request.url.c_str());
  api->easy_setopt(c, CURLOPT_HTTPHEADER, list);
  api->easy_setopt(c, CURLOPT_HEADERDATA, &x);
  api->easy_setopt(c, CURLOPT_WRITEDATA, &x);
  if (request.method == "PUT") {
    api->easy_setopt(c, CURLOPT_UPLOAD, 1L);
    api->easy_setopt(c, CURLOPT_READFUNCTION, on_read);
    api->easy_setopt(c, CURLOPT_READDATA, &x);
    api->easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.upload_size));
  } else {
    api->easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  const CURLcode code = api->easy_perform(c);
  api->easy_setopt(c, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &x.status);
  x.status_known = true;
  if (code == CURLE_OK) return true;
  if (code == CURLE_WRITE_ERROR && (x.body_cut || x.sink_over)) return true;  // stopped by our caps
  if (x.status <= 0) return false;
  x.body_failed = true;
  return true;
}

std::optional<std::string_view> header(const Exchange& x, const std::string& name) {
  auto it = x.headers.find(name);
  if (it == x.headers.end()) return std::nullopt;
  return std::string_view(it->second);
}

// The JSON answer of a success status, read to at most 64 KiB, as checked metadata.
CloudOutcome<CloudBookMetadata> metadata_answer(const Exchange& x) {
  // An error answer is judged by whatever part of its body arrived.
  if (auto refused = check_cloud_status(x.status, x.body)) return *refused;
  if (x.body_failed) return cloud_error_from_text("Could not read Sorvel Cloud's response.");
  if (x.body_cut) return cloud_error_from_text("Sorvel Cloud returned an invalid response.");
  return read_cloud_book_metadata(x.body);
}

CloudOutcome<std::string> file_sha256(const std::filesystem::path& path) {
  auto opened = persistence::open_for_reading(path, persistence::Links::Refuse, UINT64_MAX);
  if (opened.problem != persistence::OpenProblem::None)
    return cloud_error_from_text(
        persistence::open_problem_text(path, opened.problem, opened.error, persistence::FileKind::Asset));
  const persistence::OpenFile& fd = opened.file;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(fd.fd(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return cloud_error_from_text(persistence::os_error_text(errno));
    if (got == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += kHex[digest[i] >> 4], hex += kHex[digest[i] & 15];
  return hex;
}

}  // namespace

CloudOutcome<CloudBookMetadata> put_cloud_snapshot(const CloudUploadRequest& request,
                                                   const CloudTransport& transport, bool* may_be_kept) {
  if (may_be_kept) *may_be_kept = false;
  for (const auto* id : {&request.operation_id, &request.project_id})
    if (auto checked = require_cloud_identifier(*id); !checked) return checked.error();
  auto url = cloud_book_url(request.backend, request.cloud_book_id, true, transport.hosts);
  if (!url) return url.error();
  Request http;
  http.method = "PUT";
  http.url = *url + cloud_query({{"base_revision", std::to_string(request.base_revision)},
                                 {"operation_id", request.operation_id},
                                 {"project_id", request.project_id}});
  http.token = request.token;
  // libcurl leaves out a header written "Name:" with nothing after it; "Name;" sends it empty.
  const std::string title = base64_encode(request.title);
  http.headers = {"Content-Type: application/zip", "X-Sorvel-SHA256: " + request.sha256,
                  title.empty() ? std::string("X-Sorvel-Title;") : "X-Sorvel-Title: " + title};
  http.upload_size = request.size;
  auto archive = persistence::open_for_reading(request.archive_path, persistence::Links::Follow, UINT64_MAX);
  if (archive.problem != persistence::OpenProblem::None)
    return cloud_error_from_text("Prepared cloud snapshot is unavailable. Your local book is safe.");
  auto client = cloud_http_client(transport);
  if (!client) return client.error();
  Exchange x;
  x.upload_fd = archive.file.fd();
  const bool performed = perform(*client, http, x);
  // Cut off once the book was on its way, or answered by anything but a refusal, the service
  // may have kept it.
  if (may_be_kept) *may_be_kept = x.upload_started && (!performed || x.status < 400 || x.status >= 500);
  if (!performed) return cloud_network_error();
  auto answer = metadata_answer(x);
  if (!answer) return answer.error();
  UploadFacts sent{request.cloud_book_id, request.project_id, request.sha256, request.size,
                   request.base_revision};
  if (auto confirmed = confirm_cloud_upload(sent, *answer); !confirmed) return confirmed.error();
  return answer;
}

CloudOutcome<CloudBookMetadata> fetch_cloud_snapshot(std::string_view backend, std::string_view token,
                                                     std::string_view cloud_book_id, std::uint64_t revision,
                                                     const std::filesystem::path& destination,
                                                     const CloudTransport& transport) {
  auto client = cloud_http_client(transport);
  if (!client) return client.error();
  auto book_url = cloud_book_url(backend, cloud_book_id, false, transport.hosts);
  if (!book_url) return book_url.error();
  Request ask;
  ask.url = *book_url;
  ask.token = std::string(token);
  Exchange first;
  if (!perform(*client, ask, first)) return cloud_network_error();
  auto metadata = metadata_answer(first);
  if (!metadata) return metadata.error();
  if (auto current = require_current_revision(cloud_book_id, revision, *metadata); !current)
    return current.error();

  auto snapshot_url = cloud_book_url(backend, cloud_book_id, true, transport.hosts);
  if (!snapshot_url) return snapshot_url.error();
  Request download;
  download.url = *snapshot_url + cloud_query({{"revision", std::to_string(revision)}});
  download.token = std::string(token);
  std::optional<Fd> file;
  Exchange x;
  x.sink_limit = kLargestSnapshot + 1;
  // The headers must agree with the metadata before the destination is made and filled.
  x.open_sink = [&]() -> std::optional<CloudError> {
    SnapshotHeaders headers;
    headers.revision = cloud_header_text(header(x, "x-sorvel-revision"));
    headers.project_id = cloud_header_text(header(x, "x-sorvel-project-id"));
    headers.sha256 = cloud_header_text(header(x, "x-sorvel-sha256"));
    if (auto length = header(x, "content-length")) {
      std::uint64_t n = 0;
      bool digits = !length->empty();
      for (char ch : *length) {
        if (ch < '0' || ch > '9')
          digits = false;
        else
          n = n * 10 + static_cast<std::uint64_t>(ch - '0');
      }
      headers.content_length = digits ? n : UINT64_MAX;
    }
    if (auto checked = check_snapshot_headers(headers, revision, *metadata); !checked) return checked.error();
    auto created = persistence::create_new_file(destination);
    if (!created) return cloud_error_from_text(created.error());
    file.emplace(*created);
    x.sink_fd = file->get();
    return std::nullopt;
  };
  if (!perform(*client, download, x)) return cloud_network_error();
  if (auto refused = check_cloud_status(x.status, x.body)) return *refused;
  // An empty body never reached the sink: its headers are checked and its file made here.
  if (!x.sink_opened) {
    x.sink_opened = true;
    x.sink_refused = x.open_sink();
  }
  if (x.sink_refused) return *x.sink_refused;
  if (x.sink_failed || x.body_failed) return cloud_download_interrupted();
  if (::fsync(file->get()) != 0) return cloud_error_from_text(persistence::os_error_text(errno));
  auto digest = file_sha256(destination);
  if (!digest) return digest.error();
  if (auto verified = verify_downloaded_snapshot(x.sunk, *digest, *metadata); !verified)
    return verified.error();
  if (::close(file->release()) != 0) return cloud_error_from_text(persistence::os_error_text(errno));
  return metadata;
}

}  // namespace sorvel::cloud_sync
