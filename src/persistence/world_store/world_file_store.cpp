/*
 * Loads, saves and creates the `world.json` of a World folder. Loading takes the storage lock,
 * clears the recovery gates, then reads and validates the file. Saving checks both the target and
 * the World already on disk, and only after that creates folders and writes. `world_lock_guard`
 * wraps a save in the storage lock and then a process-wide mutex; `save_world` takes neither in
 * its own body, so callers that need them go through the guard.
 */
#include "src/persistence/world_store/world_file_store.hpp"

#include <atomic>
#include <mutex>
#include <system_error>

#include "model/world/maps/drawn_map_checks.hpp"
#include "src/persistence/branches/branch_base.hpp"
#include "src/persistence/files/atomic_write.hpp"
#include "src/persistence/files/file_reads.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world_store/saved_world_checks.hpp"
#include "src/persistence/world_store/world_origin.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

std::mutex world_save_mutex;
// Set after a save ends in an exception and never cleared, so later guarded saves are refused
// until the process ends.
std::atomic<bool> world_save_poisoned{false};

std::string damaged_text(const fs::path& world_file, const std::string& cause) {
  return "Your world file appears to be damaged and could not be read (" + path_display_text(world_file) +
         "): " + cause;
}

// The gates every opening of a World folder passes, in their fixed order.
Result<void> open_gates(const fs::path& folder) {
  // The recoveries finish an interrupted World import into the folder first, then the rest.
  if (auto recovered = check_pending_recoveries(folder); !recovered) return std::move(recovered).take_error();
  if (auto suggestions = check_suggestion_recovery(folder); !suggestions) return suggestions;
  return ensure_no_pending_recovery(folder);
}

// Only `world.json`, named by an absolute path, is ever written as a World.
Result<void> check_world_file_name(const fs::path& world_file) {
  // A bare "world.json" fails here because it is neither absolute nor inside a named folder.
  // `save_world` later relies on the parent having been proved present.
  const auto parent = parent_of(world_file);
  if (!world_file.is_absolute() || !parent || parent->empty() ||
      last_component(world_file) != kWorldFileName) {
    return make_error("Choose a world.json file inside a World folder.");
  }
  return {};
}

// A folder that already exists is no error. The `error_code` form turns a failure into a result
// instead of an exception, which would poison the save lock further up.
Result<void> create_folder(const fs::path& folder, std::string_view what) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return make_error("Could not create the " + std::string(what) + ": " + error.message());
  return {};
}

}  // namespace

// Nothing is opened or parsed, so a damaged World still counts as present. A failure to read the
// metadata counts as absent.
bool folder_holds_world_json(const fs::path& folder) {
  auto info = link_metadata(folder / kWorldFileName);
  return info && info->has_value();
}

// Without a series folder the answer can only be `BookOnly` or `Neither`.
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
  // Held until the function returns, so the gates and the reading that follows them happen under
  // one hold of the lock.
  auto guard = storage_lock();
  // A path without a folder part has no folder to recover, so the gates are skipped and the file
  // is read directly.
  if (auto folder = parent_of(world_file); folder && !folder->empty()) {
    if (auto gate = open_gates(*folder); !gate) return std::move(gate).take_error();
  }
  auto info = followed_metadata(world_file);
  // An empty answer means that there is no World to load. Metadata that cannot be read leads to
  // the same answer, whereas a file that is found but cannot be read or decoded is an error.
  if (!info || !info->has_value()) return Answer{};
  // Links are followed here, while the reading done before a save refuses them.
  auto text = read_file(world_file, FileKind::Record, Links::Follow);
  if (!text) return make_error(damaged_text(world_file, "IO error: " + text.error()));
  auto world = model::world_from_json_text(*text);
  if (!world) return make_error(damaged_text(world_file, "JSON error: " + world.error()));
  if (auto maps = model::validate_world_drawn_maps(*world); !maps)
    return make_error(damaged_text(world_file, maps.error()));
  return Answer(std::move(*world));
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
  // Ownership is read only after the recoveries have run, since they may change the file. The
  // record then goes to the canonical loader along with the path.
  auto record = check_branch_ownership(world_file);
  if (!record) return std::move(record).take_error();
  return load_canonical_world_checked(world_file, nullptr, *record);
}

