#include "src/persistence/backup_store/backup_store.hpp"

#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "json/text.hpp"
#include "src/persistence/backup_store/backup_ledger.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/manifest_stream.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/shelf/shelf_reads.hpp"
#include "src/persistence/snapshots/backup_entries.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;
namespace j = sorvel::json;
using namespace std::chrono;

SORVEL_JSON_RECORD_TABLE(BackupListing, "BackupEntry", j::RecordOptions{},
                         j::field<&BackupListing::folder>("folder"),
                         j::field<&BackupListing::taken_at>("takenAt"),
                         j::field<&BackupListing::bytes>("bytes"));
SORVEL_JSON_RECORD_TABLE(BackupStatus, "BackupStatus", j::RecordOptions{},
                         j::field<&BackupStatus::last_backup_at>("lastBackupAt"),
                         j::field<&BackupStatus::unreachable_since>("unreachableSince"),
                         j::field<&BackupStatus::keep_per_book>("keepPerBook"),
                         j::field<&BackupStatus::count>("count"));

namespace {

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

ProjectError io_error(int error) { return ProjectError::io(os_error_text(error)); }

// A hidden sibling name for work in progress: ".sorvel-<6 letters and digits><suffix>".
std::string hidden_name(std::string_view suffix) {
  std::string random;
  for (char c : new_uuid_v4()) {
    if (c != '-') random.push_back(c);
    if (random.size() == 6) break;
  }
  return ".sorvel-" + random + std::string(suffix);
}

bool is_plain_folder(const FolderEntry& entry) { return entry.type == EntryType::Folder; }

// Path `inner` is `outer` or lies inside it, compared component by component.
bool starts_with_path(const fs::path& inner, const fs::path& outer) {
  auto a = inner.begin();
  for (auto b = outer.begin(); b != outer.end(); ++b, ++a) {
    if (b->empty()) continue;
    if (a == inner.end() || *a != *b) return false;
  }
  return true;
}

std::uint64_t backup_size(const fs::path& root) {
  std::uint64_t total = 0;
  std::vector<fs::path> stack{root};
  while (!stack.empty()) {
    const fs::path folder = stack.back();
    stack.pop_back();
    auto entries = list_folder(folder);
    if (!entries) continue;
    for (const FolderEntry& entry : *entries) {
      const fs::path path = folder / entry.name;
      if (!is_plain_folder(entry)) {
        if (entry.type == EntryType::Link) {
          if (auto info = link_metadata(path); info && info->has_value()) total += (*info)->st_size;
        } else {
          total += entry.size;
        }
      } else if (!is_dated_backup(path)) {
        stack.push_back(path);
      }
    }
  }
  return total;
}

std::optional<BackupListing> read_backup_entry(std::string_view slug,
                                               std::optional<std::string_view> project_id,
                                               const fs::path& folder, const std::string& name) {
  auto backup = backup_entry_from_dir_entry(folder);
  if (!backup || backup->name != slug) return std::nullopt;
  if (project_id && folder_project_id(folder) != *project_id) return std::nullopt;
  return BackupListing{name, std::move(backup->time), backup_size(folder)};
}

ProjectStatus copy_project_tree(const fs::path& source, const fs::path& destination) {
  if (auto made = make_folders(destination); !made) return ProjectError::io(made.error());
  auto entries = list_folder(source);
  if (!entries) return ProjectError::io(entries.error());
  for (const FolderEntry& entry : *entries) {
    const std::string& name = entry.name;
    if (ends_with(name, ".tmp") || ends_with(name, ".partial")) continue;
    // A backup folder's record of its backups names folders a copy never holds.
    if (name == kBackupLedgerFile) continue;
    const fs::path from = source / name;
    const fs::path to = destination / name;
    if (is_plain_folder(entry)) {
      if (is_dated_backup(from)) continue;
      if (auto copied = copy_project_tree(from, to); !copied) return copied;
    } else if (entry.type == EntryType::File) {
      if (auto copied = copy_file_streamed_new(from, to, CopyAttributes::ModeAndTimes); !copied)
        return ProjectError::io(copied.error());
    } else {
      // Anything else is copied as a file: a link gives the content of the file it leads to. A
      // link to a folder or to nothing, and a FIFO, socket or device (never opened, so the copy
      // cannot hang on it), stop the copy with the reason.
      auto target = canonical_path(from);
      if (!target) return ProjectError::io(path_display_text(from) + ": " + target.error());
      struct stat info {};
      if (::stat(target->c_str(), &info) != 0)
        return ProjectError::io(path_display_text(from) + ": " + os_error_text(errno));
      if (!S_ISREG(info.st_mode))
        return ProjectError::io(path_display_text(from) + ": " +
                                os_error_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
      if (auto copied = copy_file_streamed_new(*target, to, CopyAttributes::ModeAndTimes); !copied)
        return ProjectError::io(copied.error());
    }
  }
  return project_ok();
}

// The copy appears under `destination` whole, by one rename, or not at all.
ProjectStatus copy_to_new_folder(const fs::path& source, const fs::path& destination) {
  auto parent = parent_of(destination);
  if (!parent) return ProjectError::invalid_manifest("Choose a folder for the copy.");
  auto there = link_metadata(destination);
  if (!there) return ProjectError::io(there.error());
  if (there->has_value())
    return ProjectError::invalid_manifest("A copy already exists at " + path_display_text(destination) + ".");
  // A ".partial" copy that an ended process left beside it stays: it is never listed or copied,
  // and the author may still want what it holds.
  fs::path partial;
  for (int attempt = 0;; ++attempt) {
    partial = *parent / hidden_name(".partial");
    if (::mkdir(partial.c_str(), 0755) == 0) break;
    if (errno != EEXIST || attempt > 20) return io_error(errno);
  }
  auto fail = [&](ProjectError error) -> ProjectStatus {
    std::error_code ec;
    fs::remove_all(partial, ec);
    return error;
  };
  if (auto copied = copy_project_tree(source, partial); !copied) return fail(copied.error());
  storage_step("backup:copied");
  if (rename_without_replacing(partial, destination) != 0) return fail(io_error(errno));
  (void)sync_folder(*parent);
  storage_step("backup:renamed");
  return project_ok();
}

void remove_leftover_prunings(const fs::path& target) {
  auto entries = list_folder(target);
  if (!entries) return;
  for (const FolderEntry& entry : *entries) {
    if (is_plain_folder(entry) && entry.name.rfind(".sorvel-", 0) == 0 && ends_with(entry.name, ".pruning")) {
      std::error_code ec;
      fs::remove_all(target / entry.name, ec);
    }
  }
}

}  // namespace

std::string backup_slug(std::string_view name) {
  std::string out;
  bool separated = false;
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())));
  for (std::int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    const bool alnum =
        u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    if (alnum) {
      icu::UnicodeString one(c);
      one.toLower(icu::Locale::getRoot()).toUTF8String(out);
      separated = false;
    } else {
      if (!out.empty() && !separated) out.push_back('-');
      separated = true;
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "book" : out;
}

std::optional<std::string> backup_stamp(std::string_view now) {
  auto instant = parse_rfc3339(now);
  if (!instant) return std::nullopt;
  std::string text(now);
  const bool utc = ends_with(text, "Z") || ends_with(text, "z") || ends_with(text, "+00:00");
  if (!utc || text.size() < 19 || text[10] != 'T') {
    // Written again in UTC, with the fraction's digits kept to the nanosecond.
    std::string formatted = format_timestamp(*instant);
    text = formatted.substr(0, formatted.size() - 6) + "Z";
  } else if (ends_with(text, "z")) {
    text.back() = 'Z';
  } else if (ends_with(text, "+00:00")) {
    text = text.substr(0, text.size() - 6) + "Z";
  }
  for (char& c : text) {
    if (c == ':') c = '-';
  }
  return text;
}

bool is_dated_backup(const fs::path& folder) {
  const std::string name = last_component(folder);
  if (!json::is_valid_utf8(name)) return false;
  auto parsed = parse_timestamped_name(name);
  if (!parsed) return false;
  // Only a manifest that opens and reads counts; what it holds is not looked at.
  const fs::path manifest_path = folder / "manifest.json";
  if (OpenOutcome opened = open_for_reading(manifest_path, Links::Follow, size_cap(FileKind::Manifest));
      opened.problem == OpenProblem::None && read_project_manifest_stream(opened.file, manifest_path))
    return true;
  // A folder of the same dated form where the backup's copy of its own project folder would be.
  auto parent = parent_of(folder);
  if (!parent) return false;
  fs::path relative;
  fs::path ancestor = *parent;
  for (;;) {
    auto entries = list_folder(folder / relative);
    if (entries) {
      for (const FolderEntry& entry : *entries) {
        if (!is_plain_folder(entry)) continue;
        auto inner = parse_timestamped_name(entry.name);
        if (inner && inner->name == parsed->name) return true;
      }
    }
    auto up = parent_of(ancestor);
    if (!up || *up == ancestor) break;
    relative = fs::path(last_component(ancestor)) / relative;
    ancestor = *up;
  }
  return false;
}

std::optional<std::string> folder_project_id(const fs::path& folder) {
  const fs::path manifest_path = folder / "manifest.json";
  OpenOutcome opened = open_for_reading(manifest_path, Links::Follow, size_cap(FileKind::Manifest));
  if (opened.problem != OpenProblem::None) return std::nullopt;
  auto manifest = read_project_manifest_stream(opened.file, manifest_path);
  if (!manifest) return std::nullopt;
  return std::move(manifest->project_id);
}

std::vector<BackupListing> list_backups(const fs::path& target, std::string_view book_name,
                                        std::optional<std::string_view> project_id) {
  const std::string slug = backup_slug(book_name);
  std::vector<BackupListing> list;
  auto entries = list_folder(target);
  if (!entries) return list;
  for (const FolderEntry& entry : *entries) {
    if (!is_plain_folder(entry)) continue;
    if (auto found = read_backup_entry(slug, project_id, target / entry.name, entry.name))
      list.push_back(std::move(*found));
  }
  // Newest first by instant; equal instants keep the listing order.
  std::stable_sort(list.begin(), list.end(), [](const BackupListing& a, const BackupListing& b) {
    auto ta = parse_rfc3339(a.taken_at);
    auto tb = parse_rfc3339(b.taken_at);
    if (ta && tb) return *ta > *tb;
    return a.taken_at > b.taken_at;
  });
  return list;
}

BackupStatus backup_status_for_book(const fs::path& target, std::string_view book_name, std::string_view now,
                                    std::optional<std::string_view> project_id) {
  BackupStatus status;
  auto there = followed_metadata(target);
  if (!there || !there->has_value()) {
    status.unreachable_since = std::string(now);
    return status;
  }
  auto list = list_backups(target, book_name, project_id);
  status.count = list.size();
  if (!list.empty()) status.last_backup_at = list.front().taken_at;
  return status;
}

void prune_backups(const fs::path& target, std::string_view book_name, const fs::path& project) {
  remove_leftover_prunings(target);
  // A project whose manifest does not read prunes nothing: it cannot tell its backups from those
  // of another book of its title.
  const std::optional<std::string> id = folder_project_id(project);
  if (!id) return;
  auto list = list_backups(target, book_name, *id);
  const std::set<std::string> own = recorded_backups(target);
  std::set<std::string> pruned;
  std::size_t kept = 0;
  for (const auto& entry : list) {
    const fs::path candidate = target / entry.folder;
    // A folder that only looks like a backup (the author's own, manifest and all) is kept and
    // takes none of the places: only what the store can tell it made is counted or deleted.
    if (!own.contains(entry.folder) && !holds_earlier_store_marker(candidate)) continue;
    if (kept < kBackupsKeptPerBook) {
      ++kept;
      continue;
    }
    if (starts_with_path(project, candidate)) continue;
    const fs::path going = target / hidden_name(".pruning");
    if (rename_without_replacing(candidate, going) != 0) continue;
    pruned.insert(entry.folder);
    storage_step("backup:prune-moved");
    std::error_code ec;
    fs::remove_all(going, ec);
    storage_step("backup:pruned");
  }
  if (!pruned.empty()) (void)update_backup_ledger(target, {}, pruned);
}

ProjectResult<std::vector<BackupListing>> run_backup(const fs::path& project, const fs::path& target,
                                                     std::string_view book_name, std::string_view now) {
  if (auto there = followed_metadata(project); !there || !there->has_value())
    return ProjectError::not_found("There is no project at " + path_display_text(project));
  if (auto there = followed_metadata(target); !there || !there->has_value())
    return ProjectError::not_found("The backup folder is not there: " + path_display_text(target));
  auto stamp = backup_stamp(now);
  if (!stamp) return ProjectError::invalid_manifest("The backup date is invalid.");
  const std::string name = backup_slug(book_name) + "-" + *stamp;
  auto canonical_project = canonical_path(project);
  if (!canonical_project) return ProjectError::io(canonical_project.error());
  auto canonical_target = canonical_path(target);
  if (!canonical_target) return ProjectError::io(canonical_target.error());
  for (fs::path at = *canonical_target;;) {
    if (is_dated_backup(at))
      return ProjectError::invalid_manifest("[backup-inside-copy] Choose a folder outside the dated backup.");
    auto up = parent_of(at);
    if (!up || *up == at || up->empty()) break;
    at = *up;
  }
  {
    // The project is read under the storage lock, so a save of this program never lands halfway
    // through the copy.
    auto lock = storage_lock();
    // Recorded before it takes its name, so that a backup cut short after the rename is still
    // the store's own; a backup the ledger cannot take stays whole, it is only never pruned.
    const bool recorded = recorded_backups(*canonical_target).contains(name);
    (void)update_backup_ledger(*canonical_target, {name}, {});
    if (auto copied = copy_to_new_folder(*canonical_project, *canonical_target / name); !copied) {
      // A folder already under that name keeps the record it had.
      if (!recorded) (void)update_backup_ledger(*canonical_target, {}, {name});
      return copied.error();
    }
  }
  prune_backups(*canonical_target, book_name, *canonical_project);
  const std::optional<std::string> id = folder_project_id(*canonical_project);
  return list_backups(*canonical_target, book_name, id ? std::optional<std::string_view>(*id) : std::nullopt);
}

namespace {

// "C:" and the like: a name another system reads as a drive, never one folder of the target.
bool has_drive_prefix(const std::string& name) {
  return name.size() >= 2 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
         name[1] == ':';
}

}  // namespace

ProjectResult<fs::path> resolve_backup_folder(const fs::path& target, std::string_view folder) {
  const std::string name(folder);
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
      has_drive_prefix(name) || name.find('\0') != std::string::npos || !json::is_valid_utf8(name))
    return ProjectError::invalid_manifest("That backup name is not valid.");
  const fs::path path = target / name;
  // Looked up through links: a link left pointing nowhere is no backup.
  auto there = followed_metadata(path);
  if (!there || !there->has_value())
    return ProjectError::not_found("That backup is no longer in the folder.");
  return path;
}

