// Records whose key identifier other code relies on: once one is given for a record, every
// reader of that record, from text or from a parsed value, finds each key's field through it,
// and its error ends the read.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

#include "json/record.hpp"

namespace sorvel::json {

// The number of the record's field for a key, kNoField for a key that names none (skipped, or
// refused by a record that refuses unknown keys), or the error that refuses the key.
using FieldFromKey = Result<std::size_t> (*)(std::string_view key);
inline constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

// Gives `record` its identifier; meant for a namespace-scope constant beside the record's table,
// so that it is in place before the program reads the record. Answers true.
bool identify_fields_by(const RecordInfo& record, FieldFromKey identify);

// The identifier given to `record`, or null.
FieldFromKey field_identifier_of(const RecordInfo& record);

// Gives `record` the rule that its positional form's length is judged before its elements are
// read: an array that ends before a field that may not be left off fails with the length text
// even when one of its elements would not read. For a record whose defaulted field stands before
// a required one, which then cannot take the required field's element and fail on its kind.
// Meant, like identify_fields_by, for a namespace-scope constant beside the table. Answers true.
bool judge_length_first(const RecordInfo& record);

// Whether `record` was given that rule.
bool length_judged_first(const RecordInfo& record);

// The number of the table's field whose key is `key` byte for byte, or the readers'
// unknown-field error: the body of such an identifier.
Result<std::size_t> field_number_of_key(const RecordInfo& record, std::string_view key);

// The number of the table's field whose key is `key` byte for byte, or the number of its fields
// for a key that names none (other key): the body of a lookup of a table that skips such keys.
std::size_t field_number_or_other(const RecordInfo& record, std::string_view key);

// The number of the enumeration's variant whose word is `name` byte for byte, or the readers'
// unknown-variant error listing the words in declared order. Copies nothing on success.
Result<std::size_t> variant_number_of_name(const EnumInfo& enumeration, std::string_view name);

// The number of an enumeration's variant for a name, or the error that refuses the name.
using VariantFromName = Result<std::size_t> (*)(std::string_view name);

// Gives `enumeration` the routine that matches its names: every reader of the enumeration, from
// text or from a parsed value, in the word and in the one-key object form, finds a name's variant
// through it, and its error refuses the name. The routine matches with variant_number_of_name,
// which does not consult it. Meant, like identify_fields_by, for a namespace-scope constant
// beside the enumeration's words. Answers true.
bool identify_variants_by(const EnumInfo& enumeration, VariantFromName identify);

// The routine given to `enumeration`, or null.
VariantFromName variant_identifier_of(const EnumInfo& enumeration);

// An enumeration's reader of a parsed value: the variant's word and the value that stood beside
// it in a one-key object (null for the word form); the variant's number or the refusal.
using VariantFromValue = Result<std::size_t> (*)(std::string_view name, const Value* beside);

// Gives `enumeration` the reader that every read of it from a parsed value (not from buffered
// content) goes through, in the word and in the one-key object form. Meant, like
// identify_fields_by, for a namespace-scope constant beside the enumeration's words. Answers true.
bool read_variant_values_by(const EnumInfo& enumeration, VariantFromValue read);

// The reader given to `enumeration`, or null.
VariantFromValue variant_value_reader_of(const EnumInfo& enumeration);

// A tagged choice's tag reader of a parsed value: the tag's value, taken over and released once
// read, the variant's number or the refusal. Buffered content, which also takes the variant's
// number, does not go through it.
using TagFromValue = Result<std::size_t> (*)(Value&& tag);

// Gives `choice` the tag reader that every read of it from a parsed value goes through, in the
// object and in the array form. Meant for a namespace-scope constant beside the choice's table.
// Answers true.
bool read_tags_by(const TaggedInfo& choice, TagFromValue read);

// The tag reader given to `choice`, or null.
TagFromValue tag_reader_of(const TaggedInfo& choice);

// The body of such a reader: a string that names one of the choice's variants byte for byte
// gives its number; another string is an unknown variant, any other value the wrong type,
// expecting "variant identifier".
Result<std::size_t> tag_number_of_value(const TaggedInfo& choice, const Value& tag);

// Makes JSON text refuse a value of `enumeration` that is neither a word nor an object (null, a
// number, a boolean, an array) as the wrong type, expecting "string or map", in the words the
// reader of a parsed value uses, so that both readers answer alike; objects keep their own
// refusals. Meant for a namespace-scope constant beside the enumeration's words. Answers true.
bool type_other_kinds_in_text(const EnumInfo& enumeration);

// A skipping table's lookup `FromKey` as the record readers take it: `Other` names no field.
template <std::size_t (*FromKey)(std::string_view), std::size_t Other>
Result<std::size_t> skip_other_key(std::string_view key) {
  const std::size_t field = FromKey(key);
  return field == Other ? kNoField : field;
}

}  // namespace sorvel::json

// Defines `Name`, the skipping key table of the record whose table `SORVEL_JSON_RECORD_TABLE(Type,
// ...)` gives, and makes every reader of that record find its keys through it. Place it after the
// table, in the table's namespace, with `Name` declared beside the record.
#define SORVEL_JSON_SKIPPING_KEY_TABLE(Type, Name)                                                \
  std::size_t Name(std::string_view key) {                                                        \
    return ::sorvel::json::field_number_or_other(sorvel_json_record_info_##Type, key);            \
  }                                                                                               \
  [[maybe_unused]] static const bool sorvel_json_key_table_##Type = ::sorvel::json::identify_fields_by( \
      sorvel_json_record_info_##Type,                                                             \
      ::sorvel::json::skip_other_key<&Name, std::size(sorvel_json_fields_##Type)>)

// Defines `Name`, the tag reader of the tagged choice whose table `SORVEL_JSON_TAGGED_TABLE(Type,
// ...)` gives, and makes every read of the choice from a parsed value take its tag through it.
#define SORVEL_JSON_TAG_READER(Type, Name)                                                         \
  Result<std::size_t> Name(::sorvel::json::Value&& tag) {                                          \
    const ::sorvel::json::Value taken = std::move(tag);                                            \
    return ::sorvel::json::tag_number_of_value(sorvel_json_tagged_info_##Type, taken);             \
  }                                                                                                \
  [[maybe_unused]] static const bool sorvel_json_tag_reader_##Type =                              \
      ::sorvel::json::read_tags_by(sorvel_json_tagged_info_##Type, &Name)
