#include "src/persistence/world/store/saved_world_checks.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/series/document_copies.hpp"
#include "model/world/building/world_building.hpp"
#include "model/world/entries/entity.hpp"
#include "model/world/entries/entry_attachments.hpp"
#include "model/world/maps/drawn_map.hpp"
#include "model/world/maps/drawn_map_checks.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"
#include "src/persistence/world/store/world_text_read.hpp"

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
    if (std::isfinite(v) && std::floor(v) == v) return v;
  }
  return std::nullopt;
}

bool newer_building_version(const json::Value& holder) {
  if (!holder.is_object()) return false;
  const json::Value* version = holder.find("version");
  if (!version) return false;
  auto number = whole_number(*version);
  return number && *number > 1;
}

const json::Array* array_member(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  return member && member->is_array() ? &member->as_array() : nullptr;
}

}  // namespace

// The keys of a stored World the checks look at; every other key is passed over unread.
namespace stored_marks {
namespace j = sorvel::json;
struct VersionMark {
  std::optional<json::Value> version;
};
SORVEL_JSON_RECORD(VersionMark);
struct TerrainMark {
  std::optional<VersionMark> terrain_v2;
};
SORVEL_JSON_RECORD(TerrainMark);
struct StoredWorldMarks {
  std::optional<json::Value> schema_version;
  std::optional<std::vector<TerrainMark>> drawn_maps;
  std::optional<VersionMark> world_building;
  std::optional<json::Value> experimental_branch;
};
SORVEL_JSON_RECORD(StoredWorldMarks);
struct BranchMark {
  std::optional<json::Value> experimental_branch;
};
SORVEL_JSON_RECORD(BranchMark);

SORVEL_JSON_RECORD_TABLE(VersionMark, "VersionMark", j::RecordOptions{},
                         j::field<&VersionMark::version>("version", j::optional_defaulted));
SORVEL_JSON_RECORD_TABLE(TerrainMark, "TerrainMark", j::RecordOptions{},
                         j::field<&TerrainMark::terrain_v2>("terrainV2", j::optional_defaulted));
SORVEL_JSON_RECORD_TABLE(StoredWorldMarks, "StoredWorldMarks", j::RecordOptions{},
                         j::field<&StoredWorldMarks::schema_version>("schemaVersion", j::optional_defaulted),
                         j::field<&StoredWorldMarks::drawn_maps>("drawnMaps", j::optional_defaulted),
                         j::field<&StoredWorldMarks::world_building>("worldBuilding", j::optional_defaulted),
                         j::field<&StoredWorldMarks::experimental_branch>("experimentalBranch",
                                                                          j::optional_defaulted));
SORVEL_JSON_RECORD_TABLE(BranchMark, "BranchMark", j::RecordOptions{},
                         j::field<&BranchMark::experimental_branch>("experimentalBranch",
                                                                    j::optional_defaulted));
}  // namespace stored_marks
using stored_marks::BranchMark;
using stored_marks::StoredWorldMarks;

namespace {

// A null record reads as absent here; the full road tells it from a missing one.
bool names_branch_key(std::string_view bytes) {
  return bytes.find("experimentalBranch") != std::string_view::npos;
}

std::optional<std::optional<model::ExperimentalBranch>> record_of_mark(const std::optional<json::Value>& mark,
                                                                       std::string_view bytes) {
  using Record = std::optional<model::ExperimentalBranch>;
  if (!mark) {
    if (names_branch_key(bytes)) return std::nullopt;
    return Record{};
  }
  auto read = model::deserialize_experimental_branch_value(*mark);
  if (!read) return std::nullopt;
  return Record(std::move(*read));
}

// The saved World's text, whole: the checks before a save read it at any size, so a World
// that has grown past what is opened can still be saved again. It must be UTF-8.
Result<std::string> read_saved_world_text(const fs::path& world_file) {
  constexpr std::uint64_t kWhole = std::numeric_limits<std::uint64_t>::max();
  OpenOutcome opened = open_for_reading(world_file, Links::Refuse, kWhole);
  if (opened.problem != OpenProblem::None)
    return make_error(open_problem_text(world_file, opened.problem, opened.error, FileKind::Record));
  auto bytes = read_open_file(opened.file, world_file, FileKind::Record, kWhole);
  if (bytes && !json::is_valid_utf8(*bytes)) return make_error(std::string(json::kInvalidUtf8Stream));
  return bytes;
}

}  // namespace

