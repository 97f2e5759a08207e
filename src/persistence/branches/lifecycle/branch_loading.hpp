// Loading a branch: proving, before any branch feature trusts a working copy, that its folder
// layout is the expected one, that the base is byte for byte what `branch.json` recorded and
// that the working copy's book and World still carry the branch identity. Nothing is written.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/history.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kDiscardMarkerName = ".branch-discarded.json";

// The book files loading reads, handed to a caller that reads them next (the comparison), each
// with the bytes it was parsed from so that the caller can tell the file is still the same. The
// branch book was read as a `Book` of the branch's owner; the base book's owner was checked.
// Large parts a command is done with, handed back for it to free after it has answered: taking a
// 20 MB book apart costs tens of milliseconds.
using SpentParts = std::vector<std::shared_ptr<const void>>;

struct LoadedBranchBooks {
  std::string base_bytes;
  json::Value base;
  std::string branch_bytes;
  json::Value branch;
  std::shared_ptr<const void> branch_record;  // the branch `Book`, for the caller to free
  std::shared_ptr<const void> base_record;    // the base `Book`, likewise
};

// The verified snapshot of the branch whose working copy is `project_path`. A World the caller
// has already read (`world`) is used instead of the working copy's "world.json"; `books`, when
// given, receives the book files read on the way.
Result<model::BranchSnapshot> load_branch_snapshot(const std::filesystem::path& project_path,
                                                   const model::World* world = nullptr,
                                                   LoadedBranchBooks* books = nullptr);

// The discard check, then the verified snapshot: what every feature calls before working on a
// branch. Refuses a discarded branch and any folder that is not an intact working copy.
Result<model::BranchSnapshot> read_branch_state(const std::filesystem::path& project_path,
                                                LoadedBranchBooks* books = nullptr);

// The same for a caller that has already read and verified the branch's World: that World is
// held to the snapshot in place of the working copy's "world.json".
Result<model::BranchSnapshot> read_branch_state_for_world(const std::filesystem::path& project_path,
                                                          const model::World& world);

// The discard marker of a working copy: none when absent, the marker when valid for `branch_id`.
Result<std::optional<model::Marker>> read_branch_discard_record(const std::filesystem::path& working_copy,
                                                                const std::string& branch_id);

}  // namespace sorvel::persistence
