#include "src/persistence/world/store/world_file_store.hpp"

#include <sys/stat.h>

#include <atomic>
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
  auto read = read_world_text(world_file);
  if (!read)
    return make_error(damaged_text(world_file, format_project_error(ProjectError::io(read.error()))));
  const std::string_view text = read->view();
  auto world = model::world_from_json_text(text);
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
  return Answer(std::move(*world));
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

Result<void> save_world(const fs::path& world_file, const model::World& world) {
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate) return gate;
  // The file on disk is read once; the version, kept-parts and ownership checks all look at that
  // one reading.
  auto record = check_stored_world(world_file);
  if (!record) return std::move(record).take_error();
  auto branch = resolve_world_branch_book_locked(world_file, world, *record);
  if (!branch) return std::move(branch).take_error();
  // The new text gets room for the size of the file it replaces at once.
  std::size_t likely_size = 0;
  if (auto info = link_metadata(world_file); info && info->has_value() && S_ISREG((*info)->st_mode))
    likely_size = static_cast<std::size_t>((*info)->st_size);
  auto bytes = world_document_bytes(world, *branch ? &(*branch)->book : nullptr, likely_size);
  if (!bytes) return std::move(bytes).take_error();

  if (auto folder = parent_of(world_file); folder && !folder->empty()) {
    if (auto made = create_folder(*folder, "world folder"); !made) return made;
    if (auto made = create_folder(*folder / kWorldImagesFolderName, "world images folder"); !made)
      return made;
  }
  if (auto written = write_file_atomically(world_file, *bytes); !written)
    return make_error("Your world could not be saved: " + written.error());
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
