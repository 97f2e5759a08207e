// The files a companion preparation and commit rely on, and the marker beside the companion
// project that stands for a commit still under way: its place, the reading of companion files
// (regular files only, capped), the destination's owner folder, and the recovery that the
// pending-recovery gates run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::companion {

inline constexpr std::uint64_t kCompanionFileCap = 256'000'000;

// True, false (the path does not exist), or the system's text. A final link is not followed.
Result<bool> path_exists(const std::filesystem::path& path);

// The bytes, nothing when absent, or why the file cannot be reviewed.
Result<std::optional<std::string>> read_companion_file(const std::filesystem::path& path);
// The same; absence is "The companion file is missing: <path>".
Result<std::string> read_required_companion_file(const std::filesystem::path& path);

// The marker's place; the gates share the one rule.
using persistence::companion_marker_path;

// Refuses a project at or below a folder named exactly "base" that has "branch.json" beside it.
Result<void> ensure_outside_branch_base(const std::filesystem::path& project);

struct CompanionDestination {
  persistence::TransactionOwners owners;  // {"companion": canonical parent}
  std::string name;                       // the project folder's name
  std::filesystem::path project;          // canonical parent / name
  std::optional<std::filesystem::path> marker;
};
Result<CompanionDestination> resolve_companion_destination(const std::filesystem::path& destination);

// Finishes or rolls back an interrupted companion commit of this project; nothing without one.
Result<void> finish_companion_recovery(const std::filesystem::path& project);

// Lets the project recovery gate finish companion commits.
void install_companion_recovery();

}  // namespace sorvel::companion
