// The entities a World id reference points at, as the World id-reference check lists them: a
// JSON Pointer to each entity and its name, a bounded number of them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"

namespace sorvel::domain {

struct EntityIdEntry {
  std::uint64_t position = 0;  // index in the World's `entities` array
  json::Value entity;          // the entity's object (its "name" member is all that is read)
};

// A World's entities by their id text, each list in `entities` order: the index the World
// id-reference check builds before it walks the references.
using EntityIdIndex = std::map<std::string, std::vector<EntityIdEntry>, std::less<>>;

struct ReferenceTarget {
  std::string path;  // "/entities/N"
  std::string name;  // at most 240 characters
  bool operator==(const ReferenceTarget&) const = default;
};
SORVEL_JSON_RECORD(ReferenceTarget);

// At most `limit` targets, in the entries' order; no entries gives none.
std::vector<ReferenceTarget> id_reference_targets(const std::vector<EntityIdEntry>* entries,
                                                  std::size_t limit);

}  // namespace sorvel::domain
