// How the save guard reads the outline of a stored `book.json` (the `sections` of the stored
// book, of its box-set books and of each section, and each section's `nodes`).
//
// The book reader accepts a section or a content node in its positional form too: the kind
// first, then the record's fields in declared order; and inside a section's content it takes a
// kind given as its number in declared order. The guard reads such an element where the book
// reader does, and reads of a keyed section only the keys its kind holds, so that a file
// the book opened from is never one the guard cannot read. Any other element is read by the
// reduced records' own readers (`StoredMusicSection`, `StoredMusicNode`).
//
// The same holds for the book around the outline: a whole book, its metadata or a box-set book in
// the book reader's positional form (longer than the reduced record's own) is read at the
// positions the book's records declare.
#pragma once

#include <optional>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::model {

struct StoredMusicSection;
struct StoredMusicNode;
struct StoredMusicBook;
struct StoredMetadata;
struct StoredBook;

Result<void> read_stored_sections(const json::Value& in, std::vector<StoredMusicSection>& out);
Result<void> read_stored_nodes(const json::Value& in, std::vector<StoredMusicNode>& out);
json::Value write_stored_sections(const std::vector<StoredMusicSection>& in);
json::Value write_stored_nodes(const std::vector<StoredMusicNode>& in);
Result<void> read_stored_metadata(const json::Value& in, StoredMetadata& out);
json::Value write_stored_metadata(const StoredMetadata& in);
Result<void> read_stored_box_set_books(const json::Value& in,
                                       std::optional<std::vector<StoredMusicBook>>& out);
json::Value write_stored_box_set_books(const std::optional<std::vector<StoredMusicBook>>& in);
// A whole stored book in the book reader's positional form of `Book`, when `in` is one.
std::optional<Result<StoredBook>> read_stored_positional_book(const json::Value& in);

inline constexpr json::CustomInfo stored_sections_info =
    json::make_custom<std::vector<StoredMusicSection>, read_stored_sections, write_stored_sections>(
        "a sequence");
inline constexpr json::CustomInfo stored_nodes_info =
    json::make_custom<std::vector<StoredMusicNode>, read_stored_nodes, write_stored_nodes>("a sequence");
inline constexpr json::TypeOps stored_sections_ops = json::custom_ops(&stored_sections_info);
inline constexpr json::TypeOps stored_nodes_ops = json::custom_ops(&stored_nodes_info);
inline constexpr json::CustomInfo stored_metadata_info =
    json::make_custom<StoredMetadata, read_stored_metadata, write_stored_metadata>("struct Metadata");
inline constexpr json::CustomInfo stored_box_set_books_info =
    json::make_custom<std::optional<std::vector<StoredMusicBook>>, read_stored_box_set_books,
                      write_stored_box_set_books>("a sequence");
inline constexpr json::TypeOps stored_metadata_ops = json::custom_ops(&stored_metadata_info);
inline constexpr json::TypeOps stored_box_set_books_ops = json::custom_ops(&stored_box_set_books_info);

}  // namespace sorvel::model
