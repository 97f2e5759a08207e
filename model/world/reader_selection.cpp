// Field tables of the World reader selection records.
#include "model/world/reader_selection.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(ReferenceChoice, "ReferenceChoice", j::refuse_unknown_keys(),
                         j::field<&ReferenceChoice::entry_id>("entryId"),
                         j::field<&ReferenceChoice::reference_id>("referenceId"));

}  // namespace sorvel::model