std::optional<std::optional<model::ExperimentalBranch>> stored_world_passes(std::string_view bytes) {
  auto marks = json::read_record<StoredWorldMarks>(bytes);
  if (!marks) return std::nullopt;
  // The version checks, on a small value holding only what they read.
  json::Object head;
  if (marks->schema_version) head.insert_or_assign("schemaVersion", *marks->schema_version);
  if (marks->drawn_maps) {
    json::Array maps;
    for (const auto& map : *marks->drawn_maps) {
      json::Object one;
      if (map.terrain_v2 && map.terrain_v2->version) {
        json::Object terrain;
        terrain.insert_or_assign("version", *map.terrain_v2->version);
        one.insert_or_assign("terrainV2", json::Value(std::move(terrain)));
      }
      maps.push_back(json::Value(std::move(one)));
    }
    head.insert_or_assign("drawnMaps", json::Value(std::move(maps)));
  }
  if (marks->world_building && marks->world_building->version) {
    json::Object building;
    building.insert_or_assign("version", *marks->world_building->version);
    head.insert_or_assign("worldBuilding", json::Value(std::move(building)));
  }
  if (!check_world_json_versions(json::Value(std::move(head)))) return std::nullopt;
  // Read as a World, every part by its own reader.
  if (!model::world_from_json_text(bytes)) return std::nullopt;
  return record_of_mark(marks->experimental_branch, bytes);
}

std::optional<std::optional<model::ExperimentalBranch>> quick_branch_record(std::string_view bytes) {
  auto mark = json::read_record<BranchMark>(bytes);
  if (!mark) return std::nullopt;
  return record_of_mark(mark->experimental_branch, bytes);
}

Result<StoredWorldFile> read_stored_world_file(const fs::path& world_file, bool parse) {
  auto info = link_metadata(world_file);
  if (!info) return std::move(info).take_error();
  StoredWorldFile stored;
  if (!info->has_value()) return stored;
  if (!S_ISREG((*info)->st_mode))
    return make_error("Expected a regular World file: " + path_display_text(world_file));
  auto bytes = read_saved_world_text(world_file);
  if (!bytes) return std::move(bytes).take_error();
  stored.present = true;
  stored.bytes = std::move(*bytes);
  if (parse) parse_stored_world(stored);
  return stored;
}

void parse_stored_world(StoredWorldFile& stored) {
  auto value = json::parse(stored.bytes);
  if (value) {
    stored.value = std::move(*value);
  } else {
    stored.parse_error = value.error();
  }
}

std::vector<const json::Value*> drawn_map_terrain_values(const json::Value& document) {
  std::vector<const json::Value*> values;
  if (!document.is_object()) return values;
  if (const json::Array* maps = array_member(document, "drawnMaps"))
    for (const json::Value& map : *maps)
      if (const json::Value* terrain = map.is_object() ? map.find("terrainV2") : nullptr)
        values.push_back(terrain);
  return values;
}

