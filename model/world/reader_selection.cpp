// Field tables of the World reader selection records.
#include "model/world/reader_selection.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(ReferenceChoice, "ReferenceChoice", j::refuse_unknown_keys(),
                         j::field<&ReferenceChoice::entry_id>("entryId"),
                         j::field<&ReferenceChoice::reference_id>("referenceId"));

SORVEL_JSON_RECORD_TABLE(ModelChoice, "Choice", j::refuse_unknown_keys(),
                         j::field<&ModelChoice::entry_id>("entryId"), j::field<&ModelChoice::asset>("asset"));

SORVEL_JSON_RECORD_TABLE(CardSelection, "CardSelection", j::refuse_unknown_keys(),
                         j::field<&CardSelection::column_ids>("columnIds"));

}  // namespace sorvel::model
