#include "src/persistence/world/identities/identity_namespaces.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "json/text.hpp"
#include "model/series/document_copies.hpp"
#include "model/world/maps/drawn_map_checks.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::persistence {

extern const unsigned char world_identity_namespaces_json[];
extern const std::size_t world_identity_namespaces_json_size;

namespace j = sorvel::json;
SORVEL_JSON_RECORD_TABLE(Namespace, "Namespace", j::RecordOptions{}, j::field<&Namespace::path>("path"),
                         j::field<&Namespace::field>("field"));

namespace {

// Whether `text` holds anything once Unicode white space is trimmed from both ends: some
// character that is not white space (a broken sequence counts, as the trim stops there too).
bool holds_more_than_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      if (c != ' ' && (c < '\t' || c > '\r')) return true;
      ++at;
      continue;
    }
    const std::size_t space = unicode_space_length(text, at);
    if (space == 0) return true;
    at += space;
  }
  return false;
}

// Present: text that is not empty once Unicode white space is trimmed from both ends.
const std::string* present_identifier(const json::Value& record, std::string_view field) {
  if (!record.is_object()) return nullptr;
  const json::Value* id = record.as_object().find(field);
  if (!id || !id->is_string()) return nullptr;
  const std::string& text = id->as_string();
  if (!holds_more_than_space(text)) return nullptr;
  return &text;
}

// The identifiers met in one collection, borrowed from the value and sorted, so that a
// collection of tens of thousands of records costs no allocation per record. One buffer serves
// every collection of the audit.
using SeenIds = std::vector<std::string_view>;

// The identifiers held more than once in `ids` (sorted in place), each once.
template <class Report>
void report_repeats(SeenIds& ids, Report&& report) {
  std::sort(ids.begin(), ids.end());
  for (std::size_t i = 1; i < ids.size(); ++i) {
    if (ids[i] == ids[i - 1] && (i == 1 || ids[i - 1] != ids[i - 2])) report(ids[i]);
  }
}

// One collection instance: the missing records and the repeats within it.
void audit_collection(const json::Array& records, const std::string& location, const std::string& field,
                      IdentityAudit& audit, SeenIds& seen) {
  seen.clear();
  seen.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string* id = present_identifier(records[i], field);
    if (id) {
      seen.emplace_back(*id);
    } else {
      audit.missing.push_back(location + "/" + std::to_string(i) + "/" + field);
    }
  }
  report_repeats(seen,
                 [&](std::string_view id) { audit.duplicates.push_back(location + ": " + std::string(id)); });
}

void check_identity_namespace(const json::Value& value, const std::vector<std::string>& path, std::size_t at,
                              const std::string& location, const std::string& field, IdentityAudit& audit,
                              SeenIds& seen) {
  if (!value.is_object()) return;
  const json::Value* next = value.as_object().find(path[at]);
  if (!next) return;
  const std::string here = location + "/" + path[at];
  if (at + 1 == path.size()) {
    if (next->is_array()) audit_collection(next->as_array(), here, field, audit, seen);
    return;
  }
  if (next->is_array()) {
    const json::Array& elements = next->as_array();
    for (std::size_t i = 0; i < elements.size(); ++i)
      check_identity_namespace(elements[i], path, at + 1, here + "/" + std::to_string(i), field, audit, seen);
  } else {
    check_identity_namespace(*next, path, at + 1, here, field, audit, seen);
  }
}

// The objects of a drawn map made in the map creator: stamps, strokes and labels together. An
// identifier repeated within one list is that list's own repeat (its namespace reports it); here
// only one held by two of the lists counts.
void audit_drawn_map_objects(const json::Value& world, IdentityAudit& audit, SeenIds& seen) {
  const json::Value* maps = world.find("drawnMaps");
  if (!maps || !maps->is_array()) return;
  const json::Array& list = maps->as_array();
  for (std::size_t m = 0; m < list.size(); ++m) {
    const json::Value& map = list[m];
    const json::Value* creator = map.find("creator");
    if (!creator || creator->is_null()) continue;
    // Each list's identifiers once, then the three lists together.
    seen.clear();
    for (const char* key : {"stamps", "strokes", "labels"}) {
      const json::Value* objects = map.find(key);
      if (!objects || !objects->is_array()) continue;
      const std::size_t from = seen.size();
      for (const json::Value& object : objects->as_array()) {
        if (const std::string* id = present_identifier(object, "id")) seen.emplace_back(*id);
      }
      std::sort(seen.begin() + static_cast<std::ptrdiff_t>(from), seen.end());
      seen.erase(std::unique(seen.begin() + static_cast<std::ptrdiff_t>(from), seen.end()), seen.end());
    }
    report_repeats(seen, [&](std::string_view id) {
      audit.duplicates.push_back("/drawnMaps/" + std::to_string(m) + "/objects: " + std::string(id));
    });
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
  SeenIds seen;
  if (!present_identifier(world, "id")) audit.missing.emplace_back("/id");
  for (const Namespace& space : identity_namespaces()) {
    if (space.path.empty()) continue;
    check_identity_namespace(world, space.path, 0, "", space.field, audit, seen);
  }
  audit_drawn_map_objects(world, audit, seen);
  sort_unique(audit.missing);
  sort_unique(audit.duplicates);
  return audit;
}

IdentityReport world_identity_report(const json::Value& world) {
  auto audit = audit_world_identities(world);
  return IdentityReport{std::move(audit.missing), std::move(audit.duplicates)};
}

Result<void> check_world_identities(const json::Value& world) {
  const IdentityAudit audit = audit_world_identities(world);
  if (audit.passed()) return {};
  const std::string& first = audit.missing.empty() ? audit.duplicates.front() : audit.missing.front();
  return make_error(std::string(kIdentityRepairNeeded) + json::write_compact(json::Value(first)));
}

Result<json::Value> world_from_json_value(json::Value value) {
  auto world = model::deserialize_world_value_ref(value);
  if (!world) return std::move(world).take_error();
  if (auto maps = model::validate_world_drawn_maps(*world); !maps) return std::move(maps).take_error();
  // The identities are those of the World as read: a record given by position (an entry or a Wiki
  // block as an array) holds its identifier at its place, not under a key.
  if (auto identities = check_world_identities(model::write_world(*world)); !identities)
    return std::move(identities).take_error();
  if (!value.is_object()) {
    // A World given by position has no key to stamp: it is written in its keyed form.
    model::raise_schema_version(*world);
    return model::write_world(*world);
  }
  if (world->schema_version.value_or(0) < model::WORLD_SCHEMA_VERSION) {
    value.as_object().insert_or_assign(
        "schemaVersion", json::Value(static_cast<unsigned long long>(model::WORLD_SCHEMA_VERSION)));
  }
  return value;
}

}  // namespace sorvel::persistence
