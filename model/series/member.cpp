/*
 * Ties the members of the backup record to their JSON keys, and refuses an object that holds a key
 * outside the table.
 */
#include "model/series/member.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(Member, "Member", j::refuse_unknown_keys(), j::field<&Member::id>("id"),
                         j::field<&Member::name>("name"), j::field<&Member::position>("position"),
                         j::field<&Member::blurb>("blurb", j::null_when_absent),
                         j::field<&Member::link>("link", j::null_when_absent));

}  // namespace sorvel::model
