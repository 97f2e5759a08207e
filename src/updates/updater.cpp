/*
 * Asks the configured endpoints for a release manifest, downloads the package it offers, verifies
 * it and puts it in place of the program file. A check yields an offer, which the caller passes to
 * the download and then, with the bytes received, to the install. Both of these run the same
 * verification against the key read when the updater was built. None of these steps changes the
 * updater, so the offer and the package are what link one to the next.
 */
#include "src/updates/updater.hpp"

#include <sys/utsname.h>

#include <cctype>
#include <charconv>

#include "src/updates/https_client.hpp"
#include "src/updates/program_file.hpp"
#include "src/updates/version.hpp"

namespace sorvel::updates {
namespace {

constexpr std::size_t kManifestLimit = 4 * 1024 * 1024;

// The casts matter, because std::tolower is undefined for a negative char other than EOF.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string status_text(long status) {
  return std::to_string(status) + " " + std::string(http_reason_phrase(status));
}

// "Content-Length" counts only when it is visible ASCII and an unsigned decimal number.
std::optional<std::uint64_t> read_content_length(const std::map<std::string, std::string>& headers) {
  const auto it = headers.find("content-length");
  if (it == headers.end() || it->second.empty()) return std::nullopt;
  for (char c : it->second)
    if (c < 0x21 || c > 0x7E) return std::nullopt;
  std::uint64_t value = 0;
  const char* first = it->second.data();
  const char* last = first + it->second.size();
  // "12a" stops before the end, "-5" does not parse and a value above 64 bits overflows; each
  // counts as no length.
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

}  // namespace

// Machine names with two spellings are brought to one, so "arm64" gives "linux-aarch64". If uname
// fails, x86_64 is assumed.
std::string current_target() {
  utsname info{};
  std::string arch = uname(&info) == 0 ? info.machine : "x86_64";
  if (arch == "amd64") arch = "x86_64";
  if (arch == "arm64") arch = "aarch64";
  return "linux-" + arch;
}

Result<Updater> Updater::build(UpdaterSettings settings) {
  auto key = parse_minisign_public_key(settings.pubkey);
  if (!key) return std::move(key).take_error();
  if (settings.target.empty()) settings.target = current_target();
  return Updater(std::move(settings), *key);
}

std::string Updater::user_agent() const { return "sorvel-updater/" + settings_.current_version; }

Result<CheckOutcome> Updater::check() const {
  if (settings_.endpoints.empty()) return make_error("No update endpoint is configured.");
  std::size_t not_found = 0;
  std::string last_error;
  for (const std::string& endpoint : settings_.endpoints) {
    HttpsRequest request;
    request.url = endpoint;
    request.headers = {{"Accept", "application/json"}};
    request.user_agent = user_agent();
    // Each endpoint gets the full time-out anew: at the default 30 seconds, three silent endpoints
    // can take about 90.
    request.total_timeout = settings_.timeout;
    request.connect_timeout = settings_.timeout;
    request.stall_timeout = settings_.timeout;
    request.proxy = settings_.proxy;
    request.ca_file = settings_.ca_file;
    auto document = https_get_document(request, kManifestLimit);
    if (!document) {
      last_error = document.error();
      continue;
    }
    if (document->status == 404) {
      ++not_found;
      continue;
    }
    if (document->status < 200 || document->status > 299) {
      last_error =
          "The update endpoint " + endpoint + " answered with status: " + status_text(document->status);
      continue;
    }
    // The first manifest that can be read ends the search, even if it offers nothing; an
    // unreadable one sends the check on to the next endpoint.
    auto outcome = read_release_manifest(document->body, settings_);
    if (!outcome) {
      last_error = outcome.error();
      continue;
    }
    // The offer carries the time-out and proxy along because the download takes them from the
    // offer, not from the settings.
    if (auto* offer = std::get_if<OfferedUpdate>(&*outcome)) {
      offer->timeout = settings_.timeout;
      offer->proxy = settings_.proxy;
    }
    return outcome;
  }
  // Each failure other than a 404 sets last_error, so a message is at hand whenever the counts
  // differ. With one 404 and one failed connection, the connection error is reported.
  if (not_found == settings_.endpoints.size()) return CheckOutcome{NoReleaseFeed{}};
  return make_error(last_error);
}

Result<std::vector<std::uint8_t>> Updater::download(const OfferedUpdate& update,
                                                    const ProgressSink& progress) const {
  HttpsRequest request;
  request.url = update.download_url;
  request.headers = update.headers;
  bool has_accept = false;
  for (const auto& header : request.headers)
    has_accept = has_accept || equals_ignoring_case(header.first, "Accept");
  // An Accept header brought by the offer, in any letter case, is kept as it is.
  if (!has_accept) request.headers.emplace_back("Accept", "application/octet-stream");
  request.user_agent = user_agent();
  // The offered update's time-out bounds the whole request, as for the check.
  request.total_timeout = update.timeout;
  request.connect_timeout = update.timeout;
  request.stall_timeout = update.timeout;
  request.proxy = update.proxy;
  request.ca_file = settings_.ca_file;

  std::vector<std::uint8_t> package;
  DownloadProgress state;
  HttpsCallbacks callbacks;
  callbacks.on_head = [&](const HttpsResponseHead& head) -> std::optional<std::string> {
    if (head.status < 200 || head.status > 299)
      return "Download request failed with status: " + status_text(head.status);
    state.total = read_content_length(head.headers);
    return std::nullopt;
  };
  // The count grows before the report, so the first message already includes the first chunk. The
  // bytes are appended even when the sink throws.
  callbacks.on_chunk = [&](std::span<const std::uint8_t> chunk) {
    state.downloaded += chunk.size();
    if (progress) {
      try {
        progress(state);
      } catch (...) {
        // An undeliverable progress message is dropped; the download goes on.
      }
    }
    package.insert(package.end(), chunk.begin(), chunk.end());
  };
  auto head = https_get(request, callbacks);
  if (!head) return std::move(head).take_error();
  // The signature covers the whole package, so it can be checked only now; on failure the caller
  // gets an error and no bytes.
  if (auto verified = verify(update, package); !verified) return std::move(verified).take_error();
  return package;
}

Result<void> Updater::verify(const OfferedUpdate& update, const std::vector<std::uint8_t>& package) const {
  auto signature = parse_minisign_signature(update.signature);
  if (!signature) return std::move(signature).take_error();
  // The version check below reads the comment answered here, not the parsed field, because this
  // call is what checks the comment's global signature.
  auto trusted = verify_minisign(key_, *signature, package);
  if (!trusted) return std::move(trusted).take_error();
  return check_signed_version(*trusted, update.version, settings_.require_signed_version);
}

Result<void> Updater::install(const OfferedUpdate& update, const std::vector<std::uint8_t>& package) const {
  // The bytes were checked when downloaded; checking again costs little and keeps an
  // unverified file from ever replacing the program.
  if (auto verified = verify(update, package); !verified) return std::move(verified).take_error();
  std::filesystem::path program = settings_.program_file;
  if (program.empty()) {
    auto running = running_program_file();
    if (!running) return std::move(running).take_error();
    program = *running;
  }
  return replace_program_file(program, package);
}

}  // namespace sorvel::updates
