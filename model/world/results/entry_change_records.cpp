// Field tables of the entry change records.
#include "model/world/results/entry_change_records.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// The keys "start" and "end" come from `id_start` and `id_end`, not from the members named `start`
// and `end`. All four have the same type, so a mix-up would compile. For `[[e1|Ann]]` at offset 0
// the written "start" is 2, while the member `start` is 0. `whole` and `bare` are not written
// either, yet operator== compares them.
SORVEL_JSON_RECORD_TABLE(WikiReference, "WikiReference", j::RecordOptions{},
                         j::field<&WikiReference::id_start>("start"), j::field<&WikiReference::id_end>("end"),
                         j::field<&WikiReference::entry_id>("entryId"), j::field<&WikiReference::label>("label"));

// Without a label or span both keys disappear, leaving {"path":…,"from":"e1","to":"e2"}.
SORVEL_JSON_RECORD_TABLE(EntryRewrite, "EntryRewrite", j::RecordOptions{},
                         j::field<&EntryRewrite::label>("label"), j::field<&EntryRewrite::path>("path"),
                         j::field<&EntryRewrite::from>("from"), j::field<&EntryRewrite::to>("to"),
                         j::field<&EntryRewrite::span>("span"));

SORVEL_JSON_RECORD_TABLE(RetainedReference, "RetainedReference", j::RecordOptions{},
                         j::field<&RetainedReference::path>("path"),
                         j::field<&RetainedReference::reason>("reason"));

// `value` is a json::Value, so an option can offer text, a list or an object without a change to
// this table.
SORVEL_JSON_RECORD_TABLE(MergeOption, "MergeOption", j::RecordOptions{}, j::field<&MergeOption::id>("id"),
                         j::field<&MergeOption::value>("value"));

SORVEL_JSON_RECORD_TABLE(MergeConflict, "MergeConflict", j::RecordOptions{},
                         j::field<&MergeConflict::path>("path"), j::field<&MergeConflict::reason>("reason"),
                         j::field<&MergeConflict::options>("options"));

// Only `retained` has omit_empty: when it is empty the text opens with "sourceEntry", while the
// other empty lists stay as []. `target_entry` is a plain value and not an optional, so a deletion
// writes "targetEntry":null and keeps the key.
SORVEL_JSON_RECORD_TABLE(EntryChangePlan, "EntryChangePlan", j::RecordOptions{},
                         j::field<&EntryChangePlan::retained>("retained", j::defaulted, j::omit_empty),
                         j::field<&EntryChangePlan::source_entry>("sourceEntry"),
                         j::field<&EntryChangePlan::target_entry>("targetEntry"),
                         j::field<&EntryChangePlan::conflicts>("conflicts"),
                         j::field<&EntryChangePlan::unresolved>("unresolved"),
                         j::field<&EntryChangePlan::blockers>("blockers"),
                         j::field<&EntryChangePlan::rewrites>("rewrites"),
                         j::field<&EntryChangePlan::proposed>("proposed"));

// The record name given to the table, "EntryChangeReference", differs from the C++ type name; a
// search for one will not find the other.
SORVEL_JSON_RECORD_TABLE(ManuscriptEntryReference, "EntryChangeReference", j::RecordOptions{},
                         j::field<&ManuscriptEntryReference::path>("path"),
                         j::field<&ManuscriptEntryReference::entry_id>("entryId"),
                         j::field<&ManuscriptEntryReference::section_id>("sectionId"),
                         j::field<&ManuscriptEntryReference::node_id>("nodeId"),
                         j::field<&ManuscriptEntryReference::text>("text"));

// "path" and "projectPath" are separate keys, and each element of "references" has a "path" of its
// own, so the nesting level decides which one is meant.
SORVEL_JSON_RECORD_TABLE(EntryChangeManuscript, "EntryChangeManuscript", j::RecordOptions{},
                         j::field<&EntryChangeManuscript::owner>("owner"),
                         j::field<&EntryChangeManuscript::project_path>("projectPath"),
                         j::field<&EntryChangeManuscript::path>("path"),
                         j::field<&EntryChangeManuscript::book_id>("bookId"),
                         j::field<&EntryChangeManuscript::title>("title"),
                         j::field<&EntryChangeManuscript::draft_id>("draftId"),
                         j::field<&EntryChangeManuscript::draft_name>("draftName"),
                         j::field<&EntryChangeManuscript::active>("active"),
                         j::field<&EntryChangeManuscript::references>("references"));

}  // namespace sorvel::model
