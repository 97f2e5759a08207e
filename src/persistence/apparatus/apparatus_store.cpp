// The apparatus file's store.
#include "src/persistence/apparatus/apparatus_store.hpp"

#include <cerrno>
#include <string>
#include <unordered_set>

#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {
namespace {

// The name an earlier damaged copy moves to: apparatus.corrupt-2.json, -3, ...
std::string numbered_corrupt_name(int n) { return "apparatus.corrupt-" + std::to_string(n) + ".json"; }

}  // namespace

// An earlier damaged copy already at apparatus.corrupt.json moves first to the lowest free
// numbered name, so that no damaged copy is lost.
Result<void> set_damaged_apparatus_aside(const std::filesystem::path& project) {
  const auto path = project / kApparatusFile;
  const auto aside = project / kCorruptApparatusFile;
  if (auto outside = ensure_output_outside_pending_recovery(path); !outside) return outside;
  std::error_code ec;
  if (std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found) {
    bool kept = false;
    for (int n = 2; n < 100'000 && !kept; ++n) {
      if (rename_without_replacing(aside, project / numbered_corrupt_name(n)) == 0) {
        kept = true;
      } else if (errno != EEXIST) {
        return make_error(os_error_text(errno));
      }
    }
    if (!kept) return make_error(os_error_text(EEXIST));
  }
  if (rename_without_replacing(path, aside) != 0) return make_error(os_error_text(errno));
  return {};
}

model::ApparatusFile load_apparatus_file(const std::filesystem::path& project) {
  auto lock = storage_lock();
  const auto path = project / kApparatusFile;
  // Read whole at any size: Sorvel writes this file with no limit, and a large one read as
  // missing would leave the author's sources out of editing and export.
  auto text = read_whole_file(path, FileKind::Record);
  // Unreadable (or not text at all): work starts from the empty apparatus and nothing is moved.
  if (!text || !json::is_valid_utf8(*text)) return model::default_apparatus();
  auto apparatus = model::read_apparatus_json(*text);
  if (!apparatus) {
    (void)set_damaged_apparatus_aside(project);
    return model::default_apparatus();
  }
  model::upgrade_apparatus_file(*apparatus);
  return std::move(apparatus).value();
}

Result<model::ApparatusFile> peek_apparatus_file(const std::filesystem::path& project) {
  auto text = read_whole_file_if_present(project / kApparatusFile, FileKind::Record);
  if (!text) return make_error(std::string("Could not read ") + kApparatusFile + ": " + text.error());
  if (!*text) return model::default_apparatus();
  auto apparatus = model::read_apparatus_json(**text);
  if (!apparatus)
    return make_error(std::string("Could not read ") + kApparatusFile + ": " + apparatus.error());
  model::upgrade_apparatus_file(*apparatus);
  return apparatus;
}

Result<void> save_apparatus_file(const std::filesystem::path& project,
                                 const model::ApparatusFile& apparatus) {
  auto lock = storage_lock();
  const auto path = project / kApparatusFile;
  // The record itself is written as given: not upgraded, not checked. Only the file it would
  // replace is looked at, and on purpose more closely than a bare overwrite would: a stored file
  // that cannot be read is never written over (it may be a newer release's, or the author's only
  // copy), a damaged one is set aside as apparatus.corrupt.json first, and a file of a newer
  // format version is not saved over, since this build would drop the keys that release added.
  auto stored = read_whole_file_if_present(path, FileKind::Record);
  if (!stored) {
    return make_error(std::string("The apparatus was not saved: ") + kApparatusFile +
                      " could not be read, so it is left as it is: " + stored.error());
  }
  if (*stored) {
    auto on_disk = json::is_valid_utf8(**stored) ? model::read_apparatus_json(**stored)
                                                 : Result<model::ApparatusFile>(make_error("not UTF-8 text"));
    if (on_disk) {
      if (auto newer = model::check_apparatus_version_for_save(on_disk->version); !newer) return newer;
    } else if (auto aside = set_damaged_apparatus_aside(project); !aside) {
      return make_error(std::string("The apparatus was not saved: ") + kApparatusFile +
                        " is damaged and could not be set aside as " + kCorruptApparatusFile + " (" +
                        aside.error() + "), so it is left as it is.");
    }
  }
  if (auto written = write_file_atomically(path, model::write_apparatus_json(apparatus)); !written) {
    return make_error("The apparatus could not be saved: IO error: " + written.error());
  }
  return {};
}

namespace {

// Citation keys compare with ASCII letters folded, as the apparatus has always matched them.
std::string folded_citekey(std::string_view key) {
  std::string out(key);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace

Result<SourcesAdded> update_apparatus_locked(const std::filesystem::path& project,
                                             std::vector<model::Source> imported) {
  auto lock = storage_lock();
  SourcesAdded result{load_apparatus_file(project)};
  auto& sources = result.apparatus.sources;
  // Keys and ids already present, kept in hash sets so that a large import costs time in
  // proportion to its records rather than records times sources.
  std::unordered_set<std::string> keys;
  std::unordered_set<std::string> ids;
  keys.reserve(sources.size() + imported.size());
  ids.reserve(sources.size() + imported.size());
  for (const model::Source& s : sources) {
    keys.insert(folded_citekey(model::utf::trim(s.citekey)));
    ids.insert(s.id);
  }
  for (model::Source& source : imported) {
    const std::string key = folded_citekey(model::utf::trim(source.citekey));
    if (!key.empty() && keys.count(key)) {
      ++result.duplicates;
      continue;
    }
    if (ids.count(source.id)) source.id = new_uuid_v4();
    keys.insert(key);
    ids.insert(source.id);
    sources.push_back(std::move(source));
    ++result.added;
  }
  if (result.added > 0) {
    if (auto saved = save_apparatus_file(project, result.apparatus); !saved)
      return std::move(saved).take_error();
  }
  return result;
}

}  // namespace sorvel::persistence
