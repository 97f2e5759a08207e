// A book's planning record in "planning.json" beside the book: read and checked, and saved under
// its revision, so that a window that did not see the latest plan cannot overwrite it. Both
// operations run under the storage lock; the file is never rewritten by a read.
#pragma once

#include <cstdint>
#include <filesystem>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::persistence {

inline constexpr const char* kPlanningFileName = "planning.json";

// The stored record, or the empty record when the book has none yet; else the author's text.
Result<json::Value> read_planning_document(const std::filesystem::path& project);

// Stores `document` when the stored revision is `expected_revision` and the document's own is
// one more; answers the document as given.
Result<json::Value> save_planning_document(const std::filesystem::path& project, json::Value document,
                                           std::uint64_t expected_revision);

}  // namespace sorvel::persistence
