// The key identifiers of three World records that other code relies on: each gives the number
// of a key's member in its record (the record's member order) or the readers' unknown-field
// error, comparing byte for byte. Every reader of these records finds its keys through them.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::model {

// `SnapshotFile`: owner 0, path 1, sha256 2, bytes 3.
Result<std::size_t> snapshot_file_field_from_key(std::string_view key);
// `BranchSnapshot`: version 0, identity 1, … branchWorldId 7, … directories 12.
Result<std::size_t> branch_snapshot_field_from_key(std::string_view key);

namespace world_reader {
// `Selection`: entryIds 0, mediaReferences 1, … includeCanvasDrawings 7, cards 8, mapPresentation 9.
Result<std::size_t> selection_field_from_key(std::string_view key);
}  // namespace world_reader

}  // namespace sorvel::model
