// The seed-book check: whether a book may be the source of a canonical series World, and the
// identity and title of the book that passes.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"
#include "model/world/history.hpp"

namespace sorvel::persistence {

struct SeedBook {
  // `root` is the folder as given; the hashes are those of the manifest and book file bytes.
  model::world_promotion::Identity identity;
  std::string title;  // the book's `metadata.title`, untrimmed
};

// `folder` is a book's project folder in canonical form; the caller holds the storage lock.
// Refuses, first refusal ending the check: a World path inside a branch base; a folder inside a
// branch folder ("An experimental branch cannot seed a canonical series World."); a manifest or
// book file that is missing ("The required file is missing: " and the path), not a regular file
// or unreadable; a manifest version other than "1" or "2" ("This book uses an unsupported project
// version."); a book or styles file named "world.json"; a blank book id or a branch book.
Result<SeedBook> load_series_seed_book(const std::filesystem::path& folder);

}  // namespace sorvel::persistence
