/*
 * Verifies the speech model on disk and installs it when it is missing or wrong. install first
 * tries load_speech_model; when that fails it downloads to a temporary file in the same folder,
 * counting and hashing the bytes as they arrive, and then swaps the file in by rename. The job's
 * control goes along the whole way: the read loop and the download ask it for cancellation, and
 * the download writes its progress there. install_speech_pack turns the result into the end of the
 * job.
 */
#include "src/audio/speech/speech_model_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>

#include "src/audio/speech/sha256_stream.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/new_files.hpp"
#include "src/platform/app_folders.hpp"
#include "src/updates/https_client.hpp"

namespace sorvel::audio {
namespace fs = std::filesystem;
namespace p = sorvel::persistence;

namespace {

constexpr std::size_t kBlock = 65'536;

Error fail(std::string_view text) { return make_error(std::string(text)); }

std::optional<struct stat> link_info(const fs::path& path) {
  auto info = p::link_metadata(path);
  if (!info || !info->has_value()) return std::nullopt;
  return **info;
}

// Removes the download's file on every way out, unless it was moved into place.
struct TemporaryFile {
  fs::path path;
  int fd = -1;
  bool kept = false;
  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!kept && !path.empty()) ::unlink(path.c_str());
  }
};

// A header's decimal count ("0147951465" is the same length as "147951465"); none when it is not one.
std::optional<std::uint64_t> header_count(std::string_view text) {
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars takes no sign or leading space, and stopping early or overflowing also gives none,
  // so "+12" and "12 " are refused while "012" is 12.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

Result<void> download_into(TemporaryFile& temp, SpeechJobControl& control, const SpeechModelSource& source) {
  const SpeechModelCheck& check = source.check;
  updates::HttpsRequest request;
  request.url = source.url;
  request.connect_timeout = std::chrono::seconds(15);
  request.total_timeout = std::chrono::seconds(600);
  request.stall_timeout = std::chrono::seconds(0);
  request.ca_file = source.certificate_file;

  // The first reason to stop, shared by the callbacks. Once it is set, later chunks are ignored,
  // and the caller gets it instead of the client's own error.
  std::optional<std::string> stopped;
  std::uint64_t received = 0;
  Sha256Stream digest;
  updates::HttpsCallbacks callbacks;
  callbacks.on_head = [&](const updates::HttpsResponseHead& head) -> std::optional<std::string> {
    bool fits = head.status >= 200 && head.status <= 299;
    // A response without the header passes here, since the received bytes are counted anyway; an
    // unreadable count matches no size and is refused.
    if (auto length = head.headers.find("content-length"); fits && length != head.headers.end())
      fits = header_count(length->second) == check.bytes;
    if (!fits) stopped = std::string(kSpeechPackUnexpected);
    return stopped;
  };
  callbacks.on_chunk = [&](std::span<const std::uint8_t> chunk) {
    if (stopped) return;
    if (is_speech_job_cancelled(control)) {
      stopped = std::string(kSpeechCancelledText);
      return;
    }
    received += chunk.size();
    if (received > check.bytes) {
      stopped = std::string(kSpeechPackUnexpected);
      return;
    }
    digest.add(chunk);
    auto written = p::write_all(temp.fd, {reinterpret_cast<const char*>(chunk.data()), chunk.size()});
    if (!written) {
      stopped = written.error();
      return;
    }
    // Tops out at 99, because 100 is kept for the file in its final place: 500 of 1000 bytes gives
    // 49500 / 1000 = 49.
    control.progress = static_cast<std::uint8_t>(received * 99 / check.bytes);
  };
  callbacks.should_stop = [&]() -> std::optional<std::string> {
    if (!stopped && is_speech_job_cancelled(control)) stopped = std::string(kSpeechCancelledText);
    return stopped;
  };
  updates::HttpsFailure failure = updates::HttpsFailure::None;
  auto head = updates::https_get(request, callbacks, &failure);
  if (stopped) return make_error(*stopped);
  // A client that could not be made ready says why in its own words; the connection is not to blame.
  if (!head && failure == updates::HttpsFailure::Setup) return std::move(head).take_error();
  if (!head) return fail(kSpeechPackUnreachable);
  // A transfer that ended early shows in the count; the digest is closed only when the count is
  // right.
  if (received != check.bytes || digest.hex() != check.sha256) return fail(kSpeechPackDownloadDamaged);
  return {};
}

Result<void> install(const fs::path& folder, SpeechJobControl& control, const SpeechModelSource& source) {
  const SpeechModelCheck& check = source.check;
  if (is_speech_job_cancelled(control)) return fail(kSpeechCancelledText);
  // A pack that already verifies ends the install without a download. The error is dropped here,
  // and as a cancelled check fails too, cancellation has to be asked about again before going on.
  if (load_speech_model(folder, control, check)) return {};
  if (is_speech_job_cancelled(control)) return fail(kSpeechCancelledText);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return make_error(p::os_error_text(ec.value()));
  if (auto ok = check_speech_pack_dir(folder); !ok) return ok;

  TemporaryFile temp;
  // Placed in the target folder because rename cannot cross file systems; the fresh id keeps it
  // apart from the files of other runs.
  const fs::path temp_path = folder / (".download-" + p::new_uuid_v4() + ".part");
  auto fd = p::create_new_file(temp_path);
  if (!fd) return make_error(fd.error());
  temp.path = temp_path;
  temp.fd = *fd;
  if (auto downloaded = download_into(temp, control, source); !downloaded) return downloaded;
  // The last look at cancellation: a job cancelled after this still gets its file installed,
  // though finish_speech_job records it as cancelled.
  if (is_speech_job_cancelled(control)) return fail(kSpeechCancelledText);
  // The bytes are flushed before the rename, so that after a crash the final name does not stand
  // for unwritten data.
  if (::fsync(temp.fd) != 0) return make_error(p::os_error_text(errno));
  ::close(std::exchange(temp.fd, -1));

  // Only a file that passed both checks takes the name; whatever held it is kept aside.
  const fs::path final_path = folder / kSpeechModelFile;
  const fs::path aside = folder / ("invalid-" + p::new_uuid_v4() + ".bin");
  const bool moved_aside = link_info(final_path).has_value();
  if (moved_aside && ::rename(final_path.c_str(), aside.c_str()) != 0)
    return make_error(p::os_error_text(errno));
  if (::rename(temp_path.c_str(), final_path.c_str()) != 0) {
    // Kept before the rename back, which may overwrite errno.
    const int error = errno;
    if (moved_aside) (void)::rename(aside.c_str(), final_path.c_str());
    return make_error(p::os_error_text(error));
  }
  temp.kept = true;
  (void)p::sync_folder(folder);
  control.progress = 100;
  return {};
}

}  // namespace

