#include "src/persistence/world/store/world_file_store.hpp"

#include <string.h>
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <system_error>

#include "json/text.hpp"
#include "model/world/maps/drawn_map_checks.hpp"
#include "src/persistence/branches/branch_base.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/store/saved_world_checks.hpp"
#include "src/persistence/world/store/world_import_transaction.hpp"
#include "src/persistence/world/store/world_origin.hpp"
#include "src/persistence/world/store/world_text_read.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

std::mutex world_save_mutex;
std::atomic<bool> world_save_poisoned{false};

// The World files this process wrote, or read and checked in full, as the system saw them then,
// with the branch record they carry. A stored file with exactly that identity (device, inode,
// size and both change times) is that same file, so the checks of its content need not read
// 30 MB again; any other writer changes the identity and the file is read and checked anew.
// A World only opened is kept too, for its branch record alone: the gate before a write takes
// that record from the opening instead of reading the file a second time, but a save still
// checks such a file in full.
struct CheckedWorld {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  std::optional<model::ExperimentalBranch> record;
  bool checked_in_full = true;
};
std::mutex checked_worlds_mutex;
std::map<std::string, CheckedWorld> checked_worlds;
constexpr std::size_t kCheckedWorldsKept = 16;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

std::optional<struct stat> regular_file_identity(const fs::path& path) {
  auto info = link_metadata(path);
  if (!info || !info->has_value() || !S_ISREG((*info)->st_mode)) return std::nullopt;
  return **info;
}

void forget_checked(const fs::path& world_file) {
  std::lock_guard lock(checked_worlds_mutex);
  checked_worlds.erase(world_file.string());
}

struct stat identity_of(const CheckedWorld& known) {
  struct stat seen {};
  seen.st_dev = known.device;
  seen.st_ino = known.inode;
  seen.st_size = known.size;
  seen.st_mtim = known.modified;
  seen.st_ctim = known.changed;
  return seen;
}

void remember_checked(const fs::path& world_file, const struct stat& st,
                      std::optional<model::ExperimentalBranch> record, bool in_full = true) {
  std::lock_guard lock(checked_worlds_mutex);
  if (!in_full) {
    // An opening never demotes the same file checked in full.
    auto found = checked_worlds.find(world_file.string());
    if (found != checked_worlds.end() && found->second.checked_in_full &&
        same_file(st, identity_of(found->second)))
      return;
  }
  if (checked_worlds.size() >= kCheckedWorldsKept) checked_worlds.clear();
  checked_worlds[world_file.string()] = {st.st_dev,  st.st_ino,         st.st_size, st.st_mtim,
                                         st.st_ctim, std::move(record), in_full};
}

// The branch record of the stored file when it is still the file last written or checked there
// (or, when `opened_will_do`, last opened there).
std::optional<std::optional<model::ExperimentalBranch>> known_record(const fs::path& world_file,
                                                                     bool opened_will_do = false) {
  auto now = regular_file_identity(world_file);
  if (!now) return std::nullopt;
  std::lock_guard lock(checked_worlds_mutex);
  auto found = checked_worlds.find(world_file.string());
  if (found == checked_worlds.end()) return std::nullopt;
  const CheckedWorld& known = found->second;
  if (!known.checked_in_full && !opened_will_do) return std::nullopt;
  if (!same_file(*now, identity_of(known))) return std::nullopt;
  return known.record;
}

// The branch record of a World just read from `bytes`, as the ownership check would read it from
// the same bytes: a text that reads as a World and never names the record has none. A text that
// names it is left to the ownership check.
bool opened_without_branch_record(std::string_view bytes) {
  // memmem skips ahead by the key's length; a search led by the key's first letter stops at
  // every 'e' of the World's texts.
  constexpr std::string_view key = "experimentalBranch";
  return ::memmem(bytes.data(), bytes.size(), key.data(), key.size()) == nullptr;
}

// The checks of the file already on disk: the versions, the parts this release must keep, that
// it reads as a World at all, and its branch record.
Result<std::optional<model::ExperimentalBranch>> check_stored_world(const fs::path& world_file) {
  using Record = std::optional<model::ExperimentalBranch>;
  auto stored = read_stored_world_file(world_file, false);
  if (!stored) return std::move(stored).take_error();
  if (!stored->present) return Record{};
  // The quick road reads only what the checks need; anything it cannot pass goes the full road,
  // which gives the exact refusal.
  if (auto passed = stored_world_passes(stored->bytes)) return std::move(*passed);
  parse_stored_world(*stored);
  // A file that is not a World is kept: it may be the only copy of the author's work.
  const auto kept = [&](const std::string& cause) {
    return make_error("Your world file appears to be damaged, so it was not replaced (" +
                      path_display_text(world_file) + "): " + cause);
  };
  // Text that is not JSON passes the version and parts checks; the ownership check refuses it
  // with the parser's own text.
  if (!stored->value) return make_error(stored->parse_error);
  if (auto versions = check_world_json_versions(*stored->value); !versions)
    return std::move(versions).take_error();
  if (auto parts = saved_world_parts(world_file); !parts) return std::move(parts).take_error();
  if (auto readable = model::deserialize_world_value_ref(*stored->value); !readable)
    return kept(readable.error());
  return branch_record_of(*stored->value);
}

