#include "src/persistence/projects/export_outputs.hpp"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::persistence {
namespace {

constexpr const char* kDefaultExportsFolder = "exports";

bool strictly_within(const fs::path& path, const fs::path& folder) {
  return path != folder && path_within(path, folder);
}

// The longest part of `path` that exists, with its links resolved, and the rest as written with
// "." and ".." applied: the folders still to be made will be plain folders.
fs::path reached(const fs::path& path) {
  std::vector<fs::path> parts(path.begin(), path.end());
  for (std::size_t n = parts.size(); n > 0; --n) {
    fs::path head;
    for (std::size_t i = 0; i < n; ++i) head /= parts[i];
    auto info = link_metadata(head);
    if (!info || !info->has_value()) continue;
    // A dangling or unreadable link resolves no further: its name counts as written.
    auto canonical = canonical_path(head);
    if (!canonical) continue;
    fs::path whole = *canonical;
    for (std::size_t i = n; i < parts.size(); ++i) whole /= parts[i];
    return without_trailing_separators(whole.lexically_normal());
  }
  return without_trailing_separators(path.lexically_normal());
}

// The exports folder of the book whose project folder is `folder` (canonical), or none when
// `folder` is no book's. A folder is a book's when its name ends in ".bookproj" or when it holds
// a manifest that reads as a book's; a manifest that names no folder inside the book keeps the
// usual "exports".
std::optional<fs::path> book_exports_folder(const fs::path& folder) {
  const bool named = folder.filename().string().ends_with(kProjectExtension);
  std::optional<model::ProjectManifest> manifest;
  const fs::path manifest_path = folder / kManifestFile;
  if (auto info = link_metadata(manifest_path); info && info->has_value() && S_ISREG((*info)->st_mode)) {
    if (auto text = read_stored_text(manifest_path, false, FileKind::Manifest))
      if (auto parsed = model::parse_project_manifest(*text)) manifest = std::move(*parsed);
  }
  if (!named && !manifest) return std::nullopt;
  if (manifest && !manifest->exports_dir.empty()) {
    const fs::path exports = (folder / manifest->exports_dir).lexically_normal();
    const fs::path plain = without_trailing_separators(exports);
    if (strictly_within(plain, folder)) return plain;
  }
  return folder / kDefaultExportsFolder;
}

Result<void> refuse_inside_book(const fs::path& book, const fs::path& reached_target) {
  const fs::path name = reached_target == book ? book.filename() : reached_target.lexically_relative(book);
  return make_error("“" + path_display_text(name) +
                    "” is in the book's own folder, where the book keeps its files. Save the export in the "
                    "book's exports folder or outside the book's folder.");
}

// Every book folder at or above the reached target must hold it in its exports folder.
Result<void> check_reached(const fs::path& reached_target) {
  for (fs::path folder = reached_target;; folder = folder.parent_path()) {
    auto info = followed_metadata(folder);
    if (info && info->has_value() && S_ISDIR((*info)->st_mode)) {
      if (auto exports = book_exports_folder(folder); exports && !path_within(reached_target, *exports))
        return refuse_inside_book(folder, reached_target);
    }
    if (!folder.has_relative_path()) return {};
  }
}

}  // namespace

Result<void> ensure_output_outside_book_files(const fs::path& target) {
  if (auto checked = refuse_nul(target); !checked) return checked;
  if (target.empty()) return {};
  std::error_code ec;
  fs::path whole = without_trailing_separators(target.is_absolute() ? target : fs::current_path(ec) / target);
  if (ec) return make_error(os_error_text(ec.value()));
  // Followed to its end, as a write through the path would go, and with its last name as it
  // stands, as a rename over it goes.
  const fs::path followed = reached(whole);
  if (auto r = check_reached(followed); !r) return r;
  const std::string last = last_component(whole);
  if (auto parent = parent_of(whole); parent && last != "." && last != "..") {
    const fs::path named = without_trailing_separators((reached(*parent) / last).lexically_normal());
    if (named != followed)
      if (auto r = check_reached(named); !r) return r;
  }
  return {};
}

Result<void> check_export_output(const fs::path& target) {
  if (auto gate = ensure_output_outside_pending_recovery(target); !gate) return gate;
  return ensure_output_outside_book_files(target);
}

}  // namespace sorvel::persistence
