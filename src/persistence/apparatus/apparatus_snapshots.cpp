// Apparatus snapshots.
#include "src/persistence/apparatus/apparatus_snapshots.hpp"

#include "json/text.hpp"
#include "src/persistence/apparatus/apparatus_store.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

// A plain file name ending in ".json.gz": its own last path component, so nothing outside the
// snapshot folder can be named. A backslash is an ordinary character of a file name here.
bool is_apparatus_snapshot_name(std::string_view file) {
  constexpr std::string_view kSuffix = ".json.gz";
  if (file.empty() || !json::is_valid_utf8(file) || file == "." || file == "..") return false;
  if (file.size() < kSuffix.size() || file.substr(file.size() - kSuffix.size()) != kSuffix) return false;
  const std::string name(file);
  return fs::path(name).filename().string() == name;
}

}  // namespace

Result<std::optional<model::SnapshotMeta>> snapshot_apparatus(const fs::path& project,
                                                              std::string_view reason) {
  auto lock = storage_lock();
  auto text = read_whole_file_if_present(project / kApparatusFile, FileKind::Record);
  constexpr const char* kNotRead = "Could not read the saved apparatus, so no snapshot was taken.";
  if (text && !*text) return std::optional<model::SnapshotMeta>();
  // Read as UTF-8 text: bytes that are not UTF-8 could not be read as the apparatus's text.
  if (!text || !json::is_valid_utf8(**text)) return make_error(kNotRead);
  constexpr const char* kNotAnApparatus = "The saved apparatus could not be read, so no snapshot was taken.";
  auto parsed = model::read_apparatus_json(**text);
  if (!parsed) return make_error(kNotAnApparatus);
  const auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  auto meta = write_snapshot(project / kApparatusSnapshotsFolder, **text,
                             parsed->sources.size() + parsed->citations.size(), reason, now);
  if (!meta) return std::move(meta).take_error();
  return std::optional<model::SnapshotMeta>(std::move(meta).value());
}

std::vector<model::SnapshotMeta> list_apparatus_snapshots(const fs::path& project) {
  auto lock = storage_lock();
  const fs::path folder = project / kApparatusSnapshotsFolder;
  // Followed like the snapshots written through it: a linked folder lists what was kept there.
  auto there = followed_metadata(folder);
  if (!there || !there->has_value()) return {};
  return read_snapshot_index(folder);
}

Result<model::ApparatusFile> restore_apparatus_snapshot(const fs::path& project, std::string_view file) {
  auto lock = storage_lock();
  if (!is_apparatus_snapshot_name(file)) return make_error("That snapshot name is not valid.");
  const fs::path path = project / kApparatusSnapshotsFolder / std::string(file);
  if (auto there = followed_metadata(path); !there || !there->has_value())
    return make_error("That snapshot could not be found. It may have been removed.");
  constexpr const char* kDamaged =
      "This snapshot appears to be damaged and cannot be restored. Your current apparatus has not been "
      "changed.";
  auto packed = read_whole_file(path, FileKind::Record);
  if (!packed) return make_error(kDamaged);
  auto text = gunzip_snapshot(*packed);
  if (!text || !json::is_valid_utf8(*text)) return make_error(kDamaged);
  auto parsed = model::read_apparatus_json(*text);
  if (!parsed) return make_error(kDamaged);
  // The apparatus as it is now is kept first. When no snapshot of it can be taken, the restore
  // goes on only where nothing would be lost: a damaged one (which no snapshot keeps) is set
  // aside as a corrupt copy; one that reads, or cannot be read at all, stops the restore.
  if (auto kept = snapshot_apparatus(project, "pre-restore"); !kept) {
    auto current = read_whole_file_if_present(project / kApparatusFile, FileKind::Record);
    const bool damaged =
        current && *current && (!json::is_valid_utf8(**current) || !model::read_apparatus_json(**current));
    if (damaged) {
      if (auto aside = set_damaged_apparatus_aside(project); !aside)
        return make_error(
            std::string("The apparatus was not restored, because the current apparatus is damaged ") +
            "and could not be set aside as " + kCorruptApparatusFile + " (" + aside.error() +
            "). Your current apparatus has not been changed.");
    } else if (!current || *current) {
      return make_error(std::string("The apparatus was not restored, because a safety copy of the current ") +
                        "apparatus could not be kept (" + kept.error() +
                        "). Your current apparatus has not been changed.");
    }
  }
  if (!write_file_atomically(project / kApparatusFile, *text))
    return make_error("The apparatus file could not be written. Check the folder is writable.");
  return parsed;
}

}  // namespace sorvel::persistence
