/*
 * Maps a suggested edit to and from JSON, requiring the section and both block lists while either
 * neighbour may be missing.
 */
#include "model/feature/suggestion_patch.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// An edit that only inserts or only deletes still has to send the other list as [].
SORVEL_JSON_RECORD_TABLE(SuggestionPatch, "SuggestionPatch", j::refuse_unknown_keys(),
                         j::field<&SuggestionPatch::section_id>("sectionId"),
                         j::field<&SuggestionPatch::before>("before"),
                         j::field<&SuggestionPatch::after>("after"),
                         j::field<&SuggestionPatch::preceding_id>("precedingId", j::optional_defaulted),
                         j::field<&SuggestionPatch::following_id>("followingId", j::optional_defaulted));

}  // namespace sorvel::model
