// How the save guard reads the outline of a stored `book.json` (the `sections` of the stored
// book, of its box-set books and of each section, and each section's `nodes`).
//
// The book reader accepts a section or a content node in its positional form too: the kind
// first, then the record's fields in declared order; and inside a section's content it takes a
// kind given as its number in declared order. The guard reads such an element where the book
// reader does, and reads of a keyed section only the keys its kind holds, so that a file
// the book opened from is never one the guard cannot read. Any other element is read by the
// reduced records' own readers (`StoredMusicSection`, `StoredMusicNode`).
#pragma once

#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::model {

struct StoredMusicSection;
struct StoredMusicNode;

Result<void> read_stored_sections(const json::Value& in, std::vector<StoredMusicSection>& out);
Result<void> read_stored_nodes(const json::Value& in, std::vector<StoredMusicNode>& out);
json::Value write_stored_sections(const std::vector<StoredMusicSection>& in);
json::Value write_stored_nodes(const std::vector<StoredMusicNode>& in);

inline constexpr json::CustomInfo stored_sections_info =
    json::make_custom<std::vector<StoredMusicSection>, read_stored_sections, write_stored_sections>(
        "a sequence");
inline constexpr json::CustomInfo stored_nodes_info =
    json::make_custom<std::vector<StoredMusicNode>, read_stored_nodes, write_stored_nodes>("a sequence");
inline constexpr json::TypeOps stored_sections_ops = json::custom_ops(&stored_sections_info);
inline constexpr json::TypeOps stored_nodes_ops = json::custom_ops(&stored_nodes_info);

}  // namespace sorvel::model
