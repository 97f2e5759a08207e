// Field tables of the derived-edition records.
#include "model/book/derived_editions.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(DerivedEditionRecord, "DerivedEditionRecord", j::RecordOptions{},
                         j::field<&DerivedEditionRecord::variant_id>("variantId"),
                         j::field<&DerivedEditionRecord::base_profile_id>("baseProfileId"),
                         j::field<&DerivedEditionRecord::kind>("kind"),
                         j::field<&DerivedEditionRecord::name>("name"),
                         j::field<&DerivedEditionRecord::isbn>("isbn", j::optional, j::null_when_absent),
                         j::field<&DerivedEditionRecord::meets_standard>("meetsStandard"));

SORVEL_JSON_RECORD_TABLE(DerivedEditionsFile, "DerivedEditionsFile", j::RecordOptions{},
                         j::field<&DerivedEditionsFile::version>("version"),
                         j::field<&DerivedEditionsFile::editions>("editions"));

SORVEL_JSON_RECORD_TABLE(DerivedEditionTransaction, "DerivedEditionTransaction", j::RecordOptions{},
                         j::field<&DerivedEditionTransaction::version>("version"),
                         j::field<&DerivedEditionTransaction::record>("record"),
                         j::field<&DerivedEditionTransaction::editions>("editions"),
                         j::field<&DerivedEditionTransaction::original_book>("originalBook"),
                         j::field<&DerivedEditionTransaction::book>("book"));

}  // namespace sorvel::model