ProjectResult<fs::path> restore_backup_copy(const fs::path& target, std::string_view folder,
                                            const fs::path& destination) {
  auto backup = resolve_backup_folder(target, folder);
  if (!backup) return backup.error();
  // Only a target whose metadata reads (links followed) stops the restore here; a link pointing
  // nowhere, or a target whose look-up fails, goes on, and the copy refuses to land on it.
  if (auto there = followed_metadata(destination); there && there->has_value())
    return ProjectError::invalid_manifest("There is already something at " + path_display_text(destination) +
                                          ". Restoring never writes over a book you still have.");
  auto parent = parent_of(destination);
  if (!parent || parent->empty())
    return ProjectError::invalid_manifest("Choose a folder for the restored book.");
  auto canonical_backup = canonical_path(*backup);
  if (!canonical_backup) return ProjectError::io(canonical_backup.error());
  for (fs::path at = *parent;;) {
    auto there = link_metadata(at);
    if (!there) return ProjectError::io(there.error());
    if (there->has_value()) {
      auto canonical = canonical_path(at);
      if (!canonical) return ProjectError::io(canonical.error());
      if (starts_with_path(*canonical, *canonical_backup))
        return ProjectError::invalid_manifest("Choose a restore location outside the dated backup.");
      break;
    }
    auto up = parent_of(at);
    if (!up || *up == at) break;
    at = *up;
  }
  if (auto made = make_folders(*parent); !made) return ProjectError::io(made.error());
  if (auto copied = copy_to_new_folder(*canonical_backup, destination); !copied) return copied.error();
  return destination;
}

ProjectResult<model::Book> read_backup_book(const fs::path& target, std::string_view folder) {
  auto backup = resolve_backup_folder(target, folder);
  if (!backup) return backup.error();
  auto loaded = load_project(*backup);
  if (!loaded) return loaded.error();
  return std::move(loaded->book);
}

}  // namespace sorvel::persistence
