/*
 * Gives each of the three records declared in the header its table of JSON keys, tying every key
 * of the front end's text to the member that holds its value.
 */
#include "src/commands/desktop_records.hpp"

namespace sorvel::commands {

namespace j = sorvel::json;

// The quoted keys are the contract with the front end, so a member can be renamed here freely but
// a key cannot: `ready_title` travels as "readyTitle".
SORVEL_JSON_RECORD_TABLE(ExportEvent, "ExportEvent", j::RecordOptions{}, j::field<&ExportEvent::id>("id"),
                         j::field<&ExportEvent::phase>("phase"), j::field<&ExportEvent::label>("label"),
                         j::field<&ExportEvent::completed>("completed"),
                         j::field<&ExportEvent::total>("total"), j::field<&ExportEvent::summary>("summary"),
                         j::field<&ExportEvent::notify>("notify"),
                         j::field<&ExportEvent::ready_title>("readyTitle"));

// Only the outer keys are set here; the entries of `recent` follow the rules of model::RecentBook.
SORVEL_JSON_RECORD_TABLE(DocumentState, "DocumentState", j::RecordOptions{},
                         j::field<&DocumentState::title>("title"), j::field<&DocumentState::dirty>("dirty"),
                         j::field<&DocumentState::path>("path"), j::field<&DocumentState::recent>("recent"),
                         j::field<&DocumentState::recent_label>("recentLabel"),
                         j::field<&DocumentState::empty_label>("emptyLabel"));

SORVEL_JSON_RECORD_TABLE(Reminder, "Reminder", j::RecordOptions{}, j::field<&Reminder::id>("id"),
                         j::field<&Reminder::title>("title"), j::field<&Reminder::fire_at>("fireAt"),
                         j::field<&Reminder::body>("body"));

}  // namespace sorvel::commands
