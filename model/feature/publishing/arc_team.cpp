// Field tables of the review-copy team.
#include "model/feature/publishing/arc_team.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
// Must test for the same word that ArcTeamMember::state starts with, since a state left out on
// writing comes back as that default. The match is exact: "Invited" or an empty state is written
// out.
bool is_invited(const std::string& state) { return state == "invited"; }
}  // namespace

// Only `name` and `email` have to be present. A member sent with just those two gets an empty id,
// the state "invited" and none for the rest.
SORVEL_JSON_RECORD_TABLE(ArcTeamMember, "ArcTeamMember", j::RecordOptions{},
                         j::field<&ArcTeamMember::id>("id", j::defaulted),
                         j::field<&ArcTeamMember::name>("name"), j::field<&ArcTeamMember::email>("email"),
                         j::field<&ArcTeamMember::note>("note", j::optional_defaulted),
                         j::field<&ArcTeamMember::added_at>("addedAt", j::optional_defaulted),
                         j::field<&ArcTeamMember::state>("state", j::defaulted,
                                                         j::omit_if<std::string, &is_invited>()),
                         j::field<&ArcTeamMember::invited_at>("invitedAt", j::optional_defaulted),
                         j::field<&ArcTeamMember::link_id>("linkId", j::optional_defaulted),
                         j::field<&ArcTeamMember::review_note>("reviewNote", j::optional_defaulted),
                         j::field<&ArcTeamMember::reviewed_at>("reviewedAt", j::optional_defaulted));

// The 1 in the struct serves only teams built in code; a file has to state its version.
SORVEL_JSON_RECORD_TABLE(ArcTeam, "ArcTeam", j::RecordOptions{}, j::field<&ArcTeam::version>("version"),
                         j::field<&ArcTeam::generation>("generation", j::defaulted),
                         j::field<&ArcTeam::members>("members", j::defaulted));

}  // namespace sorvel::model