Result<fs::path> speech_pack_dir() {
  auto home = platform::home_folder();
  if (!home) return fail(kSpeechFolderUnavailable);
  return *home / ".sorvel" / "speech";
}

Result<void> check_speech_pack_dir(const fs::path& folder) {
  auto info = link_info(folder);
  if (!info) return fail(kSpeechPackMissing);
  if (!S_ISDIR(info->st_mode)) return fail(kSpeechFolderNotLocal);
  return {};
}

Result<std::vector<std::uint8_t>> load_speech_model(const fs::path& folder, SpeechJobControl& control,
                                                    const SpeechModelCheck& check) {
  if (auto ok = check_speech_pack_dir(folder); !ok) return std::move(ok).take_error();
  const fs::path path = folder / kSpeechModelFile;
  auto info = link_info(path);
  if (!info) return fail(kSpeechPackMissing);
  // The size is compared first, which spares reading and hashing a file that cannot match.
  if (!S_ISREG(info->st_mode) || static_cast<std::uint64_t>(info->st_size) != check.bytes)
    return fail(kSpeechPackIncomplete);
  auto opened = p::open_for_reading(path, p::Links::Refuse, UINT64_MAX);
  if (opened.problem != p::OpenProblem::None)
    return make_error(opened.problem == p::OpenProblem::System || opened.problem == p::OpenProblem::Missing
                          ? p::os_error_text(opened.error)
                          : std::string(kSpeechPackIncomplete));
  // One byte more than expected is asked for, so a file that grew since it was measured shows.
  const std::uint64_t limit = check.bytes + 1;
  std::vector<std::uint8_t> model;
  model.reserve(check.bytes);
  Sha256Stream digest;
  std::uint8_t block[kBlock];
  // For 100000 expected bytes the limit is 100001: with full reads the loop asks for 65536, then
  // 34465 (and gets 34464), then 1 (and gets 0, the end). A longer file fills the limit and fails
  // the size check below.
  while (model.size() < limit) {
    if (is_speech_job_cancelled(control)) return fail(kSpeechCancelledText);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, limit - model.size()));
    const ssize_t got = ::read(opened.file.fd(), block, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_error(p::os_error_text(errno));
    }
    if (got == 0) break;
    digest.add({block, static_cast<std::size_t>(got)});
    model.insert(model.end(), block, block + got);
  }
  if (model.size() != check.bytes || digest.hex() != check.sha256) return fail(kSpeechPackDamaged);
  return model;
}

SpeechPackStatus read_speech_pack_status(bool enabled, const SpeechModelCheck& check) {
  SpeechPackStatus status;
  status.enabled = enabled;
  if (auto folder = speech_pack_dir()) {
    // A control of its own lets the file be verified without a speech job; a failure of whatever
    // kind reads as not ready.
    SpeechJobControl own;
    status.ready = static_cast<bool>(load_speech_model(*folder, own, check));
  }
  return status;
}

namespace j = sorvel::json;
SORVEL_JSON_RECORD_TABLE(SpeechPackStatus, "SpeechPackStatus", j::RecordOptions{},
                         j::field<&SpeechPackStatus::supported>("supported"),
                         j::field<&SpeechPackStatus::enabled>("enabled"),
                         j::field<&SpeechPackStatus::ready>("ready"),
                         j::field<&SpeechPackStatus::bytes>("bytes"));

// Both success and failure end the job; without that it would stay "running" and block the next
// start.
void install_speech_pack(const fs::path& folder, const std::string& id, const SpeechJobHandle& control,
                         const SpeechModelSource& source) {
  auto installed = install(folder, *control, source);
  if (!installed) {
    finish_speech_job(id, make_error(installed.error()));
    return;
  }
  finish_speech_job(id, std::optional<SpeechTranscript>{});
}

}  // namespace sorvel::audio