std::string damaged_text(const fs::path& world_file, const std::string& cause) {
  return "Your world file appears to be damaged and could not be read (" + path_display_text(world_file) +
         "): " + cause;
}

// The gates every opening of a World folder passes, in their fixed order.
Result<void> open_gates(const fs::path& folder) {
  // An interrupted World import into the folder is finished first, then the other recoveries.
  if (auto imported = finish_world_import_transaction(folder); !imported) return imported;
  if (auto recovered = check_pending_recoveries(folder); !recovered) return std::move(recovered).take_error();
  if (auto suggestions = check_suggestion_recovery(folder); !suggestions) return suggestions;
  return ensure_no_pending_recovery(folder);
}

Result<void> create_folder(const fs::path& folder, std::string_view what) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    return make_error("Could not create the " + std::string(what) + ": " + os_error_text(error.value()));
  return {};
}

}  // namespace

bool folder_holds_world_json(const fs::path& folder) {
  auto info = link_metadata(folder / kWorldFileName);
  return info && info->has_value();
}

WorldJsonPresence world_json_presence(const fs::path& book_folder,
                                      const std::optional<fs::path>& series_folder) {
  const bool book = folder_holds_world_json(book_folder);
  const bool series = series_folder && folder_holds_world_json(*series_folder);
  if (book && series) return WorldJsonPresence::Both;
  if (series) return WorldJsonPresence::SeriesOnly;
  return book ? WorldJsonPresence::BookOnly : WorldJsonPresence::Neither;
}

Result<std::optional<model::World>> load_world_file(const fs::path& world_file) {
  using Answer = std::optional<model::World>;
  auto guard = storage_lock();
  if (auto folder = parent_of(world_file); folder && !folder->empty()) {
    if (auto gate = open_gates(*folder); !gate) return std::move(gate).take_error();
  }
  auto info = followed_metadata(world_file);
  if (!info || !info->has_value()) return Answer{};
  const auto before = regular_file_identity(world_file);
  auto read = read_world_text(world_file);
  if (!read)
    return make_error(damaged_text(world_file, format_project_error(ProjectError::io(read.error()))));
  const std::string_view text = read->view();
  // The search for a branch record runs beside the reading of the World.
  std::future<bool> unnamed;
  if (before) {
    try {
      unnamed = std::async(std::launch::async, [&] { return opened_without_branch_record(text); });
    } catch (const std::system_error&) {
      unnamed = std::async(std::launch::deferred, [&] { return opened_without_branch_record(text); });
    }
  }
  auto world = model::world_from_json_text(text);
  const bool without_record = unnamed.valid() && unnamed.get();
  if (!world) {
    // The file is read as text before it is parsed: bytes that are not UTF-8 fail the reading.
    // The parser refuses every such byte, so only a text it refused needs the look.
    const ProjectError cause = json::is_valid_utf8(text)
                                   ? ProjectError::json(world.error())
                                   : ProjectError::io("stream did not contain valid UTF-8");
    return make_error(damaged_text(world_file, format_project_error(cause)));
  }
  if (auto maps = model::validate_world_drawn_maps(*world); !maps)
    return make_error(damaged_text(world_file, maps.error()));
  // The bytes just read are the file's while its identity held across the reading.
  if (without_record) {
    if (auto after = regular_file_identity(world_file); after && same_file(*before, *after))
      remember_checked(world_file, *before, std::nullopt, false);
  }
  return Answer(std::move(*world));
}

void check_stored_world_ahead(const fs::path& world_file) {
  if (!world_file.is_absolute() || world_file.filename() != kWorldFileName) return;
  if (known_record(world_file)) return;  // still the file last written or checked
  auto before = regular_file_identity(world_file);
  if (!before) return;
  auto checked = check_stored_world(world_file);
  if (!checked) return;  // the save reads it again and gives the refusal
  auto after = regular_file_identity(world_file);
  if (after && same_file(*before, *after)) remember_checked(world_file, *before, std::move(*checked));
}

Result<model::World> load_world_for_asset(const fs::path& world_file, const char* unsaved) {
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate)
    return std::move(gate).take_error();
  if (auto base = ensure_outside_branch_base(world_file); !base) return std::move(base).take_error();
  auto world = load_world_file(world_file);
  if (!world) return std::move(world).take_error();
  if (!world->has_value()) return make_error(unsaved);
  return std::move(**world);
}

