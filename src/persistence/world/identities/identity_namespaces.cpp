#include "src/persistence/world/identities/identity_namespaces.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

#include "json/text.hpp"
#include "model/world/maps/drawn_map_checks.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/projects/project_folders.hpp"

namespace sorvel::persistence {

extern const unsigned char world_identity_namespaces_json[];
extern const std::size_t world_identity_namespaces_json_size;

namespace j = sorvel::json;
SORVEL_JSON_RECORD_TABLE(Namespace, "Namespace", j::RecordOptions{}, j::field<&Namespace::path>("path"),
                         j::field<&Namespace::field>("field"));

namespace {

// Present: text that is not empty once Unicode white space is trimmed from both ends.
const std::string* present_identifier(const json::Value& record, const std::string& field) {
  if (!record.is_object()) return nullptr;
  const json::Value* id = record.as_object().find(field);
  if (!id || !id->is_string()) return nullptr;
  const std::string& text = id->as_string();
  if (text.empty() || trim_unicode_space(text).empty()) return nullptr;
  return &text;
}

// One collection instance: the missing records and the repeats within it.
void audit_collection(const json::Array& records, const std::string& location, const std::string& field,
                      IdentityAudit& audit) {
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string* id = present_identifier(records[i], field);
    if (!id) {
      audit.missing.push_back(location + "/" + std::to_string(i) + "/" + field);
    } else if (!seen.insert(*id).second) {
      audit.duplicates.push_back(location + ": " + *id);
    }
  }
}

void walk(const json::Value& value, const std::vector<std::string>& path, std::size_t at,
          const std::string& location, const std::string& field, IdentityAudit& audit) {
  if (!value.is_object()) return;
  const json::Value* next = value.as_object().find(path[at]);
  if (!next) return;
  const std::string here = location + "/" + path[at];
  if (at + 1 == path.size()) {
    if (next->is_array()) audit_collection(next->as_array(), here, field, audit);
    return;
  }
  if (next->is_array()) {
    const json::Array& elements = next->as_array();
    for (std::size_t i = 0; i < elements.size(); ++i)
      walk(elements[i], path, at + 1, here + "/" + std::to_string(i), field, audit);
  } else {
    walk(*next, path, at + 1, here, field, audit);
  }
}

// The objects of a drawn map made in the map creator: stamps, strokes and labels together.
void audit_drawn_map_objects(const json::Value& world, IdentityAudit& audit) {
  const json::Value* maps = world.find("drawnMaps");
  if (!maps || !maps->is_array()) return;
  const json::Array& list = maps->as_array();
  for (std::size_t m = 0; m < list.size(); ++m) {
    const json::Value& map = list[m];
    const json::Value* creator = map.find("creator");
    if (!creator || creator->is_null()) continue;
    std::set<std::string_view> across;
    for (const char* key : {"stamps", "strokes", "labels"}) {
      const json::Value* objects = map.find(key);
      if (!objects || !objects->is_array()) continue;
      std::set<std::string_view> within;
      for (const json::Value& object : objects->as_array()) {
        const std::string* id = present_identifier(object, "id");
        if (!id || !within.insert(*id).second) continue;
        if (!across.insert(*id).second)
          audit.duplicates.push_back("/drawnMaps/" + std::to_string(m) + "/objects: " + *id);
      }
    }
  }
}

void sort_unique(std::vector<std::string>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

}  // namespace

std::string_view identity_namespaces_text() {
  return {reinterpret_cast<const char*>(world_identity_namespaces_json), world_identity_namespaces_json_size};
}

const std::vector<Namespace>& identity_namespaces() {
  static const std::vector<Namespace> table = [] {
    auto parsed = json::read_record<std::vector<Namespace>>(identity_namespaces_text());
    if (!parsed) {
      // The table is part of the build: a table that does not parse is a defect of the build.
      std::fprintf(stderr, "Bundled World identity namespaces %s\n", parsed.error().c_str());
      std::abort();
    }
    return std::move(*parsed);
  }();
  return table;
}

IdentityAudit audit_world_identities(const json::Value& world) {
  IdentityAudit audit;
  if (!present_identifier(world, "id")) audit.missing.emplace_back("/id");
  for (const Namespace& space : identity_namespaces()) {
    if (space.path.empty()) continue;
    walk(world, space.path, 0, "", space.field, audit);
  }
  audit_drawn_map_objects(world, audit);
  sort_unique(audit.missing);
  sort_unique(audit.duplicates);
  return audit;
}

Result<void> check_world_identities(const json::Value& world) {
  const IdentityAudit audit = audit_world_identities(world);
  if (audit.passed()) return {};
  const std::string& first = audit.missing.empty() ? audit.duplicates.front() : audit.missing.front();
  return make_error(std::string(kIdentityRepairNeeded) + json::write_compact(json::Value(first)) +
                    ". IDs must be nonempty and unique within their collection. Repair a copy with explicit "
                    "reference choices; the saved World has not been changed.");
}

Result<json::Value> world_from_json_value(json::Value value) {
  auto world = model::deserialize_world_value_ref(value);
  if (!world) return std::move(world).take_error();
  if (auto maps = model::validate_world_drawn_maps(*world); !maps) return std::move(maps).take_error();
  if (auto identities = check_world_identities(value); !identities) return std::move(identities).take_error();
  if (world->schema_version.value_or(0) < model::WORLD_SCHEMA_VERSION) {
    value.as_object().insert_or_assign(
        "schemaVersion", json::Value(static_cast<unsigned long long>(model::WORLD_SCHEMA_VERSION)));
  }
  return value;
}

}  // namespace sorvel::persistence
