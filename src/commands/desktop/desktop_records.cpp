/*
 * Ties the members of DocumentState to the keys of the front end's JSON; the two label members
 * read camelCase keys, so the table, not the member name, fixes the format.
 */
#include "src/commands/desktop/desktop_records.hpp"

namespace sorvel::commands {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(DocumentState, "DocumentState", j::RecordOptions{},
                         j::field<&DocumentState::title>("title"), j::field<&DocumentState::dirty>("dirty"),
                         j::field<&DocumentState::path>("path"), j::field<&DocumentState::recent>("recent"),
                         j::field<&DocumentState::recent_label>("recentLabel"),
                         j::field<&DocumentState::empty_label>("emptyLabel"));

}  // namespace sorvel::commands
