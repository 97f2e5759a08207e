// The World file store: every command that opens or replaces a `world.json` goes through here.
//
// A World folder holds `world.json` and the images folder `world` beside it. Opening runs the
// pending-recovery gates of the folder first; a write is gated by `load_world_for_write`, which
// also tells whether the World is the working World of an experimental branch. Saving takes the
// storage lock, then the World save lock, checks the file already on disk (its versions, the
// parts this release must keep, its branch record, its origin) and replaces it atomically.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/world/history.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kWorldFileName = "world.json";
inline constexpr std::string_view kWorldImagesFolderName = "world";

// Which of a book folder and a series World folder hold `world.json`, in this order.
enum class WorldJsonPresence { BookOnly = 0, SeriesOnly = 1, Both = 2, Neither = 3 };

// A folder holds `world.json` when the file's metadata can be read (any kind of entry); every
// failure counts as not holding it.
bool folder_holds_world_json(const std::filesystem::path& folder);
WorldJsonPresence world_json_presence(const std::filesystem::path& book_folder,
                                      const std::optional<std::filesystem::path>& series_folder);

// The experimental branch whose working World a file is: the verified snapshot and the branch
// book around the World.
struct WorldBranchState {
  model::BranchSnapshot snapshot;
  model::Book book;
};

// Opens a World for reading behind the gates of its folder: none when the file is not there.
Result<std::optional<model::World>> load_world_file(const std::filesystem::path& world_file);

// The saved World a stored asset joins, read after the pending-recovery and branch-base gates;
// `unsaved` is the refusal when the World has no file yet. The caller holds the storage lock.
Result<model::World> load_world_for_asset(const std::filesystem::path& world_file, const char* unsaved);

// The gate before anything is written into or beside a World: nothing for a canonical World,
// the branch state for a branch's working World, or the refusal.
Result<std::optional<WorldBranchState>> load_world_for_write(const std::filesystem::path& world_file);

// Saves a whole World: storage lock, then the World save lock (not re-entrant; poisoned for the
// rest of the run when a save fails abnormally), then `save_world`.
Result<void> world_lock_guard(const std::filesystem::path& world_file, const model::World& world);

// The save itself; the caller holds the storage lock and the World save lock. Makes no folders
// for a path without a World folder, and refuses a stored file that does not read as a World (it
// may be the only copy of the author's work); nothing is written on any refusal.
Result<void> save_world(const std::filesystem::path& world_file, const model::World& world);

// The World save lock for writers that read, compare and save under one hold (the series
// decisions save). `held()` is false when the lock is poisoned; the guard then holds nothing.
class [[nodiscard]] WorldSaveLock {
 public:
  WorldSaveLock();
  ~WorldSaveLock();
  WorldSaveLock(const WorldSaveLock&) = delete;
  WorldSaveLock& operator=(const WorldSaveLock&) = delete;
  bool held() const { return held_; }
  // Marks the lock poisoned; called when a holder fails abnormally.
  void poison();

 private:
  bool held_ = false;
};
inline constexpr std::string_view kWorldSavingUnavailable = "World saving is unavailable.";

// Creates the book's own World `<project>/world.json` with the trimmed name, both times `now`.
Result<model::World> create_world_for_book(const std::filesystem::path& project_folder, std::string_view name,
                                           const std::string& now);

}  // namespace sorvel::persistence