Result<std::optional<WorldBranchState>> load_world_for_write(const fs::path& world_file) {
  auto guard = storage_lock();
  auto folder = parent_of(world_file);
  if (!folder || folder->empty()) return make_error("The World folder is missing.");
  if (auto base = ensure_outside_branch_base(world_file); !base) return std::move(base).take_error();
  if (auto recovered = check_pending_recoveries(*folder); !recovered)
    return std::move(recovered).take_error();
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate)
    return std::move(gate).take_error();
  // The file last opened, written or checked here is not read again for its branch record.
  if (auto known = known_record(world_file, true))
    return resolve_world_branch_book(world_file, nullptr, *known);
  auto record = check_branch_ownership(world_file);
  if (!record) return std::move(record).take_error();
  return resolve_world_branch_book(world_file, nullptr, *record);
}

WorldSaveLock::WorldSaveLock() {
  world_save_mutex.lock();
  if (world_save_poisoned.load()) {
    world_save_mutex.unlock();
    return;
  }
  held_ = true;
}

WorldSaveLock::~WorldSaveLock() {
  if (held_) world_save_mutex.unlock();
}

void WorldSaveLock::poison() { world_save_poisoned.store(true); }

Result<void> world_lock_guard(const fs::path& world_file, const model::World& world) {
  auto storage = storage_lock();
  WorldSaveLock lock;
  if (!lock.held()) return make_error(std::string(kWorldSavingUnavailable));
  try {
    return save_world(world_file, world);
  } catch (...) {
    lock.poison();
    throw;
  }
}

namespace {

// Both folders a save creates are already there, so the new bytes can go to their temporary before
// the save knows it will keep them.
bool world_folders_present(const fs::path& world_file) {
  auto folder = parent_of(world_file);
  if (!folder || folder->empty()) return false;
  std::error_code error;
  return fs::is_directory(*folder, error) && fs::is_directory(*folder / kWorldImagesFolderName, error);
}

void remember_saved(const fs::path& world_file, const std::optional<WorldBranchState>& branch) {
  if (auto identity = regular_file_identity(world_file)) {
    remember_checked(world_file, *identity, branch ? std::optional(branch->snapshot.identity) : std::nullopt);
  } else {
    forget_checked(world_file);
  }
}

Result<void> save_failed(const fs::path& world_file, const std::string& reason) {
  forget_checked(world_file);
  return make_error("Your world could not be saved: " + reason);
}

}  // namespace

Result<void> save_world(const fs::path& world_file, const model::World& world) {
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate) return gate;
  // The new World is read back beside the checks of the stored file and the writing of the new
  // bytes; its answer is taken after them, and before any other refusal of the write. The value
  // it is read back from is kept only where the save may well store it: a branch's World, or a
  // file this process has not seen.
  const auto seen = known_record(world_file, true);
  WorldReadBack read_back(world, !seen || seen->has_value());

  // The file on disk is read once; every check looks at that one reading.
  std::optional<model::ExperimentalBranch> record;
  if (auto known = known_record(world_file)) {
    record = std::move(*known);
  } else {
    auto checked = check_stored_world(world_file);
    if (!checked) return std::move(checked).take_error();
    record = std::move(*checked);
  }
  auto branch = resolve_world_branch_book_locked(world_file, world, record);
  if (!branch) return std::move(branch).take_error();
  const auto stored = regular_file_identity(world_file);
  const std::size_t likely_size = stored ? static_cast<std::size_t>(stored->st_size) : 0;

  if (!*branch && world_folders_present(world_file)) {
    if (auto maps = model::validate_world_drawn_maps(world); !maps) return std::move(maps).take_error();
    const std::string bytes = canonical_world_text(world, likely_size);
    // The temporary is written and flushed while the read back finishes; it takes the file's name
    // only once the World has read back, and is removed on a refusal.
    auto staged = StagedReplace::begin(world_file);
    Result<void> written = staged ? staged->write(bytes) : Result<void>(make_error(staged.error()));
    if (auto checked = read_back.result(); !checked) return checked;
    if (!written) return save_failed(world_file, written.error());
    if (auto committed = staged->commit(); !committed) return save_failed(world_file, committed.error());
    remember_saved(world_file, *branch);
    return {};
  }

  auto bytes = world_document_bytes(world, *branch ? &(*branch)->book : nullptr, likely_size, &read_back);
  if (!bytes) return std::move(bytes).take_error();

  if (auto folder = parent_of(world_file); folder && !folder->empty()) {
    if (auto made = create_folder(*folder, "world folder"); !made) return made;
    if (auto made = create_folder(*folder / kWorldImagesFolderName, "world images folder"); !made)
      return made;
  }
  if (auto written = write_file_atomically(world_file, *bytes); !written)
    return save_failed(world_file, written.error());
  remember_saved(world_file, *branch);
  return {};
}

Result<model::World> create_world_for_book(const fs::path& project_folder, std::string_view name,
                                           const std::string& now) {
  auto guard = storage_lock();
  const fs::path target = project_folder / kWorldFileName;
  if (auto info = link_metadata(target); info && info->has_value())
    return make_error("This book already has a world.");
  model::World world = model::new_world(new_uuid_v4(), trim_unicode_space(std::string(name)), now);
  if (auto saved = world_lock_guard(target, world); !saved) return std::move(saved).take_error();
  return world;
}

}  // namespace sorvel::persistence