Result<void> check_world_json_versions(const json::Value& stored) {
  if (!stored.is_object()) return {};
  if (const json::Value* version = stored.find("schemaVersion"); version && !version->is_null()) {
    auto number = whole_number(*version);
    if (!number || *number < 0 || *number > 4'294'967'295.0) return make_error(kInvalidSchema);
    if (*number < 1 || *number > model::WORLD_SCHEMA_VERSION) {
      return make_error(std::string(model::kUnsupportedWorldSchemaVersion));
    }
  }
  for (const json::Value* terrain : drawn_map_terrain_values(stored))
    if (newer_building_version(*terrain)) return make_error(kNewerBuilding);
  if (const json::Value* building = stored.find("worldBuilding");
      building && newer_building_version(*building)) {
    return make_error(kNewerBuilding);
  }
  return {};
}

Result<void> check_saved_world_versions(const fs::path& world_file) {
  auto stored = read_stored_world_file(world_file);
  if (!stored) return std::move(stored).take_error();
  if (!stored->present || !stored->value) return {};
  return check_world_json_versions(*stored->value);
}

namespace {

Result<void> kept_parts_of(const json::Value& stored) {
  if (!stored.is_object()) return {};
  if (const json::Array* maps = array_member(stored, "drawnMaps")) {
    for (const json::Value& map : *maps) {
      const json::Value* terrain = map.is_object() ? map.find("terrainV2") : nullptr;
      if (!terrain || terrain->is_null()) continue;
      if (auto read = model::check_preview_data(*terrain); !read) return make_error(read.error());
    }
  }
  if (const json::Value* building = stored.find("worldBuilding"); building && !building->is_null()) {
    if (auto read = model::check_world_building_object(*building); !read) return make_error(read.error());
  }
  if (const json::Array* entities = array_member(stored, "entities")) {
    for (const json::Value& entity : *entities) {
      if (!entity.is_object()) continue;
      // Each list with its own rules (count, repeated ids, valid items), as the entry reads it.
      if (const json::Value* memos = entity.find("voiceMemos")) {
        if (auto read = model::read_voice_memos(*memos); !read) return make_error(read.error());
      }
      if (const json::Value* media = entity.find("mediaReferences")) {
        if (auto read = model::read_media_references(*media); !read) return make_error(read.error());
      }
    }
  }
  return {};
}

}  // namespace

Result<void> saved_world_parts(const fs::path& world_file) {
  auto stored = read_stored_world_file(world_file);
  if (!stored) return std::move(stored).take_error();
  if (!stored->present || !stored->value) return {};
  return kept_parts_of(*stored->value);
}

Result<std::optional<model::ExperimentalBranch>> branch_record_of(const json::Value& stored) {
  const json::Value* record = stored.is_object() ? stored.find("experimentalBranch") : nullptr;
  if (!record) return std::optional<model::ExperimentalBranch>{};
  auto read = model::deserialize_experimental_branch_value(*record);
  if (!read) return make_error("Invalid World branch identity: " + read.error());
  return std::optional<model::ExperimentalBranch>(std::move(*read));
}

Result<std::optional<model::ExperimentalBranch>> check_branch_ownership(const fs::path& world_file) {
  auto info = link_metadata(world_file);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return std::optional<model::ExperimentalBranch>{};
  if (!S_ISREG((*info)->st_mode))
    return make_error("Expected a regular World file: " + path_display_text(world_file));
  auto bytes = read_saved_world_text(world_file);
  if (!bytes) return std::move(bytes).take_error();
  if (auto quick = quick_branch_record(*bytes)) return std::move(*quick);
  auto value = json::parse(*bytes);
  if (!value) return std::move(value).take_error();
  return branch_record_of(*value);
}

namespace {

// The value kept for the caller, audited and read back by the borrowed reading; the audit's
// refusal comes first. When both refuse, the reader's text is left in `reader_refusal` for a
// branch's save, which reads before it audits.
Result<json::Value> kept_and_read_back(json::Value document, std::optional<std::string>& reader_refusal) {
  auto audited = check_world_identities(document);
  auto read = model::deserialize_world_value_ref(document);
  if (!audited) {
    if (!read) reader_refusal = read.error();
    return std::move(audited).take_error();
  }
  if (!read) return std::move(read).take_error();
  return document;
}

// The value not kept: audited first, then read back by the owned reading, which moves the value's
// texts into the World instead of copying them.
Result<void> taken_and_read_back(json::Value document) {
  if (auto audited = check_world_identities(document); !audited) return audited;
  if (auto read = model::deserialize_world_value_in_place(document); !read)
    return std::move(read).take_error();
  return {};
}

}  // namespace

Result<void> check_world_reads_back(const model::World& world) {
  return WorldReadBack(world, false).result();
}

WorldReadBack::WorldReadBack(const model::World& world, bool keep_document)
    : world_(world), kept_(keep_document) {}

Result<json::Value> WorldReadBack::run() {
  if (kept_) return kept_and_read_back(model::write_world(world_), reader_refusal_);
  if (auto read = taken_and_read_back(model::write_world(world_)); !read) return std::move(read).take_error();
  return json::Value();
}

Result<void> WorldReadBack::result() {
  auto document = run();
  if (!document) return std::move(document).take_error();
  return {};
}

Result<json::Value> WorldReadBack::document() {
  auto document = run();
  if (!document || kept_) return document;
  // The value was taken by the read back; the World it was written from gives it again.
  return model::write_world(world_);
}

Result<json::Value> WorldReadBack::branch_document() {
  auto document = run();
  if (!document) {
    if (reader_refusal_) return make_error(*reader_refusal_);
    // The taken route stops at the audit's refusal without reading: read once more, reader first.
    if (!kept_) return world_from_json_value(model::write_world(world_));
    return document;
  }
  if (!kept_) document = model::write_world(world_);
  json::Value& value = *document;
  if (value.is_object() && world_.schema_version.value_or(0) < model::WORLD_SCHEMA_VERSION) {
    value.as_object().insert_or_assign(
        "schemaVersion", json::Value(static_cast<unsigned long long>(model::WORLD_SCHEMA_VERSION)));
  }
  return document;
}

std::string canonical_world_text(const model::World& world, std::size_t likely_size) {
  // Room for the whole text at once, in large pages, when the size of the file it replaces is
  // known: tens of megabytes then never grow by copying themselves and fault in a few pages.
  constexpr std::size_t kRoomLimit = std::size_t{512} << 20;
  std::string bytes;
  if (likely_size > 0) {
    bytes.reserve(std::min(likely_size + likely_size / 8 + 65536, kRoomLimit));
    advise_large_pages(bytes);
  } else {
    bytes.reserve(json::kFirstTextRoom);
  }
  if (world.schema_version.value_or(0) >= model::WORLD_SCHEMA_VERSION) {
    model::world_to_json_writer_2(world, bytes);
  } else {
    model::World stamped = model::clone_world(world);
    model::raise_schema_version(stamped);
    model::world_to_json_writer_2(stamped, bytes);
  }
  return bytes;
}

Result<std::string> world_document_bytes(const model::World& world, const model::Book* owner,
                                         std::size_t likely_size, WorldReadBack* started) {
  if (auto maps = model::validate_world_drawn_maps(world); !maps) return std::move(maps).take_error();
  std::optional<WorldReadBack> own;
  WorldReadBack& read_back = started ? *started : own.emplace(world, owner != nullptr);
  if (owner == nullptr) {
    if (auto checked = read_back.result(); !checked) return std::move(checked).take_error();
    return canonical_world_text(world, likely_size);
  }
  // An owned World passes the same audit and read back as any other, but read back first, and
  // the value it was read back from is the one stored, `schemaVersion` at least 37; a branch's
  // World keeps the record of the branch that owns it. The value is written as it stands, so
  // every object's keys, the branch record's too, come out in byte order.
  auto written = read_back.branch_document();
  if (!written) return std::move(written).take_error();
  json::Value& document = *written;
  if (!document.is_object()) return make_error("The World could not be written.");
  if (const auto& branch = owner->metadata.experimental_branch)
    document.as_object().insert_or_assign("experimentalBranch", model::write_experimental_branch(*branch));
  return json::write_pretty(document);
}

}  // namespace sorvel::persistence
