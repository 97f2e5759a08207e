/*
 * Keeps an author's saved style profiles in one JSON file, always read and written as a whole
 * library. A change takes the storage lock, rereads the file, edits the copy in memory and
 * replaces the file, so it builds on what is stored and not on what a caller last saw. Any failure
 * before the write returns early, which is what keeps an unreadable file untouched.
 */
#include "src/persistence/library/style_library_file.hpp"

#include <algorithm>

#include "json/text.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnreadable = "Your saved styles could not be read, so nothing was changed: ";

// The folder is made first, so the first save works before the data folder exists. Callers hold
// the storage lock.
Result<void> write_style_library(const fs::path& data_folder, const model::StyleLibrary& library) {
  if (auto made = make_folders(data_folder); !made)
    return make_error("Your saved styles could not be saved: " + made.error());
  if (auto written = write_json_atomically(data_folder / kStyleLibraryFile, library); !written)
    return make_error("Your saved styles could not be saved: " + written.error());
  return {};
}

// The library as read, for a change: one that a newer release wrote is left to that release.
Result<model::StyleLibrary> library_to_change(const fs::path& data_folder) {
  auto library = read_style_library(data_folder);
  if (!library) return library;
  // An equal or older version passes; only a higher one is refused, and reading alone never is.
  if (library->version > model::kStyleLibraryVersion)
    return make_error(
        "Your saved styles were last saved by a newer version of Sorvel; update Sorvel to change them.");
  return library;
}

}  // namespace

Result<model::StyleLibrary> read_style_library(const fs::path& data_folder) {
  StorageGuard guard = storage_lock();
  auto bytes = read_file_if_present(data_folder / kStyleLibraryFile, FileKind::Record);
  if (!bytes) return make_error(kUnreadable + bytes.error());
  if (!*bytes) return model::StyleLibrary{};
  auto library = json::read_text<model::StyleLibrary>(**bytes);
  if (!library) return make_error(kUnreadable + library.error());
  return library;
}

Result<model::StyleLibrary> save_style_library_profile(const fs::path& data_folder,
                                                       const model::StyleProfile& profile) {
  // Held until the write is done. read_style_library takes the lock again inside this call, so the
  // lock must let its holder enter twice.
  StorageGuard guard = storage_lock();
  auto library = library_to_change(data_folder);
  if (!library) return library;
  // A match is overwritten where it stands, so saving a profile again does not change the order of
  // the list.
  auto same = std::find_if(library->profiles.begin(), library->profiles.end(),
                           [&](const model::StyleProfile& saved) { return saved.id == profile.id; });
  if (same != library->profiles.end()) {
    *same = profile;
  } else {
    library->profiles.push_back(profile);
  }
  if (auto written = write_style_library(data_folder, *library); !written) return make_error(written.error());
  return library;
}

Result<model::StyleLibrary> delete_style_library_profile(const fs::path& data_folder, std::string_view id) {
  StorageGuard guard = storage_lock();
  auto library = library_to_change(data_folder);
  if (!library) return library;
  const auto before = library->profiles.size();
  std::erase_if(library->profiles, [&](const model::StyleProfile& saved) { return saved.id == id; });
  // An unchanged count means the id was not held. Returning here avoids rewriting the file, or
  // creating one when there is none.
  if (library->profiles.size() == before) return library;
  if (auto written = write_style_library(data_folder, *library); !written) return make_error(written.error());
  return library;
}

}  // namespace sorvel::persistence
