// Deep copies of the book and World documents and the exact equality of two Worlds. Every member
// of these records is an owned value, so a copy shares nothing with its source. The equality
// skips no field (not the ids, the times or `schemaVersion`): a caller that must ignore one sets
// it equal on its own copies first (`raise_schema_version`). Floats compare by value (0.0 equals
// -0.0); free JSON values compare as parsed JSON, 1 and 1.0 being unequal.
#pragma once

#include "model/bible/bible.hpp"
#include "model/book/book.hpp"
#include "model/series/series.hpp"
#include "model/world/boards/board.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::model {

inline Book clone_book(const Book& book) { return book; }
inline World clone_world(const World& world) { return world; }
inline StyleProfile clone_style_profile(const StyleProfile& profile) { return profile; }
inline Series clone_series(const Series& series) { return series; }

bool world_eq(const World& a, const World& b);
bool series_bible_eq(const SeriesBible& a, const SeriesBible& b);

// `schemaVersion` present and at least the current version: a review guard raises both Worlds
// before it compares them, so a World saved by this release equals one read from an older file.
void raise_schema_version(World& world);

}  // namespace sorvel::model
