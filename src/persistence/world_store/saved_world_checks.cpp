/*
 * Reads a stored World file, checks its raw JSON before the file is replaced, and produces the
 * text of a World to be saved. Reading keeps three outcomes apart: no file, a file that does not
 * parse, and a parsed value. The version and part checks work on the parsed JSON, accept members
 * that are absent, and stop at the first error. Branch ownership is taken from the same JSON, and
 * the record is written back when a branch's World is saved.
 */
#include "src/persistence/world_store/saved_world_checks.hpp"

#include <sys/stat.h>

#include <cmath>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/world/entity.hpp"
#include "model/world/maps/drawn_map.hpp"
#include "model/world/maps/drawn_map_checks.hpp"
#include "model/world/world_building.hpp"
#include "src/persistence/files/file_reads.hpp"
#include "src/persistence/files/file_system.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

constexpr const char* kInvalidSchema =
    "Invalid World schema version. Restore with a compatible Sorvel; the original has not been changed.";
constexpr const char* kNewerBuilding =
    "Unsupported World building version. Open it with a compatible newer Sorvel; the original has not been "
    "changed.";

// A whole number, written as an integer or as a float without a fraction.
std::optional<double> whole_number(const json::Value& value) {
  if (value.kind() == json::Kind::UInt) return static_cast<double>(value.as_uint());
  if (value.kind() == json::Kind::Int) return static_cast<double>(value.as_int());
  if (value.kind() == json::Kind::Float) {
    const double v = value.as_double();
    // 3.0 is accepted as 3 and 3.5 is not. The finite test is needed because infinity equals its
    // own floor and would otherwise pass.
    if (std::isfinite(v) && std::floor(v) == v) return v;
  }
  return std::nullopt;
}

// True only for a whole number above 1, so 2 and 2.0 both count as newer. A missing version, a
// string or 1.5 gives false and is left to the checks that decode the content.
bool newer_building_version(const json::Value& holder) {
  if (!holder.is_object()) return false;
  const json::Value* version = holder.find("version");
  if (!version) return false;
  auto number = whole_number(*version);
  return number && *number > 1;
}

// Gives null both for a missing member and for one of another kind, so callers skip either. The
// pointer refers into `value` and must not outlive it; callers make sure first that `value` is an
// object.
const json::Array* array_member(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  return member && member->is_array() ? &member->as_array() : nullptr;
}

}  // namespace

Result<StoredWorldFile> read_stored_world_file(const fs::path& world_file) {
  auto info = link_metadata(world_file);
  if (!info) return std::move(info).take_error();
  StoredWorldFile stored;
  // A missing file is an ordinary answer with `present` false, not an error, which lets a first
  // save go ahead.
  if (!info->has_value()) return stored;
  if (!S_ISREG((*info)->st_mode))
    return make_error("Expected a regular World file: " + path_display_text(world_file));
  auto bytes = read_file(world_file, FileKind::Record, Links::Refuse);
  if (!bytes) return std::move(bytes).take_error();
  // Set before parsing, so a file with broken JSON is reported as present, without a value and
  // with `parse_error` filled. Callers have to test `present` first and `value` second.
  stored.present = true;
  auto value = json::parse(*bytes);
  if (value) {
    stored.value = std::move(*value);
  } else {
    stored.parse_error = value.error();
  }
  return stored;
}

Result<void> check_world_json_versions(const json::Value& stored) {
  if (!stored.is_object()) return {};
  // A missing or null version passes. Otherwise it must be a whole number from 1 to the current
  // version: 0 and anything above get the unsupported message, while 2.5 or a string gets the
  // invalid one.
  if (const json::Value* version = stored.find("schemaVersion"); version && !version->is_null()) {
    auto number = whole_number(*version);
    if (!number) return make_error(kInvalidSchema);
    if (*number < 1 || *number > model::WORLD_SCHEMA_VERSION) {
      return make_error(std::string(model::kUnsupportedWorldSchemaVersion));
    }
  }
  if (const json::Array* maps = array_member(stored, "drawnMaps")) {
    for (const json::Value& map : *maps) {
      if (newer_building_version(map)) return make_error(kNewerBuilding);
    }
  }
  if (const json::Value* building = stored.find("worldBuilding");
      building && newer_building_version(*building)) {
    return make_error(kNewerBuilding);
  }
  return {};
}

