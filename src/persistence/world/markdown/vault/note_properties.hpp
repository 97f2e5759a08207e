// The properties block at the top of a vault note (YAML between "---" lines), read strictly and
// within bounds: "aliases" and "tags" become the entry's own, every property gets a review row,
// and a block that cannot be read with certainty maps nothing and gives one "invalid" row. The
// block itself always stays in the note's text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/world/results/import_reports.hpp"

namespace sorvel::persistence {

using model::PropertyReviewAction;
using model::PropertyReviewRow;

struct NoteProperties {
  std::vector<std::string> aliases;
  std::vector<std::string> tags;
  std::vector<PropertyReviewRow> rows;  // in the order of the block's keys
};

inline constexpr std::string_view kPropertiesTooLarge = "Obsidian properties exceed 128 KiB in one note.";
inline constexpr std::string_view kPropertiesTooManyEvents =
    "Obsidian properties exceed 4,096 parser events in one note.";
inline constexpr std::string_view kPropertiesTooDeep = "Obsidian properties exceed 16 nested levels.";

// Fails only on the three limits above; every other problem of a block is an "invalid" row.
Result<NoteProperties> read_note_properties(std::string_view note_path, std::string_view text);

}  // namespace sorvel::persistence
