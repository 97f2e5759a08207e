// The collections of a World whose records carry identifiers that must be present and unique,
// and the audit of a World's identities against them. The audit works on the World as parsed
// JSON, so that it sees exactly what the file holds (a number where text belongs, a blank id).
#pragma once

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::persistence {

// One collection: the keys from the root of the World's JSON down to it (every key but the last
// leads to an array, each element descended into, or to an object), and the key that holds each
// record's identifier.
struct Namespace {
  std::vector<std::string> path;
  std::string field;
};
SORVEL_JSON_RECORD(Namespace);

// The built-in table of 38 namespaces, parsed on the first call; the same list for every caller.
const std::vector<Namespace>& identity_namespaces();

// The built-in table's JSON text, byte for byte.
std::string_view identity_namespaces_text();

// The problems of one World: locations of missing identifiers ("/entities/4/id") and duplicate
// problems ("/maps/0/pins: harbour"), each sorted in byte order without repeats.
struct IdentityAudit {
  std::vector<std::string> missing;
  std::vector<std::string> duplicates;
  bool passed() const { return missing.empty() && duplicates.empty(); }
};

// The root `id`, every namespace in table order, then the objects of each drawn map with a
// `creator` (stamps, strokes and labels share one set of identifiers). Never fails.
IdentityAudit audit_world_identities(const json::Value& world);

inline constexpr std::string_view kIdentityRepairNeeded = "World identities need repair before writing: ";

// "Portable World contains empty or duplicate IDs…", the Markdown import and the other reviews
// list the identity audit's problems under these two keys.
struct IdentityReport {
  std::vector<std::string> empty;
  std::vector<std::string> duplicate;
  bool clean() const { return empty.empty() && duplicate.empty(); }
};
IdentityReport world_identity_report(const json::Value& world);

// Nothing when the audit passes; otherwise the write gate's refusal naming the first missing
// location, or else the first duplicate problem, as a JSON string.
Result<void> check_world_identities(const json::Value& world);

// A World given as parsed JSON checked as a whole before it is written: read as a World, its drawn
// maps validated, its identities audited; answered with `schemaVersion` raised to at least 37.
Result<json::Value> world_from_json_value(json::Value value);

}  // namespace sorvel::persistence
