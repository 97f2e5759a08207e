// Field tables of the derived-edition records.
#include "model/book/derived_editions.hpp"

#include "json/field_identifiers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Entry order gives each field its number and its place in the positional form, so a reordering
// changes both. Of the six, isbn alone is marked optional.
SORVEL_JSON_RECORD_TABLE(DerivedEditionRecord, "DerivedEditionRecord", j::RecordOptions{},
                         j::field<&DerivedEditionRecord::variant_id>("variantId"),
                         j::field<&DerivedEditionRecord::base_profile_id>("baseProfileId"),
                         j::field<&DerivedEditionRecord::kind>("kind"),
                         j::field<&DerivedEditionRecord::name>("name"),
                         j::field<&DerivedEditionRecord::isbn>("isbn", j::optional, j::null_when_absent),
                         j::field<&DerivedEditionRecord::meets_standard>("meetsStandard"));

// Searches the record's own table: "isbn" gives 4, while an unlisted key gives 6, one past the
// last field.
std::size_t derived_edition_field_from_key(std::string_view key) {
  return j::field_number_or_other(sorvel_json_record_info_DerivedEditionRecord, key);
}
namespace {
// Nothing reads this constant; it is there for its initializer, which ties the key function to the
// table. The 6 must equal the number of fields, so a seventh field makes it 7.
[[maybe_unused]] const bool kEditionKeys = j::identify_fields_by(
    sorvel_json_record_info_DerivedEditionRecord, j::skip_other_key<&derived_edition_field_from_key, 6>);
}  // namespace

// Unlike the other two tables, this one has no key function tied to it.
SORVEL_JSON_RECORD_TABLE(DerivedEditionsFile, "DerivedEditionsFile", j::RecordOptions{},
                         j::field<&DerivedEditionsFile::version>("version"),
                         j::field<&DerivedEditionsFile::editions>("editions"));

SORVEL_JSON_RECORD_TABLE(DerivedEditionTransaction, "DerivedEditionTransaction", j::RecordOptions{},
                         j::field<&DerivedEditionTransaction::version>("version"),
                         j::field<&DerivedEditionTransaction::record>("record"),
                         j::field<&DerivedEditionTransaction::editions>("editions"),
                         j::field<&DerivedEditionTransaction::original_book>("originalBook"),
                         j::field<&DerivedEditionTransaction::book>("book"));

std::size_t derived_edition_transaction_field_from_key(std::string_view key) {
  return j::field_number_or_other(sorvel_json_record_info_DerivedEditionTransaction, key);
}
namespace {
// The 5 follows this table's field count; left unchanged after a field is added, it would be the
// number of a real field.
[[maybe_unused]] const bool kTransactionKeys =
    j::identify_fields_by(sorvel_json_record_info_DerivedEditionTransaction,
                          j::skip_other_key<&derived_edition_transaction_field_from_key, 5>);
}  // namespace

}  // namespace sorvel::model
