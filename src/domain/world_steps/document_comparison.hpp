// The rules by which two documents held as parsed values are compared: the change of one World
// entry or relation across a Markdown import (for its undo), and the note positions of a chapter
// that the re-import preview puts in place of note identifiers.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.hpp"
#include "model/feature/world/world_operations.hpp"

namespace sorvel::domain {

// Equal as JSON values: numbers only of the same form (unsigned, signed, floating point) and
// value, so 2 and 2.0 differ; objects with the same keys and equal values; arrays element-wise.
bool same_json_value(const json::Value& a, const json::Value& b);

// The change of the element with this `id` under `key` ("entities", "relations") of the World
// before and after an import: none when neither has it or both hold equal elements. A missing
// key, or one that is not an array, counts as an empty list; the first element whose `id` is
// this string is taken, and elements without a string `id` never are.
std::optional<model::Delta> markdown_entry_delta(const json::Value& before, const json::Value& after,
                                                 std::string_view key, std::string_view id);

// The changes under `key` for every id found as a string in either list, each once, in byte
// order of the id.
std::vector<model::Delta> markdown_entry_deltas(const json::Value& before, const json::Value& after,
                                                std::string_view key);

// One block's entry in a chapter's note table: for a note block (kind exactly "Endnote" or
// "Footnote", a string `id`) its id and {"kind": the kind, "block": `position` + 1}.
std::optional<std::pair<std::string, json::Value>> note_table_entry(const json::Value& block,
                                                                    std::size_t position);

}  // namespace sorvel::domain
