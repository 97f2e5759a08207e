/*
 * Compares whole documents member by member, and lifts a World's schema version to the current one
 * without lowering a newer one.
 */
#include "model/series/document_copies.hpp"

#include <algorithm>

namespace sorvel::model {

bool world_eq(const World& a, const World& b) { return a == b; }

bool series_bible_eq(const SeriesBible& a, const SeriesBible& b) { return a == b; }

void raise_schema_version(World& world) {
  world.schema_version = std::max(world.schema_version.value_or(0), WORLD_SCHEMA_VERSION);
}

}  // namespace sorvel::model
