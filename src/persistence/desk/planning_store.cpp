#include "src/persistence/desk/planning_store.hpp"

#include <limits>

#include "json/text.hpp"
#include "src/persistence/desk/planning_document.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCouldNotRead = "Could not read planning: ";
constexpr std::string_view kStale = "Planning changed in another window. Reopen it before saving.";

bool revision_is(const json::Value& document, std::uint64_t revision) {
  const json::Value* stored = document.find("revision");
  return stored != nullptr && stored->kind() == json::Kind::UInt && stored->as_uint() == revision;
}

}  // namespace

Result<json::Value> read_planning_document(const fs::path& project) {
  auto guard = storage_lock();
  if (auto files = resolve_project_files_locked(project); !files) return make_error(files.error_text());
  const fs::path path = project / kPlanningFileName;
  if (auto allowed = ensure_output_outside_pending_recovery(path); !allowed)
    return std::move(allowed).take_error();
  // Read at any size: a record the save wrote must read back, however many pages it holds.
  auto bytes = read_whole_file_if_present(path, FileKind::Record);
  if (!bytes) return make_error(std::string(kCouldNotRead) + bytes.error());
  if (!*bytes) return empty_planning_document();
  auto document = json::parse(**bytes);
  if (!document) return make_error(std::string(kCouldNotRead) + document.error());
  if (auto broken = validate_planning_document(*document)) return make_error(*broken);
  return document;
}

Result<json::Value> save_planning_document(const fs::path& project, json::Value document,
                                           std::uint64_t expected_revision) {
  auto guard = storage_lock();
  if (auto broken = validate_planning_document(document)) return make_error(*broken);
  auto stored = read_planning_document(project);
  if (!stored) return stored;
  if (expected_revision == std::numeric_limits<std::uint64_t>::max() ||
      !revision_is(*stored, expected_revision) || !revision_is(document, expected_revision + 1))
    return make_error(std::string(kStale));
  if (auto written = write_json_atomically(project / kPlanningFileName, document); !written)
    return make_error(format_project_error(ProjectError::io(written.error())));
  return document;
}

}  // namespace sorvel::persistence
