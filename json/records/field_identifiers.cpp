/*
 * Ties optional hooks to constant record, enum and choice descriptions, and turns keys, names and
 * tags into field or variant numbers. Registration calls store a description's address with a
 * function, or put the address in a plain list; lookups later compare addresses, so a copy of a
 * description with equal contents finds nothing. A missing hook comes back as null. Of the lookups
 * by name, find_variant consults a registered hook first and falls back to the enumeration's
 * words; the others search the description's own tables directly.
 */
#include "json/field_identifiers.hpp"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "json/internal.hpp"
#include "json/variant_bodies.hpp"

namespace sorvel::json {
namespace {

// One list per kind of hook, each keyed by the constant description it serves. Filled while the
// program's constants are made, before any thread starts; read-only after. Kept in the order of
// the descriptions' addresses (the first given first among equals): the text reader looks a
// variant's body readers up for every block of a book.
template <typename Info, typename Hook>
std::vector<std::pair<const Info*, Hook>>& hooks() {
  // Built on the first call, so a registration made by another source file's static initializer
  // finds a ready list whatever order the files are initialized in.
  static std::vector<std::pair<const Info*, Hook>> list;
  return list;
}

template <typename Info, typename Hook>
bool add_hook(const Info& info, Hook hook) {
  auto& list = hooks<Info, Hook>();
  // upper_bound puts a repeated description after its equals, and hook_of's lower_bound stops at
  // the first: after A is given f and then g, the list holds (A, f), (A, g) and a lookup of A
  // yields f. std::less is needed because the built-in < gives no dependable order for pointers to
  // unrelated objects.
  const auto at = std::upper_bound(list.begin(), list.end(), &info, [](const Info* key, const auto& entry) {
    return std::less<const Info*>{}(key, entry.first);
  });
  list.emplace(at, &info, hook);
  return true;
}

template <typename Info, typename Hook>
Hook hook_of(const Info& info) {
  const auto& list = hooks<Info, Hook>();
  const auto at = std::lower_bound(list.begin(), list.end(), &info, [](const auto& entry, const Info* key) {
    return std::less<const Info*>{}(entry.first, key);
  });
  // lower_bound may stop at the end or at the next higher address, so both are ruled out before
  // the hook is taken.
  return at != list.end() && at->first == &info ? at->second : nullptr;
}

std::vector<const EnumInfo*>& typed_in_text() {
  static std::vector<const EnumInfo*> list;
  return list;
}

std::vector<const RecordInfo*>& judged_length_first() {
  static std::vector<const RecordInfo*> list;
  return list;
}

}  // namespace

bool identify_fields_by(const RecordInfo& record, FieldFromKey identify) { return add_hook(record, identify); }

FieldFromKey field_identifier_of(const RecordInfo& record) { return hook_of<RecordInfo, FieldFromKey>(record); }

bool judge_length_first(const RecordInfo& record) {
  judged_length_first().push_back(&record);
  return true;
}

bool length_judged_first(const RecordInfo& record) {
  for (const RecordInfo* info : judged_length_first())
    if (info == &record) return true;
  return false;
}

// Numbers count every field, flattened ones included, though a flattened field's own key never
// matches: with fields a, b (flattened) and c, "c" gives 2 and "b" is refused as unknown.
Result<std::size_t> field_number_of_key(const RecordInfo& record, std::string_view key) {
  for (std::uint32_t i = 0; i < record.count; ++i)
    if (record.fields[i].presence != Presence::Flatten && record.fields[i].key == key) return std::size_t{i};
  return make_error(internal::unknown_field(key, record));
}

Result<std::size_t> variant_number_of_name(const EnumInfo& enumeration, std::string_view name) {
  for (std::uint32_t i = 0; i < enumeration.count; ++i)
    if (enumeration.words[i] == name) return std::size_t{i};
  return make_error(internal::unknown_variant(name, enumeration.words, enumeration.count));
}

bool identify_variants_by(const EnumInfo& enumeration, VariantFromName identify) {
  return add_hook(enumeration, identify);
}

VariantFromName variant_identifier_of(const EnumInfo& enumeration) {
  return hook_of<EnumInfo, VariantFromName>(enumeration);
}

bool read_variant_values_by(const EnumInfo& enumeration, VariantFromValue read) { return add_hook(enumeration, read); }

VariantFromValue variant_value_reader_of(const EnumInfo& enumeration) {
  return hook_of<EnumInfo, VariantFromValue>(enumeration);
}

bool read_tags_by(const TaggedInfo& choice, TagFromValue read) { return add_hook(choice, read); }

TagFromValue tag_reader_of(const TaggedInfo& choice) { return hook_of<TaggedInfo, TagFromValue>(choice); }

Result<std::size_t> tag_number_of_value(const TaggedInfo& choice, const Value& tag) {
  if (!tag.is_string()) return make_error(internal::invalid_type(internal::describe(tag), "variant identifier"));
  // A negative index means no word matched; it must be caught before the cast, which would turn it
  // into a huge number.
  const int index = internal::lookup_word(choice.words, choice.count, tag.as_string());
  if (index < 0) return make_error(internal::unknown_variant(tag.as_string(), choice.words, choice.count));
  return static_cast<std::size_t>(index);
}

bool read_variant_bodies_by(const RecordInfo& record, VariantBodyReader read, VariantBodyTextReader text) {
  add_hook(record, read);
  // A null text reader is not stored: it would be found first and hide one registered later for
  // the same record.
  if (text != nullptr) add_hook(record, text);
  return true;
}

VariantBodyReader variant_body_reader_of(const RecordInfo& record) {
  return hook_of<RecordInfo, VariantBodyReader>(record);
}

VariantBodyTextReader variant_body_text_reader_of(const RecordInfo& record) {
  return hook_of<RecordInfo, VariantBodyTextReader>(record);
}

bool type_other_kinds_in_text(const EnumInfo& enumeration) {
  typed_in_text().push_back(&enumeration);
  return true;
}

namespace internal {

bool other_kinds_typed_in_text(const EnumInfo& e) {
  for (const EnumInfo* info : typed_in_text())
    if (info == &e) return true;
  return false;
}

// Returns the variant's number, or a negative one with the message in `refused`, which is left
// untouched on success.
int find_variant(const EnumInfo& e, std::string_view word, std::string& refused) {
  if (const VariantFromName identify = variant_identifier_of(e)) {
    auto number = identify(word);
    // A hook's number is checked against the count: with 3 variants, an answer of 3 is refused as
    // an unknown variant, while a hook's own error is passed on unchanged.
    if (number && *number < e.count) return static_cast<int>(*number);
    refused = number ? unknown_variant(word, e.words, e.count) : number.error();
    return -1;
  }
  const int index = lookup_word(e.words, e.count, word);
  if (index < 0) refused = unknown_variant(word, e.words, e.count);
  return index;
}

}  // namespace internal

// Never fails: an unmatched key gives the field count, so with 4 fields the result 4 means "other"
// and must not be used to index `fields`.
std::size_t field_number_or_other(const RecordInfo& record, std::string_view key) {
  for (std::uint32_t i = 0; i < record.count; ++i)
    if (record.fields[i].presence != Presence::Flatten && record.fields[i].key == key) return i;
  return record.count;
}

}  // namespace sorvel::json
