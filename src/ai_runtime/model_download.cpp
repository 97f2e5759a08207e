#include "src/ai_runtime/model_download.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>

#include "json/text.hpp"
#include "src/audio/speech/sha256_stream.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/files/writes/new_files.hpp"
#include "src/platform/app_folders.hpp"
#include "src/updates/https_client.hpp"

namespace sorvel::ai_runtime {
namespace fs = std::filesystem;
namespace p = sorvel::persistence;

namespace {

constexpr std::size_t kPiece = 65'536;
constexpr std::uint64_t kStepWithoutTotal = 8'388'608;

std::atomic<bool> model_download_running{false};

fs::path model_path(const fs::path& folder) { return folder / kModelFileName; }
fs::path partial_path(const fs::path& folder) { return folder / (std::string(kModelFileName) + ".part"); }
fs::path digest_path(const fs::path& folder) { return folder / (std::string(kModelFileName) + ".sha256"); }

// The models folder is the author's own: a model, partial or digest file placed there as a link
// stands for the file it leads to.
std::optional<struct stat> info_of(const fs::path& path) {
  auto info = p::followed_metadata(path);
  if (!info || !info->has_value()) return std::nullopt;
  return **info;
}

// Deleting removes the name itself (a link, not the file it leads to).
bool name_exists(const fs::path& path) {
  auto info = p::link_metadata(path);
  return info && info->has_value();
}

std::string file_error(const std::string& text) { return "File error: " + text; }

std::optional<std::string> read_small_text(const fs::path& path) {
  auto text = p::read_file_if_present(path, p::FileKind::Settings, p::Links::Follow);
  if (!text || !text->has_value() || !json::is_valid_utf8(**text)) return std::nullopt;
  std::string_view s = **text;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<std::uint64_t> parse_count(std::string_view text) {
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// The whole size in "bytes a-b/N" or "bytes */N"; none when the server did not say.
std::optional<std::uint64_t> content_range_total(const updates::HttpsResponseHead& head) {
  auto it = head.headers.find("content-range");
  if (it == head.headers.end()) return std::nullopt;
  const auto slash = it->second.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return parse_count(std::string_view(it->second).substr(slash + 1));
}

std::optional<std::uint64_t> content_length(const updates::HttpsResponseHead& head) {
  auto it = head.headers.find("content-length");
  if (it == head.headers.end()) return std::nullopt;
  return parse_count(it->second);
}

}  // namespace

// Sends an event when the step (percent, or 8 MiB without a total) moves, and at the end.
void emit_download_progress(DownloadProgressSteps& steps, const DownloadProgress& sink, std::uint64_t downloaded,
                            std::optional<std::uint64_t> total) {
  const std::uint64_t step = total && *total ? downloaded * 100 / *total : downloaded / kStepWithoutTotal;
  if (steps.last && *steps.last == step && !(total && downloaded == *total)) return;
  steps.last = step;
  if (sink) sink(downloaded, total);
}

namespace {

// Digest, then the move: the model name only ever holds a file of the announced size.
Result<void> finish_model_download(const fs::path& folder, std::optional<std::uint64_t> announced) {
  const fs::path partial = partial_path(folder);
  auto info = info_of(partial);
  if (!info) return make_error(file_error(p::os_error_text(ENOENT)));
  const auto size = static_cast<std::uint64_t>(info->st_size);
  std::string error;
  const std::string digest = sha256_file_hex(partial, &error);
  if (!error.empty()) return make_error(file_error(error));
  if (!announced || *announced != size) {
    return make_error(
        "The download server did not confirm the model's size, so Sorvel cannot tell whether it arrived "
        "whole. "
        "Nothing was installed; run the download again to resume.");
  }
  if (auto ok = p::write_file_atomically(digest_path(folder), digest); !ok)
    return make_error(file_error(ok.error()));
  if (::rename(partial.c_str(), model_path(folder).c_str()) != 0)
    return make_error(file_error(p::os_error_text(errno)));
  (void)p::sync_folder(folder);
  return {};
}

}  // namespace

namespace j = sorvel::json;
SORVEL_JSON_RECORD_TABLE(AiModelStatus, "AiModelStatus", j::RecordOptions{},
                         j::field<&AiModelStatus::present>("present"), j::field<&AiModelStatus::path>("path"),
                         j::field<&AiModelStatus::bytes>("bytes"),
                         j::field<&AiModelStatus::partial_bytes>("partialBytes"),
                         j::field<&AiModelStatus::expected_sha>("expectedSha", j::optional,
                                                                j::null_when_absent),
                         j::field<&AiModelStatus::actual_sha>("actualSha", j::optional, j::null_when_absent),
                         j::field<&AiModelStatus::sha_verified>("shaVerified"));
SORVEL_JSON_RECORD_TABLE(AiModelDownloadProgress, "AiModelDownloadProgress", j::RecordOptions{},
                         j::field<&AiModelDownloadProgress::downloaded_bytes>("downloadedBytes"),
                         j::field<&AiModelDownloadProgress::total_bytes>("totalBytes", j::optional,
                                                                         j::null_when_absent));

Result<fs::path> models_folder() {
  auto home = platform::home_folder();
  if (!home) return make_error("Could not determine your home directory.");
  return *home / ".sorvel" / "models";
}

std::string sha256_file_hex(const fs::path& path, std::string* error) {
  auto opened = p::open_for_reading(path, p::Links::Follow, UINT64_MAX);
  if (opened.problem != p::OpenProblem::None) {
    *error = p::open_problem_text(path, opened.problem, opened.error, p::FileKind::Asset);
    return {};
  }
  audio::Sha256Stream digest;
  std::vector<std::uint8_t> piece(kPiece);
  for (;;) {
    const ssize_t got = ::read(opened.file.fd(), piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = p::os_error_text(errno);
      return {};
    }
    if (got == 0) break;
    digest.add({piece.data(), static_cast<std::size_t>(got)});
  }
  return digest.hex();
}

AiModelStatus model_file_status(const fs::path& folder) {
  AiModelStatus status;
  status.path = p::path_display_text(model_path(folder));
  if (auto partial = info_of(partial_path(folder)); partial && !S_ISDIR(partial->st_mode))
    status.partial_bytes = static_cast<std::uint64_t>(partial->st_size);
  auto model = info_of(model_path(folder));
  if (!model || S_ISDIR(model->st_mode)) return status;
  status.present = true;
  status.bytes = static_cast<std::uint64_t>(model->st_size);
  status.actual_sha = read_small_text(digest_path(folder));
  return status;
}

Result<AiModelStatus> download_model_file(const fs::path& folder, const ModelSource& source,
                                          const DownloadProgress& progress) {
  // A model file is there: nothing is fetched or checked.
  if (AiModelStatus status = model_file_status(folder); status.present) return status;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return make_error(file_error(p::os_error_text(ec.value())));
  std::uint64_t offset = 0;
  if (auto partial = info_of(partial_path(folder)); partial && !S_ISDIR(partial->st_mode))
    offset = static_cast<std::uint64_t>(partial->st_size);

  updates::HttpsRequest request;
  request.url = source.host + kModelPath;
  request.connect_timeout = std::chrono::seconds(30);
  request.total_timeout = std::chrono::seconds(0);
  // No command can stop this download, and it holds the one-download flag until it ends: a
  // server that sends nothing for two minutes is given up, so the author can try again.
  request.stall_timeout = std::chrono::seconds(120);
  request.ca_file = source.ca_file;
  if (offset > 0) request.headers.emplace_back("Range", "bytes=" + std::to_string(offset) + "-");

  // The partial file is opened once the request has gone out and the server has answered.
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{-1};

  DownloadProgressSteps steps;
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;
  long status = 0;
  std::optional<std::string> stopped;
  updates::HttpsCallbacks callbacks;
  callbacks.on_head = [&](const updates::HttpsResponseHead& head) -> std::optional<std::string> {
    status = head.status;
    if (closer.fd < 0) {
      auto opened = p::open_download_file(partial_path(folder));
      if (!opened) {
        stopped = file_error(opened.error());
        return stopped;
      }
      closer.fd = *opened;
    }
    if (status == 200) {
      if (::ftruncate(closer.fd, 0) != 0 || ::lseek(closer.fd, 0, SEEK_SET) < 0)
        stopped = file_error(p::os_error_text(errno));
      total = content_length(head);
    } else if (status == 206) {
      if (::lseek(closer.fd, 0, SEEK_END) < 0) stopped = file_error(p::os_error_text(errno));
      downloaded = offset;
      if (auto length = content_length(head)) total = offset + *length;
      if (auto whole = content_range_total(head)) total = whole;
    } else if (status == 416) {
      total = content_range_total(head);
      return std::string();  // nothing beyond the offset: no body to read
    } else {
      stopped = "The download server replied with an unexpected status (" + std::to_string(status) + ").";
    }
    if (!stopped) emit_download_progress(steps, progress, downloaded, total);
    return stopped;
  };
  callbacks.on_chunk = [&](std::span<const std::uint8_t> chunk) {
    if (stopped) return;
    if (auto ok = p::write_all(closer.fd, {reinterpret_cast<const char*>(chunk.data()), chunk.size()}); !ok) {
      stopped = file_error(ok.error());
      return;
    }
    downloaded += chunk.size();
    emit_download_progress(steps, progress, downloaded, total);
  };
  callbacks.should_stop = [&] { return stopped; };
  auto head = updates::https_get(request, callbacks);
  if (stopped) return make_error(*stopped);
  if (status != 416) {
    // A body cut short of the announced size is a dropped connection, whatever the client calls it.
    const bool short_body = total && downloaded < *total;
    if (!head && !short_body) return make_error("Download failed: " + head.error());
    if (::fsync(closer.fd) != 0) return make_error(file_error(p::os_error_text(errno)));
    if (short_body)
      return make_error("The connection dropped before the download finished (" + std::to_string(downloaded) +
                        " of " + std::to_string(*total) +
                        " bytes). Run the download again to resume from where it stopped.");
  }
  if (closer.fd >= 0) ::close(std::exchange(closer.fd, -1));
  if (auto finished = finish_model_download(folder, total); !finished)
    return std::move(finished).take_error();
  return model_file_status(folder);
}

Result<AiModelStatus> delete_model_files(const fs::path& folder) {
  for (const fs::path& path : {model_path(folder), partial_path(folder), digest_path(folder)}) {
    if (!name_exists(path)) continue;
    if (::unlink(path.c_str()) != 0) return make_error(file_error(p::os_error_text(errno)));
  }
  return model_file_status(folder);
}

bool claim_model_download() {
  bool expected = false;
  return model_download_running.compare_exchange_strong(expected, true);
}

void release_model_download() { model_download_running.exchange(false); }

}  // namespace sorvel::ai_runtime
