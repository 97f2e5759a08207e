/*
 * Keeps the ambient player's volume, mute and repeat settings in one small JSON file guarded by a
 * revision number. A save reads the stored record, compares revisions, builds the next record,
 * checks it and writes it, all under one mutex, so of two saves that saw the same revision only
 * the first succeeds.
 */
#include "src/persistence/ambient/ambient_preferences.hpp"

#include <cmath>
#include <mutex>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxRevision = 9'007'199'254'740'989;  // 2^53 - 3
constexpr std::uint64_t kFileLimit = 4096;

// Serves only the preferences file; always taken before the storage lock.
std::mutex ambient_playback_lock;

Result<model::AmbientPreferences> read_ambient_playback_file(const fs::path& path) {
  // The storage lock covers the read alone and is released before parsing.
  Result<std::string> text = make_error("ambient:read");
  {
    auto guard = storage_lock();
    text = read_file(path, FileKind::Settings, Links::Follow);
  }
  if (!text) return make_error("ambient:read");
  auto record = json::read_record<model::AmbientPreferences>(*text);
  if (!record) return make_error("ambient:read");
  return record;
}

}  // namespace

Result<void> validate_ambient_preferences(const model::AmbientPreferences& p) {
  if (p.version != 1) return make_error("ambient:version");
  if (p.revision > kMaxRevision) return make_error("ambient:invalid");
  // NaN compares false with both bounds and would slip through, hence the separate test for a
  // finite number; 0.0 and 1.0 are allowed.
  if (!std::isfinite(p.volume) || p.volume < 0.0 || p.volume > 1.0) return make_error("ambient:invalid");
  return {};
}

// Must not take the playback mutex: the save calls this while holding it, and a std::mutex cannot
// be locked twice by one thread.
Result<model::AmbientPreferences> read_ambient_preferences(const fs::path& data_folder) {
  const fs::path path = data_folder / kAmbientPlaybackFile;
  auto info = followed_metadata(path);
  if (!info) return make_error("ambient:read");
  if (!info->has_value()) return model::AmbientPreferences{};
  if (static_cast<std::uint64_t>((*info)->st_size) > kFileLimit) return make_error("ambient:invalid");
  auto record = read_ambient_playback_file(path);
  if (!record) return record;
  if (auto valid = validate_ambient_preferences(*record); !valid) return std::move(valid).take_error();
  return record;
}

Result<model::AmbientPreferences> save_ambient_preferences(
    const fs::path& data_folder, std::uint64_t expected_revision, double volume, bool muted,
    std::optional<model::AmbientRepeatMode> repeat_mode) {
  std::lock_guard lock(ambient_playback_lock);
  auto current = read_ambient_preferences(data_folder);
  // An unreadable or invalid file refuses the save instead of being replaced.
  if (!current) return current;
  if (expected_revision != current->revision) return make_error("ambient:stale");
  model::AmbientPreferences next;
  // With 7 stored, a caller that saw 7 writes 8, and a second one still holding 7 is stale. At the
  // limit the next revision fails the check below.
  next.revision = current->revision + 1;
  next.volume = volume;
  next.muted = muted;
  // A caller that gives no repeat mode keeps the stored one.
  next.repeat_mode = repeat_mode.value_or(current->repeat_mode);
  if (auto valid = validate_ambient_preferences(next); !valid) return std::move(valid).take_error();
  // Comes after the checks, so a refused save creates no folder.
  if (!make_folders(data_folder)) return make_error("ambient:write");
  if (!write_json_atomically(data_folder / kAmbientPlaybackFile, next)) return make_error("ambient:write");
  return next;
}

}  // namespace sorvel::persistence
