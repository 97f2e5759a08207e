// What the series tasks answer: a row of the series list, and one outcome per member book of the
// style push, the "Also by" update, the stale check and the batch export. `error` is left out
// when there is none; `ok` is false whenever it is present. Tables in outcomes.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

struct SeriesListEntry {
  std::string id;
  std::string name;
  std::uint64_t book_count = 0;
  bool operator==(const SeriesListEntry&) const = default;
};
SORVEL_JSON_RECORD(SeriesListEntry);

struct SeriesBookOutcome {
  std::string project_path;
  bool ok = false;
  std::optional<std::string> error;
  bool operator==(const SeriesBookOutcome&) const = default;
};
SORVEL_JSON_RECORD(SeriesBookOutcome);

// `staleSharedBlocks` names the book's sections whose shared block changed since they were
// placed.
struct SeriesStaleRow {
  std::string project_path;
  std::vector<std::string> stale_shared_blocks;
  bool also_by_stale = false;
  std::optional<std::string> error;
  bool operator==(const SeriesStaleRow&) const = default;
};
SORVEL_JSON_RECORD(SeriesStaleRow);

// One product of a release pack: the format's name, whether it was written, and its path or the
// reason it was not.
struct ReleaseArtifact {
  std::string artifact;
  bool ok = false;
  std::string path_or_error;
  bool operator==(const ReleaseArtifact&) const = default;
};
SORVEL_JSON_RECORD(ReleaseArtifact);

struct SeriesExportRow {
  std::string project_path;
  bool ok = false;
  std::vector<ReleaseArtifact> artifacts;
  std::optional<std::string> error;
  bool operator==(const SeriesExportRow&) const = default;
};
SORVEL_JSON_RECORD(SeriesExportRow);

}  // namespace sorvel::model
