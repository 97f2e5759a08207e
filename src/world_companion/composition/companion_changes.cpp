/*
 * Ties each CompanionChange field to its JSON key for the json record layer.
 */
#include "src/world_companion/composition/companion_changes.hpp"

namespace sorvel::companion {

namespace j = sorvel::json;

// An added chapter carries no before and a removed one no after, so those two keys accept a
// missing value.
SORVEL_JSON_RECORD_TABLE(CompanionChange, "CompanionChange", j::RecordOptions{},
                         j::field<&CompanionChange::kind>("kind"), j::field<&CompanionChange::title>("title"),
                         j::field<&CompanionChange::before>("before", j::optional, j::null_when_absent),
                         j::field<&CompanionChange::after>("after", j::optional, j::null_when_absent),
                         j::field<&CompanionChange::after_images>("afterImages"));

}  // namespace sorvel::companion
