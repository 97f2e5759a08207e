/*
 * Finds where a book's review team lives on disk, reads it as one JSON record and replaces it
 * whole. Load and save share one path lookup, so both pass the same recovery and branch checks. A
 * save begins with a full load, so whatever stops a load also stops the save before anything is
 * written. These functions take the storage lock while a caller here already holds it, so that
 * lock has to be re-entrant within a thread.
 */
#include "src/persistence/editions/arc_team_store.hpp"

#include <sys/stat.h>

#include <limits>
#include <mutex>

#include "json/text.hpp"
#include "src/domain/style/exporter_steps.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNotSaved = "Your review team could not be saved.";

// A plain mutex, not a recursive one: `save_arc_team` must not be entered again by the thread that
// holds it. It is taken after the storage lock, and any new use has to keep that order to avoid a
// deadlock.
std::mutex& arc_team_save_lock() {
  static std::mutex lock;
  return lock;
}

bool exists_here(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

Result<fs::path> resolve_project_side_file(const fs::path& project, const std::string& name) {
  auto guard = storage_lock();
  // This gate runs before the manifest is looked for, so its refusal also covers a folder that has
  // none.
  if (auto allowed = ensure_output_outside_pending_recovery(project); !allowed)
    return std::move(allowed).take_error();
  if (!exists_here(project / "manifest.json")) return project / name;
  auto loaded = load_project(project);
  if (!loaded) return make_error(loaded.error_text());
  const auto& branch = loaded->book.metadata.experimental_branch;
  if (!branch) return project / name;
  // Only success matters here; the state itself is dropped. A working copy whose state cannot be
  // read gets no path at all, instead of falling back to the main book's name.
  if (auto state = read_branch_state(project); !state) return std::move(state).take_error();
  auto id = canonical_uuid(branch->id);
  if (!id) return make_error("The branch identity is invalid.");
  if (name.size() < 5 || !name.ends_with(".json")) return make_error("Invalid ARC sidecar name.");
  // Five characters are the length of ".json": "arc-team.json" has 13, the first 8 are kept, and
  // the result is "arc-team.<id>.json".
  return project / (name.substr(0, name.size() - 5) + "." + *id + ".json");
}

ProjectResult<model::ArcTeam> read_arc_team_file(const fs::path& path) {
  auto guard = storage_lock();
  auto bytes = read_whole_file(path, FileKind::Record, Links::Refuse);
  if (!bytes) return ProjectError::io(bytes.error());
  auto team = json::read_text<model::ArcTeam>(*bytes);
  if (!team) return ProjectError::json(team.error());
  return std::move(*team);
}

ProjectResult<std::vector<model::ArcLogEntry>> read_arc_log_file(const fs::path& path) {
  // The whole log at any size: it only grows, and a log that stopped reading could never take
  // another copy.
  return read_json_file<std::vector<model::ArcLogEntry>>(path, FileKind::Record, Links::Refuse);
}

Result<model::ArcTeam> load_arc_team(const fs::path& project) {
  auto guard = storage_lock();
  auto path = resolve_project_side_file(project, "arc-team.json");
  if (!path) return std::move(path).take_error();
  // No file is not an error: a book without a team gets a default one, and its generation is what
  // a first save is compared with.
  if (!exists_here(*path)) return model::ArcTeam{};
  auto team = read_arc_team_file(*path);
  if (!team) return make_error("Your ARC team file could not be read: " + team.error_text());
  if (team->version != 1)
    return make_error("This ARC team uses file version " + std::to_string(team->version) +
                      ". This version of Sorvel understands version 1 and will not overwrite it.");
  return std::move(team).value();
}

Result<model::ArcTeam> save_arc_team(const fs::path& project, std::vector<model::ArcTeamMember> members,
                                     std::optional<std::uint64_t> expected_generation) {
  auto guard = storage_lock();
  std::lock_guard save(arc_team_save_lock());
  auto loaded = load_arc_team(project);
  if (!loaded) return loaded;
  // Without an expected generation the check is skipped and the save goes ahead. With 7 on disk,
  // an expected 6 is refused, while an expected 7 is saved as 8.
  if (expected_generation && *expected_generation != loaded->generation)
    return make_error(
        "Your ARC team changed since it was loaded. Reload it before saving so no reader is overwritten.");
  model::ArcTeam team;
  // At the largest value the counter stays put; adding one would wrap to 0 and look like a much
  // older team.
  team.generation = loaded->generation == std::numeric_limits<std::uint64_t>::max() ? loaded->generation
                                                                                    : loaded->generation + 1;
  team.members = domain::normalize_team_members(std::move(members), new_uuid_v4);
  auto path = resolve_project_side_file(project, "arc-team.json");
  if (!path) return std::move(path).take_error();
  if (!write_json_atomically(*path, team)) return make_error(std::string(kNotSaved));
  // The caller gets the new generation and the normalized members, which it needs for its next
  // save.
  return team;
}

}  // namespace sorvel::persistence