WorldSaveLock::WorldSaveLock() {
  world_save_mutex.lock();
  // The flag is tested with the mutex held, so a thread that waited while another save threw sees
  // the poison as soon as its turn comes. The mutex is given back at once, and callers must ask
  // `held()` before they save.
  if (world_save_poisoned.load()) {
    world_save_mutex.unlock();
    return;
  }
  held_ = true;
}

WorldSaveLock::~WorldSaveLock() {
  // Unlocking a mutex that this thread does not own is undefined, so a refused lock must leave it
  // alone.
  if (held_) world_save_mutex.unlock();
}

void WorldSaveLock::poison() { world_save_poisoned.store(true); }

// Takes the storage lock first and the save mutex second. Code that takes both has to keep this
// order, or two threads could each wait for the other.
Result<void> world_lock_guard(const fs::path& world_file, const model::World& world) {
  auto storage = storage_lock();
  WorldSaveLock lock;
  if (!lock.held()) return make_error(std::string(kWorldSavingUnavailable));
  try {
    // An error returned by the save passes through without poisoning; only an exception does that.
    return save_world(world_file, world);
  } catch (...) {
    // Must run before the rethrow: unwinding destroys `lock` and frees the mutex, and the next
    // thread has to find the flag already set.
    lock.poison();
    throw;
  }
}

Result<void> save_world(const fs::path& world_file, const model::World& world) {
  if (auto name = check_world_file_name(world_file); !name) return name;
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate) return gate;

  // The file on disk is read once; every check looks at that one reading.
  auto stored = read_stored_world_file(world_file);
  if (!stored) return std::move(stored).take_error();
  std::optional<model::ExperimentalBranch> record;
  if (stored->present) {
    // A file that is not a World is kept: it may be the only copy of the author's work.
    if (!stored->value) {
      return make_error("Your world file appears to be damaged, so it was not replaced (" +
                        path_display_text(world_file) + "): " + stored->parse_error);
    }
    // The version check comes before any decoding, so a World from a newer program gets the
    // message about its version and is not reported as damaged.
    if (auto versions = check_world_json_versions(*stored->value); !versions) return versions;
    if (auto parts = check_saved_world_parts(*stored->value); !parts) return parts;
    // The decoded World is not used; the step only proves that the stored file can be read before
    // it is replaced.
    if (auto readable = model::deserialize_world_value_ref(*stored->value); !readable) {
      return make_error("Your world file appears to be damaged, so it was not replaced (" +
                        path_display_text(world_file) + "): " + readable.error());
    }
    auto branch_record = branch_record_of(*stored->value);
    if (!branch_record) return std::move(branch_record).take_error();
    record = std::move(*branch_record);
    // Drops the parsed document before the new text is built, so the two need not be in memory
    // together. `record` was moved out as a separate object and stays valid.
    stored->value.reset();
  }
  // With no file on disk `record` is still empty at this point, and the origin check receives it
  // that way.
  auto branch = check_world_origin(world_file, world, record);
  if (!branch) return std::move(branch).take_error();
  auto bytes = serialise_world_for_save(world, *branch);
  if (!bytes) return std::move(bytes).take_error();

  // The parent can be dereferenced without a test because `check_world_file_name` has already
  // turned down paths that lack one.
  const fs::path folder = *parent_of(world_file);
  // Folders are made only after every check has passed and the bytes are ready, so a refused save
  // leaves no empty folders behind.
  if (auto made = create_folder(folder, "world folder"); !made) return made;
  if (auto made = create_folder(folder / kWorldImagesFolderName, "world images folder"); !made) return made;
  if (auto written = write_file_atomically(world_file, *bytes); !written) {
    return make_error("Your world could not be saved: " + written.error());
  }
  return {};
}

Result<model::World> create_world_for_book(const fs::path& project_folder, std::string_view name,
                                           const std::string& now) {
  // Covers both the test for an existing World and the save, so no other holder of the lock can
  // create one in between. `world_lock_guard` takes the storage lock again on this thread, so the
  // lock has to allow that.
  auto guard = storage_lock();
  const fs::path target = project_folder / kWorldFileName;
  if (auto info = link_metadata(target); info && info->has_value())
    return make_error("This book already has a world.");
  model::World world = model::new_world(new_uuid_v4(), trim_unicode_space(std::string(name)), now);
  if (auto saved = world_lock_guard(target, world); !saved) return std::move(saved).take_error();
  // Returns the World as built in memory, not as read back from disk; a version stamp added during
  // the save is therefore not carried over to it.
  return world;
}

}  // namespace sorvel::persistence
