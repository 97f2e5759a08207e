// The derived editions of a book (large print, dyslexia-friendly, high contrast): their file
// `derived-editions.json`, and the pending-save record that is written with the book while a
// save is under way. Field order is positional and written order; the tables live in
// derived_editions.cpp. All three skip keys that are not theirs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "model/book/book.hpp"

namespace sorvel::model {

// One derived edition; `variant_id` is `base_profile_id`, ":" and `kind`. The words of `kind`
// and the ISBN's shape are the save's to judge, not the reader's. `isbn` is written as null when
// there is none, and its element must be there in the positional form.
struct DerivedEditionRecord {
  std::string variant_id;
  std::string base_profile_id;
  std::string kind;
  std::string name;
  std::optional<std::string> isbn;
  bool meets_standard = false;
  bool operator==(const DerivedEditionRecord&) const = default;
};
SORVEL_JSON_RECORD(DerivedEditionRecord);
// The number of an edition key's field: variantId 0, baseProfileId 1, kind 2, name 3, isbn 4,
// meetsStandard 5; any other key is other key (6) and is skipped with its value.
std::size_t derived_edition_field_from_key(std::string_view key);

struct DerivedEditionsFile {
  std::uint32_t version = 1;
  std::vector<DerivedEditionRecord> editions;
  bool operator==(const DerivedEditionsFile&) const = default;
};
SORVEL_JSON_RECORD(DerivedEditionsFile);

// `.derived-editions-transaction.json`: its presence alone marks a save under way. The two books
// are whole `book.json` records: the one the edition was prepared from and the one to write.
struct DerivedEditionTransaction {
  std::uint32_t version = 1;
  DerivedEditionRecord record;
  DerivedEditionsFile editions;
  Book original_book;
  Book book;
  bool operator==(const DerivedEditionTransaction&) const = default;
};
SORVEL_JSON_RECORD(DerivedEditionTransaction);
// The number of a transaction key's field: version 0, record 1, editions 2, originalBook 3,
// book 4; any other key is other key (5) and is skipped with its value.
std::size_t derived_edition_transaction_field_from_key(std::string_view key);

}  // namespace sorvel::model