// Decodes the parts only to learn whether they can be read, and throws the results away. Members
// that are missing or null pass, and so do maps and entities that are not objects.
Result<void> check_saved_world_parts(const json::Value& stored) {
  if (!stored.is_object()) return {};
  if (const json::Array* maps = array_member(stored, "drawnMaps")) {
    for (const json::Value& map : *maps) {
      const json::Value* terrain = map.is_object() ? map.find("terrainV2") : nullptr;
      if (!terrain || terrain->is_null()) continue;
      // The limits are checked on the raw JSON before the terrain is decoded, so one that exceeds
      // them is turned down without building the full structure.
      if (auto guard = model::check_world_building_limits(*terrain); !guard) return guard;
      if (auto read = json::read_value<model::TerrainV2>(*terrain); !read) return make_error(read.error());
    }
  }
  if (const json::Value* building = stored.find("worldBuilding"); building && !building->is_null()) {
    if (auto read = model::read_world_building(*building); !read) return make_error(read.error());
  }
  if (const json::Array* entities = array_member(stored, "entities")) {
    for (const json::Value& entity : *entities) {
      if (!entity.is_object()) continue;
      if (const json::Value* memos = entity.find("voiceMemos"); memos && !memos->is_null()) {
        auto read = json::read_value<std::vector<model::WorldVoiceMemo>>(*memos);
        if (!read) return make_error(read.error());
      }
      if (const json::Value* media = entity.find("mediaReferences"); media && !media->is_null()) {
        auto read = json::read_value<std::vector<model::WorldMediaReference>>(*media);
        if (!read) return make_error(read.error());
      }
    }
  }
  return {};
}

// An absent record means that the file belongs to no branch. A record that is present but null is
// not treated as absent: it goes to the decoder like any other value.
Result<std::optional<model::ExperimentalBranch>> branch_record_of(const json::Value& stored) {
  const json::Value* record = stored.is_object() ? stored.find("experimentalBranch") : nullptr;
  if (!record) return std::optional<model::ExperimentalBranch>{};
  auto read = json::read_value<model::ExperimentalBranch>(*record);
  if (!read) return make_error("Invalid World branch identity: " + read.error());
  return std::optional<model::ExperimentalBranch>(std::move(*read));
}

// Unlike a missing file, which gives an empty record, a file that does not parse is an error,
// because nothing can be said about which branch owns it.
Result<std::optional<model::ExperimentalBranch>> check_branch_ownership(const fs::path& world_file) {
  auto stored = read_stored_world_file(world_file);
  if (!stored) return std::move(stored).take_error();
  if (!stored->present) return std::optional<model::ExperimentalBranch>{};
  if (!stored->value) return make_error(stored->parse_error);
  return branch_record_of(*stored->value);
}

Result<std::string> serialise_world_for_save(const model::World& world,
                                             const std::optional<WorldBranchState>& branch) {
  if (auto maps = model::validate_world_drawn_maps(world); !maps) return std::move(maps).take_error();
  if (!branch) {
    // An unset version counts as 0, so a World without one, or with an older one, is stamped with
    // the current version. A World already at or above it is written as it is.
    if (world.schema_version.value_or(0) >= model::WORLD_SCHEMA_VERSION)
      return model::world_to_pretty_json(world);
    // The stamp goes on a copy, so the caller's World keeps the version it had.
    model::World stamped = world;
    stamped.schema_version = model::WORLD_SCHEMA_VERSION;
    return model::world_to_pretty_json(stamped);
  }
  // A branch's World keeps the record of the branch that owns it.
  json::Value document = model::write_world(world);
  if (!document.is_object()) return make_error("The World could not be written.");
  // Replaces any record already in the document, so the saved file names the branch it is being
  // saved for.
  document.as_object().insert_or_assign("experimentalBranch", json::to_value(branch->snapshot.identity));
  return json::write_pretty(document);
}

}  // namespace sorvel::persistence
