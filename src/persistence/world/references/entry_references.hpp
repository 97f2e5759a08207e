// Every place in a World that refers to an entry by its identifier, as JSON Pointers, each with
// the entries that identifier resolves to. The walk reads the World as parsed JSON and never
// fails: a part that is absent or of an unexpected type is passed over. Identity repair lists the
// places for the author; entry merge and deletion walk them with a visitor of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "src/domain/layout/helpers/reference_targets.hpp"

namespace sorvel::persistence {

struct EntryReferenceRow {
  std::string path;                           // where the reference is
  std::string entry_id;                       // the identifier found there, as stored
  std::vector<domain::ReferenceTarget> targets;  // the first 20 entries carrying it, in `entities` order
  std::uint64_t target_count = 0;
  bool operator==(const EntryReferenceRow&) const = default;
};
SORVEL_JSON_RECORD(EntryReferenceRow);

struct EntryReferenceReport {
  std::vector<EntryReferenceRow> rows;  // at most the walk's limit, in visiting order
  std::uint64_t total = 0;
  std::uint64_t missing = 0;              // naming no entry, or blank
  std::uint64_t ambiguous = 0;            // naming two or more entries
  std::uint64_t unclassified_fields = 0;  // entry custom fields whose kind is not decided
  bool operator==(const EntryReferenceReport&) const = default;
};
SORVEL_JSON_RECORD(EntryReferenceReport);

// Called with (location, identifier) for every recorded location, whether or not a row is kept.
using ReferenceVisitor = std::function<void(std::string_view location, std::string_view id)>;

// What one scan fills as it counts: the report, the most rows it keeps, the entries of
// `entities` under their id text (in array order) and the visitor (none: nobody is told).
struct EntryReferenceScan {
  EntryReferenceReport report;
  std::size_t limit = 0;
  domain::EntityIdIndex targets;
  const ReferenceVisitor* visitor = nullptr;
};

// Counts one reference at `path`. No id is no reference; nor is an empty id of an optional place.
void record_entry_reference(EntryReferenceScan& scan, const std::string& path, const std::string* id,
                            bool optional);
// The same for an id that is there and a place that is not optional.
void record_entry_reference_at(EntryReferenceScan& scan, const std::string& path, const std::string& id);
// The object's member `name`, an id when it is text, at the parent path and the escaped name.
void record_entry_reference_member(EntryReferenceScan& scan, const json::Value& object,
                                   const std::string& parent, std::string_view name, bool optional);

inline constexpr std::size_t kReferenceTargetLimit = 20;
inline constexpr std::size_t kReferenceNameLimit = 240;  // characters

EntryReferenceReport collect_entry_references(const json::Value& world, std::size_t limit,
                                              const ReferenceVisitor& visitor);

// The entry references of the drawn maps' terrain data and of `worldBuilding`, in their order;
// the visitor is called for each.
void collect_world_building_references(const json::Value& world, const ReferenceVisitor& visitor);

}  // namespace sorvel::persistence
