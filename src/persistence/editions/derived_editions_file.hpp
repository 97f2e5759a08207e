// The list of a book's derived editions, `derived-editions.json` in the project folder: the
// rules a record meets before it is saved, the rules a list read back meets, the tie between a
// record and its book, and the reading and writing of the file. A damaged file, or one of another
// version, is never repaired, moved aside or rewritten: what needed it fails and it stays as it is.
#pragma once

#include <filesystem>
#include <string_view>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/book/derived_editions.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kDerivedEditionsFile = "derived-editions.json";
inline constexpr std::string_view kDerivedEditionTransactionFile = ".derived-editions-transaction.json";

// Ten characters (nine ASCII digits and a digit, "X" or "x") or thirteen ASCII digits, once
// white space and hyphens are gone. No check digit is computed.
bool edition_isbn_shape_ok(std::string_view text);

// The tests of a record about to be saved; it comes back with its ISBN trimmed (a blank one
// becomes none).
Result<model::DerivedEditionRecord> normalize_derived_edition_record(
    const model::DerivedEditionRecord& record);

// The tests of a list read from disk: its version, each record's ids, kind and ISBN shape, and
// one record per base profile and kind.
Result<void> validate_derived_editions_file(const model::DerivedEditionsFile& file);

// Whether the book holds the record's variant (named as the record) and base profiles, has the
// variant active, and, for large print, carries the same ISBN.
bool derived_edition_matches_book(const model::DerivedEditionRecord& record, const model::Book& book);

// Both derived-edition files stay inside the project folder and, when present, are files.
Result<void> check_derived_edition_paths(const std::filesystem::path& project);

// A missing file reads as the empty version-1 list.
Result<model::DerivedEditionsFile> read_derived_editions_file(const std::filesystem::path& project);
Result<void> store_derived_editions_file(const std::filesystem::path& project,
                                         const model::DerivedEditionsFile& file);

}  // namespace sorvel::persistence
