/*
 * Claims a fresh folder for an export and gives today's date as text. The claim runs under the
 * storage lock: the parent is probed first, then numbered names are tried until mkdir succeeds on
 * one. The two date functions differ only in the time zone conversion and share one formatter.
 */
#include "src/export/common/folders/export_folders.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::exporting {
namespace fs = std::filesystem;

Result<void> probe_output_path(const fs::path& folder) { return persistence::probe_output_path(folder); }

Result<fs::path> unique_export_path(const fs::path& base) {
  persistence::StorageGuard guard = persistence::storage_lock();
  if (!base.has_parent_path()) return make_error("Export folder needs a parent");
  const fs::path parent = base.parent_path();
  if (auto probed = probe_output_path(parent); !probed) return std::move(probed).take_error();
  // A path ending in a slash, such as "out/", has a parent but an empty file name.
  if (!base.has_filename()) return make_error("Export folder needs a name");
  const std::string name = base.filename().string();
  for (int n = 1; n <= 10000; ++n) {
    // The first try is the bare name, so "Book" is followed by "Book-2" and "Book-3".
    const fs::path candidate = parent / (n == 1 ? name : name + "-" + std::to_string(n));
    // A folder a pending recovery may yet restore is never written into.
    if (auto r = persistence::ensure_output_outside_pending_recovery(candidate); !r)
      return std::move(r).take_error();
    // mkdir is the claim: two exports at once never share a folder.
    if (::mkdir(candidate.c_str(), 0777) == 0) return candidate;
    // Only a taken name moves on to the next number; another failure, such as a missing
    // permission, ends the search at once.
    if (errno != EEXIST) return make_error(persistence::os_error_text(errno));
  }
  return make_error("Too many exports already use this name. Choose another export folder.");
}

namespace {
std::string date_text(const std::tm& parts) {
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}
}  // namespace

std::string utc_date_text() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return date_text(parts);
}

std::string local_date_text() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return date_text(parts);
}

}  // namespace sorvel::exporting
