// The review-copy team `arc-team.json`. Field order is positional and written order; the tables
// live in arc_team.cpp. Both records skip keys that are not theirs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

// One member. The times, the link and the two notes are the front end's: kept and returned
// unchanged (an empty text is a value; only absent or null is none). `state` reads "invited"
// when absent and is then left out when written; any other word is kept as given.
struct ArcTeamMember {
  std::string id;  // absent reads as empty; a save gives a blank id a new one
  std::string name;
  std::string email;
  std::optional<std::string> note;
  std::optional<std::string> added_at;
  std::string state = "invited";
  std::optional<std::string> invited_at;
  std::optional<std::string> link_id;
  std::optional<std::string> review_note;
  std::optional<std::string> reviewed_at;
  bool operator==(const ArcTeamMember&) const = default;
};
SORVEL_JSON_RECORD(ArcTeamMember);

// The whole file; the empty team (version 1, generation 0, no members) stands for a project
// without one. `generation` counts saves, so a copy is current when it equals the stored one.
struct ArcTeam {
  std::uint32_t version = 1;
  std::uint64_t generation = 0;
  std::vector<ArcTeamMember> members;
  bool operator==(const ArcTeam&) const = default;
};
SORVEL_JSON_RECORD(ArcTeam);

}  // namespace sorvel::model
