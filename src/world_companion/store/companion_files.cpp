/*
 * Reads companion files through a regular-file check and a size cap, works out where a companion
 * project and its marker lie, and completes a commit that was cut short. A destination is
 * expressed as an owner map plus a folder name, the form the journalled transaction takes, so
 * recovery resolves paths against the same root as the commit did. Recovery looks for the marker
 * first, and only then resolves the destination, takes the storage lock and checks the branch
 * base.
 */
#include "src/world_companion/store/companion_files.hpp"

#include "json/text.hpp"
#include "model/bible/bible.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"

namespace sorvel::companion {
namespace {
namespace fs = std::filesystem;
namespace p = sorvel::persistence;
}  // namespace

Result<bool> path_exists(const fs::path& path) {
  auto info = p::link_metadata(path);
  if (!info) return std::move(info).take_error();
  return info->has_value();
}

Result<std::optional<std::string>> read_companion_file(const fs::path& path) {
  auto exists = path_exists(path);
  if (!exists) return std::move(exists).take_error();
  if (!*exists) return std::optional<std::string>();
  // The existence check does not follow a final link, so a dangling link counts as present and is
  // refused here instead of passing for an absent file.
  p::OpenOutcome opened = p::open_for_reading(path, p::Links::Refuse, kCompanionFileCap);
  switch (opened.problem) {
    case p::OpenProblem::None:
      break;
    case p::OpenProblem::Link:
    case p::OpenProblem::NotRegular:
      return make_error("Expected a regular companion file: " + path.string());
    case p::OpenProblem::TooLarge:
      return make_error("The companion file is too large to review safely. Reduce its size and try again.");
    default:
      return make_error("Cannot read " + path.string() + ": " +
                        p::os_error_text(opened.error ? opened.error : ENOENT));
  }
  // The cap is given to the read as well as to the open, since a file can grow after its size was
  // checked.
  auto bytes = p::read_open_file(opened.file, path, p::FileKind::Asset, kCompanionFileCap);
  if (!bytes) return std::move(bytes).take_error();
  return std::optional<std::string>(std::move(*bytes));
}

Result<std::string> read_required_companion_file(const fs::path& path) {
  auto bytes = read_companion_file(path);
  if (!bytes) return std::move(bytes).take_error();
  if (!bytes->has_value()) return make_error("The companion file is missing: " + path.string());
  return std::move(**bytes);
}

Result<void> ensure_outside_branch_base(const fs::path& project) {
  for (fs::path at = project; !at.empty(); at = at.parent_path()) {
    if (p::last_component(at) == "base") {
      auto present = p::marker_present(at.parent_path() / "branch.json");
      // A failed look-up refuses too: when it cannot be told whether "branch.json" is there, the
      // folder is treated as a branch base.
      if (!present || *present)
        return make_error("A companion cannot be written inside an immutable branch base.");
    }
    // A root is its own parent, so without this stop an absolute path would loop forever; a
    // relative path ends at the empty path instead.
    if (at == at.parent_path()) break;
  }
  return {};
}

Result<CompanionDestination> resolve_companion_destination(const fs::path& destination) {
  auto parent = p::parent_of(destination);
  if (!parent) return make_error("Choose a companion project folder.");
  // Only the parent is made canonical, because a new project's folder does not exist yet. A bare
  // name such as "Book" has an empty parent, which stands for the current folder.
  auto canonical = p::canonical_path(parent->empty() ? fs::path(".") : *parent);
  if (!canonical) return std::move(canonical).take_error();
  CompanionDestination out;
  out.name = p::last_component(destination);
  if (!json::is_valid_utf8(out.name) || model::is_white_space_only(out.name)) {
    return make_error("Choose a valid companion folder name.");
  }
  out.owners = {{"companion", *canonical}};
  auto project = p::resolve_transaction_path(out.owners, "companion", out.name);
  if (!project) return std::move(project).take_error();
  out.project = *project;
  auto marker = companion_marker_path(out.project);
  if (!marker) return std::move(marker).take_error();
  out.marker = *marker;
  return out;
}

Result<void> finish_companion_recovery(const fs::path& project) {
  auto marker = companion_marker_path(project);
  if (!marker) return std::move(marker).take_error();
  if (!marker->has_value()) return {};
  auto present = p::marker_present(**marker);
  if (!present) return std::move(present).take_error();
  if (!*present) return {};
  auto destination = resolve_companion_destination(project);
  if (!destination) return std::move(destination).take_error();
  // prepare_companion calls this with the storage lock already held, so this relies on the lock
  // being re-entrant.
  p::StorageGuard guard = p::storage_lock();
  if (auto base = ensure_outside_branch_base(destination->project); !base) return base;
  return p::recover_file_transaction_companion(**marker, destination->owners, "companion", destination->name);
}

void install_companion_recovery() {
  // Starts from the hooks already installed, so that writing the whole set back keeps the others.
  p::RecoveryHooks hooks = p::recovery_hooks();
  hooks.companion = [](const fs::path& folder) { return finish_companion_recovery(folder); };
  p::set_recovery_hooks(hooks);
}

}  // namespace sorvel::companion
